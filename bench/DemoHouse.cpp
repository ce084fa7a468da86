/*
 * Builds the demo database at most once per size, generator version and day, and hands every
 * caller a private copy to change. openDemoHouse calls keptDemoHouse, which generates the kept
 * file when it is absent, brings its schema and bed totals up to date and returns its path; the
 * copy is then opened with the shared key. The kept file must be closed before it is copied, so
 * the work on it sits in inner blocks. Failure to keep or copy the file ends the program.
 */
#include "DemoHouse.h"

#include "core/BedTotals.h"
#include "core/Db.h"
#include "core/OutboxStore.h"
#include "core/Schema.h"
#include "demo/DemoData.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace kvbench {

int bedsArgument(int argc, char** argv, int index, int fallback)
{
    // atoi gives 0 for text that is no number, so a missing, unreadable, zero or negative size
    // ends as the fallback.
    const int beds = argc > index ? std::atoi(argv[index]) : fallback;
    return beds > 0 ? beds : fallback;
}

QString keptDemoHouse(int beds, const QDate& today)
{
    const QDir cache(QStringLiteral(KV_BENCH_CACHE));
    cache.mkpath(QStringLiteral("."));
    const QString path = cache.filePath(QStringLiteral("demo-%1-beds-v%2-%3.mdb")
                                            .arg(beds)
                                            .arg(kv::kDemoGeneratorVersion)
                                            .arg(today.toString(QStringLiteral("yyyyMMdd"))));
    if (!QFileInfo::exists(path)) {
        std::printf("making the %d-bed demo house once (kept as %s)...\n", beds, qPrintable(path));
        std::fflush(stdout);
        QElapsedTimer t;
        t.start();
        // Written beside, renamed when whole: a run cut short leaves no half house behind.
        const QString part = path + QStringLiteral(".part");
        QFile::remove(part);
        {
            // The block destroys db, and so closes the file, before the rename below moves it into
            // place.
            auto db = kv::Db::open(part, kDemoKey, kv::Db::Mode::Create);
            kv::createSchema(*db);
            kv::fillDemoData(*db, kv::demoHouse(beds, today));
        }
        if (!QFile::rename(part, path)) {
            std::fprintf(stderr, "cannot keep the demo house as %s\n", qPrintable(path));
            std::exit(1);
        }
        std::printf("  made in %.1f s (%.0f MB)\n", t.nsecsElapsed() / 1e9, QFileInfo(path).size() / 1e6);
        std::fflush(stdout);
    }
    // A house kept by an earlier build gets what the schema has added since (cheap when
    // nothing is missing), so every copy starts as the program would leave it.
    {
        auto db = kv::Db::open(path, kDemoKey, kv::Db::Mode::OpenExisting);
        kv::upgradeSchema(*db);
        kv::ensureLookupIndexes(*db);
        kv::outbox::ensureTable(*db); // the outbox's later columns, as the program's open adds them
        kv::bed_totals::bringTo(*db, kv::bed_totals::monthEnd(today));
    }
    return path;
}

std::unique_ptr<kv::Db> openDemoHouse(int beds, const QString& path, const QDate& today)
{
    const QString kept = keptDemoHouse(beds, today);
    // QFile::copy refuses to overwrite, so an older copy has to go first.
    QFile::remove(path);
    if (!QFile::copy(kept, path)) {
        std::fprintf(stderr, "cannot copy the demo house to %s\n", qPrintable(path));
        std::exit(1);
    }
    // The copy takes over the kept file's permissions; the owner must be able to write to it
    // whatever those were.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return kv::Db::open(path, kDemoKey, kv::Db::Mode::OpenExisting);
}

QString houseLine(kv::Db& db)
{
    // The table name is pasted into the SQL, which is acceptable only because the calls below pass
    // fixed names.
    auto count = [&](const char* table) {
        return db.first(std::string("SELECT count(*) AS n FROM ") + table).integer(u"n");
    };
    return QStringLiteral("%1 beds, %2 admissions, %3 schedule rows, %4 receipts, %5 settlements")
        .arg(count("RoomGraph"))
        .arg(count("TenantDetails"))
        .arg(count("RepaymentSchedule"))
        .arg(count("Reciepts"))
        .arg(count("Settelements"));
}

} // namespace kvbench
