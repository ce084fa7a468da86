#pragma once
// The installation: the program folder, its plain settings (korvel.ini) and its secrets,
// which live outside the program folder in a file only the user can read.

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv {

// Non-secret settings, [Installation] of korvel.ini in the program folder.
struct InstallationSettings {
    QString initialUser = QStringLiteral("administrator");
    QString internetCheckUrl = QStringLiteral("http://connectivitycheck.gstatic.com/generate_204");
    QString mailHost = QStringLiteral("smtp.gmail.com");
    int mailPort = 465;
    QString mailCaFile; // empty: the system's trusted certificates
    // The WhatsApp Business Cloud API: messages go to <base>/<phone number id>/messages.
    QString whatsappApiBase = QStringLiteral("https://graph.facebook.com/v21.0");
    QString whatsappCaFile; // empty: the system's trusted certificates
    QString updateListUrl = QStringLiteral("https://updates.korvel.example/updater/pro/free/proupdate.txt");
    QString makerWebPage = QStringLiteral("http://www.korvel.example/");
    QString updatePublicKey; // hex Ed25519 key that signs the update list
    QString secretsFile; // where --init put the secrets (the path only, never the content)

    static InstallationSettings load(const QString& programFolder);
    bool save(const QString& programFolder) const;
};

struct Secrets {
    QByteArray databasePassword;
    QByteArray documentKey;
    QByteArray passwordKey; // 32 bytes, protects stored mail and SMS passwords
    QString initialPassword;

    static Secrets generate();
    static std::optional<Secrets> load(const QString& path, QString* error = nullptr);
    // Never replaces an existing file. `ownFolder`: the folder is the program's own default
    // one, created (and kept) private; any other folder is left as it is, but refused when
    // others may write into it.
    bool save(const QString& path, bool ownFolder, QString* error = nullptr) const;
};

// The reason a folder is unfit to hold a secrets file (others may write into it), or empty.
QString unsafeSecretsFolder(const QString& secretsPath);

// Where an installation's secrets live unless --secrets, KV_SECRETS_FILE or the path recorded
// at --init in korvel.ini names another file (in that order).
QString defaultSecretsPath(const QString& programFolder);
QString resolveSecretsPath(const QString& programFolder, const QString& explicitPath = QString());

inline constexpr const char* kInstallationIni = "korvel.ini";
inline constexpr const char* kDatabaseFile = "kve.mdb";

// The folders kept under the program folder, in the order they are created.
const QStringList& programSubfolders();
// Creates what is missing; existing folders and files are left as they are. False when a
// folder cannot be made.
bool createProgramFolders(const QString& programFolder);

struct ProvisionResult {
    bool created = false;
    bool alreadyThere = false;
    QString message;
    QString initialPassword; // shown once to the person who provisions
};

// Sets up a new installation in `folder`; a complete one (Settings.ini naming a database
// that exists, and readable secrets) is left untouched; a half-made one is finished. Every
// write is checked; Settings.ini is written last, so its presence marks a finished run.
ProvisionResult provisionInstallation(const QString& folder, const QString& secretsPath);

} // namespace kv
