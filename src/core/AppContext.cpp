#include "AppContext.h"

#include "BedTotals.h"
#include "Beds.h"
#include "OutboxStore.h"

#include "IniFile.h"
#include "Schema.h"

#include <QDir>
#include <QFileInfo>

namespace kv {

bool loadInstallation(AppContext& ctx, const QString& programFolder, const QString& secretsPath,
                      QString* error)
{
    ctx.programFolder = QFileInfo(programFolder).absoluteFilePath();
    ctx.secretsPath = resolveSecretsPath(ctx.programFolder, secretsPath);
    ctx.install = InstallationSettings::load(ctx.programFolder);
    QString why;
    if (auto s = Secrets::load(ctx.secretsPath, &why)) {
        ctx.secrets = *s;
    } else {
        if (error)
            *error = why;
        return false;
    }
    ctx.account =
        std::make_unique<Account>(CredentialStore(QDir(ctx.programFolder).filePath(kCredentialsFile)),
                                  ctx.install.initialUser, ctx.secrets.initialPassword);
    return true;
}

void AppContext::refreshSettings()
{
    if (!db)
        return;
    if (auto fresh = SettingsSnapshot::read(*db, secrets.passwordKey)) {
        settings = std::move(*fresh);
        emit settingsWatch.refreshed();
    }
}

QString readDataPath(const QString& programFolder, QString* error)
{
    const QString path = QDir(programFolder).filePath(QStringLiteral("Settings.ini"));
    const IniFile ini = IniFile::load(path);
    if (!ini.ok() && QFileInfo::exists(path) && error)
        *error = QStringLiteral("Settings.ini cannot be read.");
    const QString v = ini.value(QStringLiteral("Options"), QStringLiteral("DataPath"));
    return v.isEmpty() ? QStringLiteral("NOTHING") : v;
}

QString databasePath(const QString& programFolder, QString* error)
{
    const QString dataPath = readDataPath(programFolder, error);
    if (dataPath == QLatin1String("NOTHING"))
        return {};
    return QFileInfo(QDir(programFolder), dataPath).absoluteFilePath();
}

QString databasePath(const AppContext& ctx, QString* error) { return databasePath(ctx.programFolder, error); }

bool openDatabase(AppContext& ctx, QString* error, const std::function<void()>& beforeLongWork)
{
    ctx.db.reset();
    const QString dataPath = databasePath(ctx);
    if (dataPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("Settings.ini names no database.");
        return false;
    }
    ctx.db = Db::open(dataPath, ctx.secrets.databasePassword, Db::Mode::OpenExisting, error);
    if (ctx.db) {
        try {
            upgradeSchema(*ctx.db);
        } catch (const DbError&) {
            // An older database that cannot be changed (read-only file) still opens; what
            // needs the new columns reports its own failure.
        }
        if (beforeLongWork && (missingLookupIndexes(*ctx.db) > 0 || !bed_totals::through(*ctx.db)))
            beforeLongWork();
        ensureLookupIndexes(*ctx.db);
        // An installation from before the outbox gets its table; without it no message can be
        // stored, so a failure here is the database's failure to open.
        try {
            outbox::ensureTable(*ctx.db);
        } catch (const DbError& e) {
            if (error)
                *error = QString::fromUtf8(e.what());
            ctx.db.reset();
            return false;
        }
        try {
            repairBedNumbersOnce(*ctx.db);
        } catch (const DbError&) {
            // Left for the next start: the rows stay as they were, the program works on.
        }
        // A database from before the beds' totals gets them (on a large house this takes a
        // moment, which the note above covers); the board moves them on each month.
        if (ctx.clock && !bed_totals::through(*ctx.db)) {
            try {
                bed_totals::bringTo(*ctx.db, bed_totals::monthEnd(ctx.today()));
            } catch (const DbError&) {
                // The board and the Due report add the rows up themselves.
            }
        }
    }
    return ctx.db != nullptr;
}

} // namespace kv
