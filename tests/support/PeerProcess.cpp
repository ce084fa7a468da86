#include "PeerProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#ifndef KV_PEERS_DIR
#error "KV_PEERS_DIR must name tests/peers"
#endif

QString PeerProcess::peersDir()
{
    return QStringLiteral(KV_PEERS_DIR);
}

bool PeerProcess::start(const QString& script, const QStringList& args, int timeoutMs)
{
    stop();
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start(QStringLiteral("/usr/bin/python3"),
                   QStringList{peersDir() + QLatin1Char('/') + script} + args);
    if (!process_.waitForStarted(timeoutMs)) {
        error_ = QStringLiteral("peer did not start: ") + process_.errorString();
        return false;
    }
    static const QRegularExpression portLine(QStringLiteral("^PORT (\\d+)\\s*$"));
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        while (process_.canReadLine()) {
            const auto m = portLine.match(QString::fromUtf8(process_.readLine()));
            if (m.hasMatch()) {
                port_ = m.captured(1).toInt();
                return true;
            }
        }
        if (process_.state() != QProcess::Running)
            break;
        process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    error_ = QStringLiteral("peer gave no port: ") + QString::fromUtf8(process_.readAllStandardError());
    stop();
    return false;
}

void PeerProcess::stop()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    port_ = 0;
}

namespace {

int boundSocket(int* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

} // namespace

int closedLocalPort()
{
    int port = 0;
    const int fd = boundSocket(&port);
    if (fd >= 0)
        ::close(fd);  // bound but never listened: connections are refused
    return port;
}

SilentListener::SilentListener()
{
    fd_ = boundSocket(&port_);
    if (fd_ >= 0)
        ::listen(fd_, 16);
}

SilentListener::~SilentListener()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool makeTestCertificate(const QString& certPath, const QString& keyPath,
                         const QString& subjectAltName, QString* error)
{
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-nodes"),
             QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
             QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-subj"), QStringLiteral("/CN=KorvelPG test"),
             QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + subjectAltName,
             QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath});
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit
                    && p.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromUtf8(p.readAllStandardError());
    return ok;
}
