/*
 * Runs the built program as a separate process and checks its exit code, its output and what it
 * leaves in the database, the workbooks and the mail server. SetUp lets the program create an
 * installation and then opens the same one in the test process, so either side sees what the other
 * has stored. Mail settings reach the program only through the saved installation file, so they
 * have to be saved before it is started. The codes checked are 0 for success, 1 for a run that did
 * not fully succeed and 2 for bad arguments.
 */
#include "support/ProgramRun.h"
#include "ReportFixture.h"

#include "core/AppContext.h"
#include "reports/FrmReport.h"
#include "reports/ReportListModel.h"
#include "support/SmtpTestServers.h"
#include "support/TestInstallation.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QProcess>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::reports;
using namespace rptest;

namespace {

using Outcome = kvtest::ProgramRun;

Outcome korvel(const QStringList& args) { return kvtest::runProgram(KV_KORVELPG, args); }

// An installation made by the program itself, with a few beds and the local mail server.
class ReportCommandLineTest : public WithSmtpServers<ReportCommandLineTest> {
protected:
    void SetUp() override
    {
        requireServers();
        home = dir.filePath("pg");
        secrets = dir.filePath("private/kv.secrets");
        // The program has to create the installation first; only then can the test load it and
        // open its database.
        const Outcome init = korvel({"--init", home, "--secrets", secrets});
        ASSERT_EQ(init.exitCode, 0) << init.out.toStdString() << init.err.toStdString();
        QString error;
        ASSERT_TRUE(loadInstallation(ctx, home, secrets, &error)) << error.toStdString();
        ASSERT_TRUE(openDatabase(ctx, &error)) << error.toStdString();
        // The program runs on the real date, so the test side uses the system clock too, and
        // tenants join on that day instead of a fixed one.
        ctx.clock = &clock;
        ctx.prompt = &prompt;
        useMail(servers->settings());
        business(*ctx.db, SmtpTestServers::kUser, SmtpTestServers::kPassword, "owner@example.com");
        bed(*ctx.db, "201", " A", {{"Vacant", "No"}, {"StudentName", "Tara 100%"}, {"Mobile", "98"}});
        bed(*ctx.db, "201", " B", {{"Rent", "4500.50"}});
        bed(*ctx.db, "202", " A");
        tenant(*ctx.db, "F7", "Tara 100%", clock.today(), "Active");
        // Only the other tenant's name holds a percent sign. A search for "%" therefore finds
        // different rows depending on whether the sign is taken literally or as a wildcard.
        tenant(*ctx.db, "F8", "Tara 1000", clock.today(), "Active");
    }
    void useMail(const SmtpSettings& s)
    {
        // Changing ctx alone would not affect the program, which reads its own copy from the saved
        // file at each start. A failed ASSERT leaves only this helper, not the test that called
        // it.
        ctx.install.mailHost = s.host;
        ctx.install.mailPort = s.port;
        ctx.install.mailCaFile = s.caFile;
        ASSERT_TRUE(ctx.install.save(home));
    }
    QStringList base() const { return {"--home", home, "--secrets", secrets}; }

    // Declared first, so the folder is removed last, after ctx has let go of the database inside
    // it.
    QTemporaryDir dir;
    QString home;
    QString secrets;
    AppContext ctx;
    SystemClock clock;
    kvtest::RecordingPrompt prompt;
};

// Exports each report once through the program and once through the screen, then compares the two
// workbooks cell by cell, so the two routes cannot drift apart.
TEST_F(ReportCommandLineTest, ExportWritesWhatTheScreenExports)
{
    if (!workbookWriterReady())
        GTEST_SKIP() << "this build has no workbook writer";
    // "doj" is in lower case on purpose, because the program is expected to accept a report name
    // in any case. It is also the one case with a search.
    const struct {
        QString report;
        QStringList extra;
        QString searchIn;
        QString text;
    } cases[] = {
        {"Vacancy", {}, {}, {}},
        {"Due", {}, {}, {}},
        {"doj", {"--search", "%", "--search-in", "Name"}, "Name", "%"},
    };
    for (const auto& c : cases) {
        const QString out = dir.filePath("cli-" + c.report + ".xlsx");
        const Outcome r = korvel(base() + QStringList({"--export-report", c.report, "--out", out}) + c.extra);
        ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith("Exported ")) << r.out.toStdString();
        EXPECT_EQ(r.out.count('\n'), 0);

        FrmReport screen(ctx);
        screen.searchText()->setText(c.text);
        // The combo box needs the report's exact name, so "doj" is first looked up and turned into
        // it. A name that is not found is used as it stands.
        screen.product()->setCurrentText(reportByName(c.report) ? reportName(*reportByName(c.report))
                                                                : c.report);
        // An empty search field means the plain report; otherwise the field is chosen and the
        // search is run, matching the extra arguments given to the program.
        if (c.searchIn.isEmpty()) {
            screen.runChosenReport();
        } else {
            screen.searchIn()->setCurrentText(c.searchIn);
            screen.runSearch();
        }
        // The screen reads its list off the window's thread.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.reading(); }, 20000));
        QString written;
        bool finished = false;
        // The export reports back through a callback, so the path is known only after the wait
        // below has seen `finished`.
        screen.exportList([&](const QString& path, const QString&) {
            written = path;
            finished = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));
        const WorkbookCells fromScreen = readWorkbook(written);
        const WorkbookCells fromCli = readWorkbook(out);
        ASSERT_TRUE(fromCli.error.isEmpty()) << fromCli.error.toStdString();
        EXPECT_EQ(fromCli.rows, fromScreen.rows) << c.report.toStdString();
        // Two empty lists would also be equal, so a least number of rows is required as well.
        EXPECT_GE(fromCli.rows.size(), 4u);
        QFile::remove(written);
    }
}

// Each call has one wrong argument and must stop with exit code 2 before anything is written,
// which the last check confirms for all of them.
TEST_F(ReportCommandLineTest, BadArgumentsFailWithAClearMessage)
{
    const QString out = dir.filePath("x.xlsx");
    Outcome r = korvel(base() + QStringList({"--export-report", "Dues", "--out", out}));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("Unknown report \"Dues\"")) << r.err.toStdString();
    // Dates are given as year, month, day. This one has the parts in the wrong order, while
    // 2026-02-30 below has the right form but is no real day.
    r = korvel(base() + QStringList({"--export-report", "DOJ", "--from", "15-12-2026", "--out", out}));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("Bad date for --from: \"15-12-2026\"")) << r.err.toStdString();
    r = korvel(base() + QStringList({"--export-report", "DOJ", "--to", "2026-02-30", "--out", out}));
    EXPECT_EQ(r.exitCode, 2);
    // The search goes by the field's shown name, "Name", as in the export test; the column name
    // StudentName is not accepted.
    r = korvel(base() + QStringList({"--export-report", "DOJ", "--search-in", "StudentName", "--out", out}));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains("Unknown search field")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(ReportCommandLineTest, SendDailyReportMailsNowAndFailsLoudly)
{
    const int before = servers->storedCount();
    if (workbookWriterReady()) {
        const Outcome ok = korvel(base() + QStringList({"--send-daily-report"}));
        EXPECT_EQ(ok.exitCode, 0) << ok.out.toStdString() << ok.err.toStdString();
        EXPECT_EQ(ok.out, "Daily report sent to owner@example.com with 11 of 11 workbooks.");
        EXPECT_EQ(servers->storedCount(), before + 1);
        // Read through the test's own connection, so the outcome was stored in the database and
        // not just printed.
        EXPECT_EQ(ctx.db->first("SELECT EmailSent FROM PGDetails").text(u"EmailSent"), "Ok");
    }
    // A successful run has just recorded today. Putting an old day there makes it visible whether
    // the failing run touches the date, and EmailSent is still "Ok", so "Retry" can come only from
    // that run.
    ctx.db->exec("UPDATE PGDetails SET Emailsenton = ?", {dateValue(QDate(2026, 1, 2))});
    useMail(servers->mismatchedHostSettings());
    const Outcome bad = korvel(base() + QStringList({"--send-daily-report"}));
    EXPECT_EQ(bad.exitCode, 1);
    // Not accepted: the message waits in the outbox and the outcome stays "Retry".
    EXPECT_TRUE(bad.out.startsWith("Daily report is not sent yet and stays in the outbox: "))
        << bad.out.toStdString();
    const Row row = ctx.db->first("SELECT EmailSent, Emailsenton FROM PGDetails");
    EXPECT_EQ(row.text(u"EmailSent"), "Retry");
    EXPECT_EQ(row.date(u"Emailsenton"), QDate(2026, 1, 2));
}

// Covers a run with one report missing and then a run with none. Both exit with 1 and store
// "Retry", but only the first sends a mail.
TEST_F(ReportCommandLineTest, SendDailyReportFailsWhenAWorkbookIsMissing)
{
    if (!workbookWriterReady())
        GTEST_SKIP() << "this build has no workbook writer";
    const int before = servers->storedCount();
    // One report cannot be read: the mail goes with the ten others, the run is retried.
    ctx.db->exec("DROP TABLE Settelements");
    const Outcome some = korvel(base() + QStringList({"--send-daily-report"}));
    EXPECT_EQ(some.exitCode, 1) << some.out.toStdString() << some.err.toStdString();
    // The mail did go out, so the line says "sent" and gives the count and the reason; the exit
    // code alone tells a caller that the run is not finished.
    EXPECT_TRUE(some.out.startsWith("Daily report sent to owner@example.com with 10 of 11 workbooks (not "
                                    "prepared: Settlement: "))
        << some.out.toStdString();
    EXPECT_TRUE(some.out.endsWith("; it will be sent again.")) << some.out.toStdString();
    EXPECT_EQ(servers->storedCount(), before + 1);
    EXPECT_EQ(ctx.db->first("SELECT EmailSent FROM PGDetails").text(u"EmailSent"), "Retry");

    // No workbook at all: no mail.
    ASSERT_TRUE(QDir(home + "/Documents/Expo").removeRecursively());
    // A plain file where the folder should be keeps the program from creating the folder, so none
    // of the workbooks can be written.
    QFile blocker(home + "/Documents/Expo");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Outcome none = korvel(base() + QStringList({"--send-daily-report"}));
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.out.startsWith("Daily report not sent: no workbook could be prepared (not prepared: "))
        << none.out.toStdString();
    // Still one more than at the start: that is the mail from the first run, and the second has
    // added nothing.
    EXPECT_EQ(servers->storedCount(), before + 1);
    EXPECT_EQ(ctx.db->first("SELECT EmailSent FROM PGDetails").text(u"EmailSent"), "Retry");
}

} // namespace
