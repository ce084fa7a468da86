/*
 * Runs Python peer scripts as child processes and supplies loopback ports and certificates to go
 * with them. start() launches a script and reads its standard output until the port line arrives;
 * stop() ends the child and clears the port. The socket helpers need no child: closedLocalPort()
 * has released its port by the time it returns, while SilentListener keeps its socket until it is
 * destroyed.
 */
#include "PeerProcess.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#ifndef KV_PEERS_DIR
#error "KV_PEERS_DIR must name tests/peers"
#endif

QString PeerProcess::peersDir() { return QStringLiteral(KV_PEERS_DIR); }

bool PeerProcess::start(const QString& script, const QStringList& args, int timeoutMs)
{
    // QProcess refuses to start while a child is running, so an earlier peer is ended first.
    stop();
    // Standard error stays out of the stream searched for the port line, and can be quoted on
    // failure.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    QStringList{peersDir() + QLatin1Char('/') + script} + args);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("peer did not start: ") + m_process.errorString();
        return false;
    }
    // "PORT 40123" followed by a newline captures 40123; the trailing \s* absorbs the line end
    // that readLine() keeps.
    static const QRegularExpression portLine(QStringLiteral("^PORT (\\d+)\\s*$"));
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Only whole lines are read, so a number that arrives in two pieces is not cut short.
        // Lines that don't match are dropped.
        while (m_process.canReadLine()) {
            const auto m = portLine.match(QString::fromUtf8(m_process.readLine()));
            if (m.hasMatch()) {
                m_port = m.captured(1).toInt();
                return true;
            }
        }
        // A script that has exited ends the wait here instead of using up the whole time-out.
        if (m_process.state() != QProcess::Running)
            break;
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    m_error = QStringLiteral("peer gave no port: ") + QString::fromUtf8(m_process.readAllStandardError());
    stop();
    return false;
}

void PeerProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        // A peer gets 3 seconds to end by itself before it is killed; the second wait lets
        // QProcess collect the exit.
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    m_port = 0;
}

namespace {

// Returns a bound socket that does not listen yet and that the caller must close, or -1 with *port
// left unchanged.
int boundSocket(int* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname() then reads back which one it was.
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
    // Below the kernel's ephemeral range: a peer that another test starts at the same time on a
    // port of the kernel's choosing never lands on it, so a test can start its own peer on
    // this port later (a server that goes away and comes back).
    int low = 32768;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        if (std::fscanf(f, "%d", &low) != 1)
            low = 32768;
        std::fclose(f);
    }
    std::random_device seed;
    std::mt19937 pick(seed());
    // With low at 32768 the candidates are 20000 to 32767. A range starting at 21000 or lower
    // leaves too few, and the kernel chooses below.
    if (low > 20000 + 1000) {
        std::uniform_int_distribution<int> inRange(20000, low - 1);
        for (int attempt = 0; attempt < 50; ++attempt) {
            const int port = inRange(pick);
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0)
                break;
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(quint16(port));
            // A port already in use makes bind() fail, and the next attempt draws another number.
            const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd); // bound but never listened: connections are refused
            if (free)
                return port;
        }
    }
    // The fallback port comes from the kernel's own range; the result is 0 if even that bind
    // fails.
    int port = 0;
    const int fd = boundSocket(&port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

SilentListener::SilentListener()
{
    m_fd = boundSocket(&m_port);
    // The kernel completes connections into this backlog although accept() is never called, so
    // clients connect and then wait.
    if (m_fd >= 0)
        ::listen(m_fd, 16);
}

SilentListener::~SilentListener()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool makeTestCertificate(const QString& certPath, const QString& keyPath, const QString& subjectAltName,
                         QString* error)
{
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-nodes"),
             QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-subj"), QStringLiteral("/CN=KorvelPG test"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=") + subjectAltName, QStringLiteral("-keyout"), keyPath,
             QStringLiteral("-out"), certPath});
    const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromUtf8(p.readAllStandardError());
    return ok;
}
