/*
 * Decides from the stored date whether an update check is due, starts the updater and ends the
 * program so that its files can be replaced. The starter is passed in, so another one can stand in
 * for the real process.
 */
#include "UpdateCheck.h"

#include "core/AppContext.h"
#include "core/Db.h"
#include "core/SettingsSnapshot.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace kv::backup {

namespace {
// Has no WHERE, so the date goes into every row of the table.
constexpr const char* kStoreCheckDate = "UPDATE PGDetails SET UpdateCheckon = ?";
} // namespace

bool startDetachedProgram(const QString& program, QString* error)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments({});
    // The program runs in its own folder, not in the one this process was started from.
    p.setWorkingDirectory(QFileInfo(program).absolutePath());
    if (p.startDetached())
        return true;
    if (error)
        *error = p.errorString();
    return false;
}

bool updateCheckDue(Db& db, const QDate& today)
{
    try {
        const Row row = settingsRow(db);
        if (row.columnCount() == 0)
            return false;
        const QDate last = row.date(u"UpdateCheckon");
        // Strictly more than the limit: 15 days after the last check gives false, 16 gives true. A
        // date in the future gives a negative count and so false.
        return last.isValid() && last.daysTo(today) > kUpdateCheckDays;
    } catch (const DbError&) {
        return false;
    }
}

bool runUpdateCheck(AppContext& ctx, const ProgramStarter& start)
{
    if (!ctx.db || !updateCheckDue(*ctx.db, ctx.today()))
        return false;
    ctx.prompt->plain(QStringLiteral("Checking for Updates"));
    const QString program = QDir(ctx.programFolder).filePath(QString::fromLatin1(kUpdaterProgram));
    QString error;
    const bool started = start(program, &error);
    try {
        // Stored before the program ends, and also when the start failed, so a failed start is not
        // repeated at each opening.
        ctx.db->exec(kStoreCheckDate, {dateValue(ctx.today())});
    } catch (const DbError&) {
        // The check is made again at the next opening; nothing else depends on the date.
    }
    if (!started) {
        ctx.prompt->warning(QStringLiteral("%1 could not be started from %2.\n%3")
                                .arg(QString::fromLatin1(kUpdaterProgram),
                                     QDir::toNativeSeparators(ctx.programFolder), error));
        return true;
    }
    ctx.terminate(0);
    return true;
}

} // namespace kv::backup
