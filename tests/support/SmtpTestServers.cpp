#include "SmtpTestServers.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

bool SmtpTestServers::start(QString* error)
{
    if (!dir_.isValid()) {
        *error = "no temporary folder";
        return false;
    }
    QDir(dir_.path()).mkpath("store");
    QDir(dir_.path()).mkpath("other");
    if (!makeTestCertificate(dir_.filePath("good.pem"), dir_.filePath("good.key"),
                             "IP:127.0.0.1,DNS:localhost", error)
        || !makeTestCertificate(dir_.filePath("other.pem"), dir_.filePath("other.key"),
                                "DNS:other.example", error))
        return false;
    const auto args = [this](const QString& name, const QString& store) {
        return QStringList{"--cert", dir_.filePath(name + ".pem"), "--key", dir_.filePath(name + ".key"),
                           "--store", dir_.filePath(store), "--user", kUser, "--password", kPassword};
    };
    if (!good_.start("smtp_peer.py", args("good", "store"))) {
        *error = good_.error();
        return false;
    }
    if (!mismatched_.start("smtp_peer.py", args("other", "other"))) {
        *error = mismatched_.error();
        return false;
    }
    if (!silent_.start("smtp_peer.py", args("good", "other") << "--silent")) {
        *error = silent_.error();
        return false;
    }
    return true;
}

kv::SmtpSettings SmtpTestServers::settings() const
{
    kv::SmtpSettings s;
    s.host = "127.0.0.1";
    s.port = good_.port();
    s.user = kUser;
    s.password = kPassword;
    s.caFile = certPath();
    s.connectTimeoutMs = 5000;
    s.stallTimeoutSec = 5;
    s.totalTimeoutMs = 20000;
    return s;
}

kv::SmtpSettings SmtpTestServers::mismatchedHostSettings() const
{
    kv::SmtpSettings s = settings();
    s.port = mismatched_.port();
    s.caFile = dir_.filePath("other.pem");
    return s;
}

kv::SmtpSettings SmtpTestServers::silentAfterHandshakeSettings() const
{
    kv::SmtpSettings s = settings();
    s.port = silent_.port();
    return s;
}

int SmtpTestServers::storedCount() const
{
    return int(QDir(dir_.filePath("store")).entryList({"*.json"}, QDir::Files).size());
}

QByteArray SmtpTestServers::storedRaw(int n) const
{
    QFile f(dir_.filePath(QString("store/%1.eml").arg(n, 4, 10, QChar('0'))));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject SmtpTestServers::storedRecord(int n) const
{
    QFile f(dir_.filePath(QString("store/%1.json").arg(n, 4, 10, QChar('0'))));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}
