// --demo-data on the built program: --beds sets the house's size, its history in proportion;
// a size out of range or --beds alone is refused before anything is written.
#include "core/AppContext.h"
#include "core/Db.h"
#include "demo/DemoData.h"
#include "support/ProgramRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// The member order matters: home and secrets are initialised from dir, so dir has to be declared
// first. It also removes the folder when the test ends.
struct Installation {
    QTemporaryDir dir;
    QString home = dir.filePath("pg");
    QString secrets = dir.filePath("private/kv.secrets");

    // Puts the two path options ahead of the arguments under test, so that each run works on this
    // folder and not on a default location.
    kvtest::ProgramRun korvel(const QStringList& args) const
    {
        return kvtest::runProgram(KV_KORVELPG, QStringList{"--home", home, "--secrets", secrets} + args);
    }
    // Counts in the test's own process through a fresh context, independent of what the program
    // printed. The table name is joined into the SQL, so pass literals only.
    qlonglong rows(const char* table) const
    {
        AppContext ctx;
        QString error;
        EXPECT_TRUE(loadInstallation(ctx, home, secrets, &error)) << error.toStdString();
        EXPECT_TRUE(openDatabase(ctx, &error)) << error.toStdString();
        return ctx.db->first(std::string("SELECT count(*) AS n FROM ") + table).integer(u"n");
    }
};

TEST(DemoCommand, BedsSetsTheSizeOfTheHouseAndItsHistory)
{
    Installation inst;
    ASSERT_EQ(kvtest::runProgram(KV_KORVELPG, {"--init", inst.home, "--secrets", inst.secrets}).exitCode, 0);

    const kvtest::ProgramRun r = inst.korvel({"--demo-data", "--beds", "40"});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("with 40 beds; 400 admissions")) << r.out.toStdString();
    // 40 beds give the 400 admissions printed above, ten per bed, and twelve schedule rows for
    // each make 4800.
    EXPECT_EQ(inst.rows("RoomGraph"), 40);
    EXPECT_EQ(inst.rows("TenantDetails"), 40 * kDemoAdmissionsPerBed);
    EXPECT_EQ(inst.rows("RepaymentSchedule"), 40 * kDemoAdmissionsPerBed * 12);
}

TEST(DemoCommand, ASizeOutOfRangeOrBedsAloneIsRefusedAndNothingIsWritten)
{
    Installation inst;
    ASSERT_EQ(kvtest::runProgram(KV_KORVELPG, {"--init", inst.home, "--secrets", inst.secrets}).exitCode, 0);
    // Just below the range, not a number, just above the range, and a valid size without its
    // companion option.
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--demo-data", "--beds", "0"}, "--beds takes a whole number of beds from 1 to"},
        {{"--demo-data", "--beds", "ten"}, "not \"ten\""},
        {{"--demo-data", "--beds", QString::number(kDemoMaxBeds + 1)}, "--beds takes a whole number"},
        {{"--beds", "40"}, "use it with --demo-data"},
    };
    for (const auto& c : cases) {
        const kvtest::ProgramRun r = inst.korvel(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
    // The four runs share one installation, so this single count covers them together.
    EXPECT_EQ(inst.rows("RoomGraph"), 0);
}

} // namespace
