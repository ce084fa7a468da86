/*
 * Sets up an installation and reads and writes its plain settings and its secrets, both stored
 * through IniFile. provisionInstallation() drives the rest: it records the secrets path, generates
 * and saves the secrets, opens or creates the database with them, then writes the credentials,
 * folders and pictures, and Settings.ini last. The secrets, database and credentials steps reuse
 * what an interrupted run left, so the order of the writes matters. The path recorded in
 * korvel.ini ties the two files together: resolveSecretsPath() falls back on it when neither an
 * argument nor the environment names a file.
 */
#include "Installation.h"

#include "Artwork.h"
#include "Credentials.h"
#include "Db.h"
#include "FileNames.h"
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

// The member initialisers in the header act as fallbacks, so a missing file or key leaves the
// default in place. A text key that is present but empty replaces the default with an empty text.
InstallationSettings InstallationSettings::load(const QString& programFolder)
{
    InstallationSettings s;
    const IniFile ini = IniFile::load(QDir(programFolder).filePath(kInstallationIni));
    s.initialUser = ini.value(kSection, "InitialUser", s.initialUser);
    s.internetCheckUrl = ini.value(kSection, "InternetCheckUrl", s.internetCheckUrl);
    s.mailHost = ini.value(kSection, "MailHost", s.mailHost);
    bool ok = false;
    const int port = ini.value(kSection, "MailPort").toInt(&ok);
    // Accepts 1 to 65535. A missing key, "abc" or "70000" fails the test and leaves the default
    // port.
    if (ok && port > 0 && port < 65536)
        s.mailPort = port;
    s.mailCaFile = ini.value(kSection, "MailCaFile", s.mailCaFile);
    s.whatsappApiBase = ini.value(kSection, "WhatsappApiBase", s.whatsappApiBase);
    s.whatsappCaFile = ini.value(kSection, "WhatsappCaFile", s.whatsappCaFile);
    s.updateListUrl = ini.value(kSection, "UpdateListUrl", s.updateListUrl);
    s.makerWebPage = ini.value(kSection, "MakerWebPage", s.makerWebPage);
    s.updatePublicKey = ini.value(kSection, "UpdatePublicKey", s.updatePublicKey);
    s.secretsFile = ini.value(kSection, "SecretsFile");
    return s;
}

bool InstallationSettings::save(const QString& programFolder) const
{
    // Starting from the stored file keeps sections and keys that this struct doesn't know. All
    // settings are written out, defaults included, so from then on the file's values take
    // precedence over the built-in ones.
    IniFile ini = IniFile::load(QDir(programFolder).filePath(kInstallationIni));
    ini.setValue(kSection, "InitialUser", initialUser);
    ini.setValue(kSection, "InternetCheckUrl", internetCheckUrl);
    ini.setValue(kSection, "MailHost", mailHost);
    ini.setValue(kSection, "MailPort", QString::number(mailPort));
    ini.setValue(kSection, "MailCaFile", mailCaFile);
    ini.setValue(kSection, "WhatsappApiBase", whatsappApiBase);
    ini.setValue(kSection, "WhatsappCaFile", whatsappCaFile);
    ini.setValue(kSection, "UpdateListUrl", updateListUrl);
    ini.setValue(kSection, "MakerWebPage", makerWebPage);
    ini.setValue(kSection, "UpdatePublicKey", updatePublicKey);
    ini.setValue(kSection, "SecretsFile", secretsFile);
    return ini.save(QDir(programFolder).filePath(kInstallationIni));
}

Secrets Secrets::generate()
{
    Secrets s;
    // 24 random bytes become 48 hex digits, plain text that passes through the INI file unchanged.
    // passwordKey stays raw here; save() turns it into hex and load() turns it back.
    s.databasePassword = randomBytes(24).toHex();
    s.documentKey = randomBytes(24).toHex();
    s.passwordKey = randomBytes(32);
    // Readable enough to type once, long enough not to guess.
    static const char alphabet[] = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    const QByteArray r = randomBytes(14);
    // The cast matters where char is signed: a byte above 127 would give a negative index. The
    // alphabet has 55 characters once the closing zero is taken off, so byte 200 picks index 200 %
    // 55 = 35, which is 'N'.
    for (char c : r)
        s.initialPassword += QLatin1Char(alphabet[uchar(c) % (sizeof(alphabet) - 1)]);
    return s;
}

std::optional<Secrets> Secrets::load(const QString& path, QString* error)
{
    // Each reason carries a %1 that is filled with the path here. `error` may be null.
    auto fail = [&](const QString& why) -> std::optional<Secrets> {
        if (error)
            *error = why.arg(path);
        return std::nullopt;
    };
    if (!QFileInfo::exists(path))
        return fail(QStringLiteral("The installation's secrets file %1 does not exist."));
    const IniFile ini = IniFile::load(path);
    if (!ini.ok())
        return fail(QStringLiteral("The installation's secrets file %1 cannot be read."));
    Secrets s;
    s.databasePassword = ini.value(kSecretsSection, "DatabasePassword").toUtf8();
    s.documentKey = ini.value(kSecretsSection, "DocumentKey").toUtf8();
    // fromHex() skips characters that are not hex digits instead of failing, so a damaged key
    // shows up only through its length, which is tested below.
    s.passwordKey = QByteArray::fromHex(ini.value(kSecretsSection, "PasswordKey").toLatin1());
    s.initialPassword = ini.value(kSecretsSection, "InitialPassword");
    if (s.databasePassword.isEmpty())
        return fail(QStringLiteral("The installation's secrets file %1 holds no database password."));
    // A key of another length would leave every stored mail and SMS password unreadable.
    if (s.passwordKey.size() != 32)
        return fail(QStringLiteral("The installation's secrets file %1 holds a PasswordKey of the "
                                   "wrong length (32 bytes, 64 hex digits expected)."));
    return s;
}

QString unsafeSecretsFolder(const QString& secretsPath)
{
    const QString folder = QFileInfo(secretsPath).absolutePath();
    const QFileInfo fi(folder);
    // Looks at the write bits of the folder that directly holds the file: mode 0755 passes, 0775
    // gives the reason text. An empty result means no objection.
    if (fi.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther))
        return QStringLiteral("The folder %1 can be written by other users; a secrets file is not "
                              "kept there. Name a file in a private folder with --secrets.")
            .arg(folder);
    return {};
}

// The order counts: the folder must exist before its permissions can be set or judged, and it is
// judged before any secret is written.
bool Secrets::save(const QString& path, bool ownFolder, QString* error) const
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Another installation's database and backups would become unreadable.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return fail(QStringLiteral("the file already exists and is never overwritten"));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create the folder %1").arg(folder));
    // Comes before the check below, so that the program's own folder passes it even if it had been
    // writable by the group.
    if (ownFolder
        && !QFile::setPermissions(folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return fail(QStringLiteral("cannot make the folder %1 private").arg(folder));
    const QString unsafe = unsafeSecretsFolder(path);
    if (!unsafe.isEmpty())
        return fail(unsafe);
    // The section and key names must match those read in load(). InitialPassword is stored too, so
    // that a repeated run of provisionInstallation() can still hash it.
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
    // The name is the first 16 hex digits of the SHA-256 of the folder's absolute path. Each
    // program folder thus gets a stable file of its own, but a folder that is moved or renamed
    // gets another default name.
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
    if (!env.isEmpty())
        return env;
    // The recorded path lets later starts find a file that was chosen at provisioning without
    // naming it again.
    const QString recorded = InstallationSettings::load(programFolder).secretsFile;
    return recorded.isEmpty() ? defaultSecretsPath(programFolder) : recorded;
}

const QStringList& programSubfolders()
{
    // Each entry starts with a slash because it is appended directly to the program folder.
    // "/Documents" must stay ahead of its subfolders, as the folders are created in list order.
    static const QStringList folders = {
        QStringLiteral("/Backup"),
        QStringLiteral("/RoomImage"),
        QStringLiteral("/Documents"),
        QStringLiteral("/Documents/Receipts"),
        QStringLiteral("/Documents/Applications"),
        QStringLiteral("/Documents/Settlements"),
        QStringLiteral("/Documents/Expo"),
        QStringLiteral("/Documents/PaymentRequests"),
    };
    return folders;
}

bool createProgramFolders(const QString& programFolder)
{
    // A failure is remembered but doesn't stop the loop, so the remaining folders are still tried.
    bool ok = true;
    for (const QString& sub : programSubfolders()) {
        const QString path = programFolder + sub;
        // Documents and backups hold tenants' data: private, also in an older installation.
        if (sub.startsWith(QLatin1String("/Documents")) || sub == QLatin1String("/Backup")) {
            if (!files::makePrivateFolder(path, nullptr, true))
                ok = false;
        } else if (!QFileInfo(path).isDir() && !QDir().mkdir(path)) {
            // mkdir() creates one level only, so the program folder itself must already exist.
            ok = false;
        }
    }
    return ok;
}

namespace {

// One table is enough to count as a finished schema. A failed query counts as no tables.
bool hasTables(Db& db)
{
    try {
        return db.first("SELECT count(*) AS n FROM sqlite_master WHERE type = 'table'").integer(u"n") > 0;
    } catch (const DbError&) {
        return false;
    }
}

// A file that is in the way of a new one is kept under another name, never deleted.
QString keepAside(const QString& path)
{
    // Takes the first free number: if "kve.mdb.unfinished-1" exists, "-2" is tried. The result is
    // the new path, or empty when the rename or the flush of the folder fails.
    for (int n = 1;; ++n) {
        const QString aside = path + QStringLiteral(".unfinished-%1").arg(n);
        if (!QFileInfo::exists(aside))
            return QFile::rename(path, aside) && files::syncFolderOf(aside) ? aside : QString();
    }
}

} // namespace

ProvisionResult provisionInstallation(const QString& folderArg, const QString& secretsPathArg)
{
    ProvisionResult r;
    // Leaves `created` and `alreadyThere` false, which is how the caller recognises a failure.
    auto fail = [&r](const QString& message) {
        r.message = message;
        return r;
    };
    // Absolute paths keep the recorded secrets path and the comparison with it below independent
    // of the current folder.
    const QString folder = QFileInfo(folderArg).absoluteFilePath();
    const QString secretsPath = QFileInfo(secretsPathArg).absoluteFilePath();
    const QDir dir(folder);
    const QString settingsPath = dir.filePath(QStringLiteral("Settings.ini"));

    // Settings.ini naming a database that is there: an installation, never changed here.
    const IniFile existing = IniFile::load(settingsPath);
    const QString existingData = existing.value(QStringLiteral("Options"), QStringLiteral("DataPath"));
    const bool secretsReadable = Secrets::load(secretsPath).has_value();
    // A relative DataPath is resolved against the program folder. If the file it names is gone,
    // the installation counts as unfinished and the steps below run.
    if (existing.ok() && !existingData.isEmpty() && QFileInfo(QDir(folder), existingData).isFile()) {
        // Stops instead of generating new secrets, because a new password would not open the
        // database that is there.
        if (!secretsReadable)
            return fail(QStringLiteral("%1 already holds an installation, but its secrets file %2 "
                                       "cannot be read; nothing was changed.")
                            .arg(folder, secretsPath));
        r.alreadyThere = true;
        r.message = QStringLiteral("%1 already holds an installation; nothing was changed.").arg(folder);
        return r;
    }
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Cannot create the folder %1.").arg(folder));

    // The secrets: an earlier, interrupted run of this installation recorded the file it
    // made; any other existing file belongs to someone else and is left alone.
    InstallationSettings install = InstallationSettings::load(folder);
    Secrets secrets;
    if (QFileInfo::exists(secretsPath)) {
        // Reuse needs both: korvel.ini names exactly this path, and the file loads with a valid
        // key length. A run stopped after writing the secrets meets both when it is repeated with
        // the same path.
        if (install.secretsFile != secretsPath || !secretsReadable)
            return fail(QStringLiteral("The secrets file %1 already exists (another installation's?) "
                                       "and is never overwritten. Name a new file with --secrets.")
                            .arg(secretsPath));
        secrets = *Secrets::load(secretsPath);
    } else {
        // Recorded before the secrets file is made. In the other order, an interruption between
        // the two would leave a file that no later run recognises, and the test above would refuse
        // it.
        install.secretsFile = secretsPath;
        if (!install.save(folder))
            return fail(QStringLiteral("Cannot write %1.").arg(dir.filePath(kInstallationIni)));
        secrets = Secrets::generate();
        QString error;
        // Any file placed in the default secrets folder counts, not just the default name, so
        // save() then makes that folder private.
        const bool ownFolder =
            QFileInfo(secretsPath).absolutePath() == QFileInfo(defaultSecretsPath(folder)).absolutePath();
        if (!secrets.save(secretsPath, ownFolder, &error))
            return fail(QStringLiteral("Cannot write the secrets file %1: %2").arg(secretsPath, error));
    }
    if (!install.save(folder))
        return fail(QStringLiteral("Cannot write %1.").arg(dir.filePath(kInstallationIni)));

    // The database: one this run's secrets open is kept; anything else is set aside.
    const QString dbPath = dir.filePath(kDatabaseFile);
    QString error;
    std::unique_ptr<Db> db;
    if (QFileInfo::exists(dbPath)) {
        // Uses the password from the secrets chosen above, so a database made by an interrupted
        // run opens again and is kept.
        db = Db::open(dbPath, secrets.databasePassword, Db::Mode::OpenExisting, &error);
        if (!db && keepAside(dbPath).isEmpty())
            return fail(QStringLiteral("Cannot move the unfinished database %1 aside.").arg(dbPath));
    }
    if (!db)
        db = Db::open(dbPath, secrets.databasePassword, Db::Mode::Create, &error);
    if (!db)
        return fail(QStringLiteral("Cannot create the database: %1").arg(error));
    if (!hasTables(*db)) {
        try {
            createSchema(*db);
        } catch (const DbError& e) {
            // The database object is released before its file is removed. A half-made schema must
            // not stay behind, since hasTables() would take it for a finished one on the next run.
            db.reset();
            QFile::remove(dbPath);
            return fail(QStringLiteral("Cannot create the tables: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    db.reset();

    // The first login works at once: the initial user with the initial password, hashed.
    const CredentialStore credentials(dir.filePath(kCredentialsFile));
    // An existing credentials file is kept, so repeating a run doesn't reset a login.
    if (!credentials.exists()) {
        const QString record = CredentialStore::hashPassword(secrets.initialPassword);
        // An empty record is treated as a failed hash and is not written.
        if (record.isEmpty() || !credentials.write(install.initialUser, record))
            return fail(QStringLiteral("Cannot write %1.").arg(credentials.path()));
    }
    if (!createProgramFolders(folder))
        return fail(QStringLiteral("Cannot create the folders in %1.").arg(folder));
    if (!writeDefaultArtwork(folder))
        return fail(QStringLiteral("Cannot write the pictures in %1.").arg(folder));

    // Last: Settings.ini marks a finished installation.
    IniFile settings;
    // The absolute path stored here is what the check at the top of this function looks for on the
    // next run.
    settings.setValue("Options", "DataPath", dbPath);
    if (!settings.save(settingsPath, false, &error))
        return fail(QStringLiteral("Cannot write %1: %2").arg(settingsPath, error));

    r.created = true;
    // Handed out only on this path; the result for an existing installation leaves it empty.
    r.initialPassword = secrets.initialPassword;
    r.message =
        QStringLiteral("Installation created in %1.\nSecrets are kept in %2.").arg(folder, secretsPath);
    return r;
}

} // namespace kv
