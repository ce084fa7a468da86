/*
 * Starts three SMTP peers in one temporary folder and reads back what the first of them stored.
 * start() must succeed before the settings are used, since they carry the ports the peers
 * reported. The two variant settings begin as a copy of settings() and change only what sets their
 * server apart.
 */
#include "SmtpTestServers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

bool SmtpTestServers::start(QString* error)
{
    if (!m_dir.isValid()) {
        *error = "no temporary folder";
        return false;
    }
    QDir(m_dir.path()).mkpath("store");
    QDir(m_dir.path()).mkpath("other");
    // The first certificate covers the address the tests connect to; the second names only
    // other.example, so it cannot match 127.0.0.1.
    if (!makeTestCertificate(m_dir.filePath("good.pem"), m_dir.filePath("good.key"),
                             "IP:127.0.0.1,DNS:localhost", error)
        || !makeTestCertificate(m_dir.filePath("other.pem"), m_dir.filePath("other.key"), "DNS:other.example",
                                error))
        return false;
    const auto args = [this](const QString& name, const QString& store) {
        return QStringList{"--cert",     m_dir.filePath(name + ".pem"),
                           "--key",      m_dir.filePath(name + ".key"),
                           "--store",    m_dir.filePath(store),
                           "--user",     kUser,
                           "--password", kPassword};
    };
    if (!m_good.start("smtp_peer.py", args("good", "store"))) {
        *error = m_good.error();
        return false;
    }
    if (!m_mismatched.start("smtp_peer.py", args("other", "other"))) {
        *error = m_mismatched.error();
        return false;
    }
    // The silent peer reuses the good certificate but is given the "other" folder, which keeps
    // "store" for the first server's messages alone.
    if (!m_silent.start("smtp_peer.py", args("good", "other") << "--silent")) {
        *error = m_silent.error();
        return false;
    }
    return true;
}

kv::SmtpSettings SmtpTestServers::settings() const
{
    kv::SmtpSettings s;
    s.host = "127.0.0.1";
    s.port = m_good.port();
    s.user = kUser;
    s.password = kPassword;
    // The certificate is self-signed, so the same file serves as its own CA.
    s.caFile = certPath();
    s.connectTimeoutMs = 5000;
    s.stallTimeoutSec = 5;
    s.totalTimeoutMs = 20000;
    return s;
}

kv::SmtpSettings SmtpTestServers::mismatchedHostSettings() const
{
    kv::SmtpSettings s = settings();
    s.port = m_mismatched.port();
    // Trusting this certificate as CA leaves the host name as the reason for a refusal.
    s.caFile = m_dir.filePath("other.pem");
    return s;
}

kv::SmtpSettings SmtpTestServers::silentAfterHandshakeSettings() const
{
    kv::SmtpSettings s = settings();
    s.port = m_silent.port();
    return s;
}

int SmtpTestServers::storedCount() const
{
    return int(QDir(m_dir.filePath("store")).entryList({"*.json"}, QDir::Files).size());
}

QByteArray SmtpTestServers::storedRaw(int n) const
{
    // The number is padded to four digits: n = 7 reads store/0007.eml. A file that cannot be
    // opened gives an empty array.
    QFile f(m_dir.filePath(QString("store/%1.eml").arg(n, 4, 10, QChar('0'))));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject SmtpTestServers::storedRecord(int n) const
{
    QFile f(m_dir.filePath(QString("store/%1.json").arg(n, 4, 10, QChar('0'))));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}
