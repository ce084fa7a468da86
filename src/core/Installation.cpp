#include "Installation.h"

#include "Artwork.h"
#include "Db.h"
#include "IniFile.h"
#include "Schema.h"
#include "SecretBox.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kv {
namespace {
const QString kSection = QStringLiteral("Installation");
const QString kSecretsSection = QStringLiteral("Secrets");
} // namespace

InstallationSettings InstallationSettings::load(const QString& programFolder)
{
    InstallationSettings s;
    const IniFile ini = IniFile::load(QDir(programFolder).filePath(kInstallationIni));
    s.initialUser = ini.value(kSection, "InitialUser", s.initialUser);
    s.internetCheckUrl = ini.value(kSection, "InternetCheckUrl", s.internetCheckUrl);
    s.mailHost = ini.value(kSection, "MailHost", s.mailHost);
    bool ok = false;
    const int port = ini.value(kSection, "MailPort").toInt(&ok);
    if (ok && port > 0 && port < 65536)
        s.mailPort = port;
    s.mailCaFile = ini.value(kSection, "MailCaFile", s.mailCaFile);
    s.updateListUrl = ini.value(kSection, "UpdateListUrl", s.updateListUrl);
    s.makerWebPage = ini.value(kSection, "MakerWebPage", s.makerWebPage);
    s.updatePublicKey = ini.value(kSection, "UpdatePublicKey", s.updatePublicKey);
    return s;
}

bool InstallationSettings::save(const QString& programFolder) const
{
    IniFile ini = IniFile::load(QDir(programFolder).filePath(kInstallationIni));
    ini.setValue(kSection, "InitialUser", initialUser);
    ini.setValue(kSection, "InternetCheckUrl", internetCheckUrl);
    ini.setValue(kSection, "MailHost", mailHost);
    ini.setValue(kSection, "MailPort", QString::number(mailPort));
    ini.setValue(kSection, "MailCaFile", mailCaFile);
    ini.setValue(kSection, "UpdateListUrl", updateListUrl);
    ini.setValue(kSection, "MakerWebPage", makerWebPage);
    ini.setValue(kSection, "UpdatePublicKey", updatePublicKey);
    return ini.save(QDir(programFolder).filePath(kInstallationIni));
}

Secrets Secrets::generate()
{
    Secrets s;
    s.databasePassword = randomBytes(24).toHex();
    s.documentKey = randomBytes(24).toHex();
    s.passwordKey = randomBytes(32);
    // Readable enough to type once, long enough not to guess.
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    const QByteArray r = randomBytes(14);
    for (char c : r)
        s.initialPassword += QLatin1Char(alphabet[uchar(c) % (sizeof(alphabet) - 1)]);
    return s;
}

std::optional<Secrets> Secrets::load(const QString& path)
{
    const IniFile ini = IniFile::load(path);
    if (!ini.ok())
        return std::nullopt;
    Secrets s;
    s.databasePassword = ini.value(kSecretsSection, "DatabasePassword").toUtf8();
    s.documentKey = ini.value(kSecretsSection, "DocumentKey").toUtf8();
    s.passwordKey = QByteArray::fromHex(ini.value(kSecretsSection, "PasswordKey").toLatin1());
    s.initialPassword = ini.value(kSecretsSection, "InitialPassword");
    if (s.databasePassword.isEmpty())
        return std::nullopt;
    return s;
}

bool Secrets::save(const QString& path, QString* error) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::setPermissions(QFileInfo(path).absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    IniFile ini;
    ini.setValue(kSecretsSection, "DatabasePassword", QString::fromUtf8(databasePassword));
    ini.setValue(kSecretsSection, "DocumentKey", QString::fromUtf8(documentKey));
    ini.setValue(kSecretsSection, "PasswordKey", QString::fromLatin1(passwordKey.toHex()));
    ini.setValue(kSecretsSection, "InitialPassword", initialPassword);
    return ini.save(path, true, error);
}

QString defaultSecretsPath(const QString& programFolder)
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    const QByteArray id = QCryptographicHash::hash(
        QFile::encodeName(QFileInfo(programFolder).absoluteFilePath()), QCryptographicHash::Sha256);
    return base + QStringLiteral("/KorvelPG/") + QString::fromLatin1(id.toHex().left(16))
           + QStringLiteral(".secrets");
}

QString resolveSecretsPath(const QString& programFolder, const QString& explicitPath)
{
    if (!explicitPath.isEmpty())
        return explicitPath;
    const QString env = qEnvironmentVariable("KV_SECRETS_FILE");
    return env.isEmpty() ? defaultSecretsPath(programFolder) : env;
}

const QStringList& programSubfolders()
{
    static const QStringList folders = {
        QStringLiteral("/Backup"),
        QStringLiteral("/RoomImage"),
        QStringLiteral("/Documents"),
        QStringLiteral("/Documents/Receipts"),
        QStringLiteral("/Documents/Applications"),
        QStringLiteral("/Documents/Settlements"),
        QStringLiteral("/Documents/Expo"),
    };
    return folders;
}

void createProgramFolders(const QString& programFolder)
{
    for (const QString& sub : programSubfolders()) {
        const QString path = programFolder + sub;
        if (!QFileInfo::exists(path))
            QDir().mkdir(path);
    }
}

ProvisionResult provisionInstallation(const QString& folderArg, const QString& secretsPath)
{
    ProvisionResult r;
    const QString folder = QFileInfo(folderArg).absoluteFilePath();
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath("Settings.ini")) || QFileInfo::exists(dir.filePath(kDatabaseFile))) {
        r.alreadyThere = true;
        r.message = QStringLiteral("%1 already holds an installation; nothing was changed.").arg(folder);
        return r;
    }
    if (!QDir().mkpath(folder)) {
        r.message = QStringLiteral("Cannot create the folder %1.").arg(folder);
        return r;
    }
    const Secrets secrets = Secrets::generate();
    QString error;
    if (!secrets.save(secretsPath, &error)) {
        r.message = QStringLiteral("Cannot write the secrets file %1: %2").arg(secretsPath, error);
        return r;
    }
    const QString dbPath = dir.filePath(kDatabaseFile);
    auto db = Db::open(dbPath, secrets.databasePassword, Db::Mode::Create, &error);
    if (!db) {
        r.message = QStringLiteral("Cannot create the database: %1").arg(error);
        return r;
    }
    try {
        createSchema(*db);
    } catch (const DbError& e) {
        db.reset();
        QFile::remove(dbPath);
        r.message = QStringLiteral("Cannot create the tables: %1").arg(QString::fromUtf8(e.what()));
        return r;
    }
    db.reset();

    InstallationSettings().save(folder);
    IniFile settings;
    settings.setValue("Options", "DataPath", dbPath);
    settings.save(dir.filePath("Settings.ini"));
    createProgramFolders(folder);
    writeDefaultArtwork(folder);

    r.created = true;
    r.initialPassword = secrets.initialPassword;
    r.message = QStringLiteral("Installation created in %1.\nSecrets are kept in %2.")
                    .arg(folder, secretsPath);
    return r;
}

} // namespace kv
