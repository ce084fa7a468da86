// Rules of the update utility that need no window: the INI rules, the list
// outcomes, target paths, process matching, signatures, file replacement.
#include "FileReplacer.h"
#include "Installation.h"
#include "IniFile.h"
#include "ListSignature.h"
#include "ProcessTable.h"
#include "TargetPath.h"
#include "UpdateFixture.h"
#include "UpdateList.h"
#include "UpdateLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace kvu;
using kvu::test::readFile;
using kvu::test::writeFile;

namespace {

// A null text stands for the long value, which is built at run time.
struct IniCase {
    const char* what;
    const char* text;
    const char* section;
    const char* key;
    QString expected;
};

// Each row holds one reading rule. A missing key or section is expected as an empty string, and Qt
// compares null and empty strings as equal, so a caller cannot tell a missing key from one without
// a value.
TEST(UpdaterIni, ReadsWithTheListRules)
{
    // Longer than the limit: of 300 characters the first 254 are kept.
    const QString longValue(300, u'x');
    const IniCase cases[] = {
        {"names ignore case", "[updatedate]\nDATE=2031-01-01\n", "UpdateDate", "date",
         QStringLiteral("2031-01-01")},
        {"missing key is empty", "[List]\nCount=2\n", "List", "Other", QString()},
        {"missing section is empty", "[List]\nCount=2\n", "UpdateNAME", "C:1", QString()},
        {"key of another section", "[A]\nk=1\n[B]\nj=2\n", "B", "k", QString()},
        {"blanks around names and values", "  [ List ]  \r\n  Count =  3  \r\n", "List", "Count",
         QStringLiteral("3")},
        {"quotes are dropped", "[M]\nMessage=\"a b\"\n", "M", "Message", QStringLiteral("a b")},
        {"comment lines are skipped", "[L]\n;Count=9\nCount=1\n", "L", "Count", QStringLiteral("1")},
        {"first of a repeated key", "[L]\nCount=1\nCount=2\n", "L", "Count", QStringLiteral("1")},
        {"value keeps '=' signs", "[A]\nC:1=http://h/x?a=b\n", "A", "C:1", QStringLiteral("http://h/x?a=b")},
        {"value cut at 254", nullptr, "A", "k", longValue.left(254)},
    };
    for (const IniCase& c : cases) {
        const QString text =
            c.text ? QString::fromUtf8(c.text) : QStringLiteral("[A]\nk=") + longValue + u'\n';
        EXPECT_EQ(IniFile::fromText(text).value(QLatin1String(c.section), QLatin1String(c.key)), c.expected)
            << c.what;
    }
}

// The first write finds its section and key although both are spelled in another case; the second
// has to add a section that is not there yet. The comment line and the section between must
// survive both.
TEST(UpdaterIni, WritingKeepsTheRestOfTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.cfg"));
    writeFile(path, "; kept\n[UpdateDate]\ndate=old\n\n[Other]\nx=1\n");
    ASSERT_TRUE(
        writeIniValue(path, QStringLiteral("updatedate"), QStringLiteral("DATE"), QStringLiteral("new")));
    ASSERT_TRUE(writeIniValue(path, QStringLiteral("UpdateExpireDate"), QStringLiteral("date"),
                              QStringLiteral("exp")));
    const IniFile ini = IniFile::load(path);
    EXPECT_EQ(ini.value(QStringLiteral("UpdateDate"), QStringLiteral("date")), QStringLiteral("new"));
    EXPECT_EQ(ini.value(QStringLiteral("UpdateExpireDate"), QStringLiteral("date")), QStringLiteral("exp"));
    EXPECT_EQ(ini.value(QStringLiteral("Other"), QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_TRUE(readFile(path).startsWith("; kept\n"));
    // The count is case-sensitive. The added date=exp is the one match, as the replaced line
    // carries the caller's spelling DATE; a leftover date=old would make it two.
    EXPECT_EQ(readFile(path).count("date="), 1) << "the old value is replaced, not repeated";
}

// The field entries is the number of updates the check must return, which is 0 for each outcome
// here other than Offer.
struct OutcomeCase {
    const char* what;
    QString list;
    QString stored;
    ListOutcome outcome;
    int entries;
};

// The order of the rules shows in the rows. No list at all means no updates on a first run but a
// missing server once a date is stored. A Count that is missing, negative or not a number makes
// the list unusable, and a date equal to the stored one ends the check even with two updates on
// offer.
TEST(UpdaterList, DecidesTheOutcome)
{
    using test::listText;
    // Just the names are filled in. The last row asks for 3 updates where two are listed and gets
    // 3 entries, so Count decides the number and a caller has to expect entries with empty fields.
    const QList<test::ListItem> two = {{QStringLiteral("One")}, {QStringLiteral("Two")}};
    const OutcomeCase cases[] = {
        {"no list, no stored date", QString(), QString(), ListOutcome::NoUpdates, 0},
        {"no list, a stored date", QString(), QStringLiteral("d1"), ListOutcome::ServerNotFound, 0},
        {"Count 0", listText(QStringLiteral("d2"), QStringLiteral("0"), {}), QStringLiteral("d1"),
         ListOutcome::NoUpdates, 0},
        {"Count missing", listText(QStringLiteral("d2"), QString(), two), QStringLiteral("d1"),
         ListOutcome::ServerNotFound, 0},
        {"same date despite offers", listText(QStringLiteral("d1"), QStringLiteral("2"), two),
         QStringLiteral("d1"), ListOutcome::NoUpdates, 0},
        {"Count not a number", listText(QStringLiteral("d2"), QStringLiteral("two"), two),
         QStringLiteral("d1"), ListOutcome::ServerNotFound, 0},
        {"Count negative", listText(QStringLiteral("d2"), QStringLiteral("-1"), two), QStringLiteral("d1"),
         ListOutcome::ServerNotFound, 0},
        {"two updates", listText(QStringLiteral("d2"), QStringLiteral("2"), two), QString(),
         ListOutcome::Offer, 2},
        {"Count above the entries", listText(QStringLiteral("d2"), QStringLiteral("3"), two),
         QStringLiteral("d1"), ListOutcome::Offer, 3},
    };
    for (const OutcomeCase& c : cases) {
        const ListCheck r = checkUpdateList(IniFile::fromText(c.list), c.stored);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        EXPECT_EQ(r.entries.size(), c.entries) << c.what;
    }
}

// C:0 is present to show that it is passed over: the one entry must be "Main program". The hash
// stands under a lower-case c:1 and is still found, as key names ignore case.
TEST(UpdaterList, ReadsEachUpdateUnderItsNumberFromOne)
{
    const QString text =
        QStringLiteral("[List]\nCount=1\n[UpdateDate]\ndate=d\n[UpdateExpireDate]\ndate=e\n"
                       "[UpdateMessage]\nMessage=Thanks\n"
                       "[UpdateNAME]\nC:0=Zero\nC:1=Main program\n[UpdateDESCRIPTION]\nC:1=Faster\n"
                       "[UpdateLOCATION]\nC:1=\\KorvelPG\n[UpdateADDRESS]\nC:1=http://h/k\n"
                       "[ProcessName]\nC:1=KorvelPG\n[UpdateSHA256]\nc:1=ABCD\n");
    const ListCheck r = checkUpdateList(IniFile::fromText(text), QString());
    // Stops here when the entry is missing, since the next line takes the first one.
    ASSERT_EQ(r.entries.size(), 1);
    const UpdateEntry& e = r.entries[0];
    EXPECT_EQ(e.name, QStringLiteral("Main program"));
    EXPECT_EQ(e.description, QStringLiteral("Faster"));
    EXPECT_EQ(e.location, QStringLiteral("\\KorvelPG"));
    EXPECT_EQ(e.address, QStringLiteral("http://h/k"));
    EXPECT_EQ(e.processName, QStringLiteral("KorvelPG"));
    EXPECT_EQ(e.sha256, QStringLiteral("ABCD"));
    EXPECT_EQ(r.date, QStringLiteral("d"));
    EXPECT_EQ(r.expireDate, QStringLiteral("e"));
    EXPECT_EQ(r.message, QStringLiteral("Thanks"));
}

// Builds a program folder beside an outside folder, with links that lead out, to an outside file
// and to a folder within. Locations are written with backslashes, as in the list, and must resolve
// below the program folder or be refused.
TEST(UpdaterTarget, StaysInsideTheProgramFolder)
{
    QTemporaryDir root;
    const QString home = root.filePath(QStringLiteral("prog"));
    const QString outside = root.filePath(QStringLiteral("outside"));
    QDir().mkpath(home + QStringLiteral("/sub"));
    QDir().mkpath(outside);
    writeFile(outside + QStringLiteral("/victim"), "x");
    QFile::link(outside, home + QStringLiteral("/out"));
    QFile::link(outside + QStringLiteral("/victim"), home + QStringLiteral("/victimlink"));
    QFile::link(home + QStringLiteral("/sub"), home + QStringLiteral("/insidelink"));
    // The temporary folder may itself be reached through a link, so the expected paths start from
    // the resolved one.
    const QString canon = QFileInfo(home).canonicalFilePath();

    // Accepted locations start with a single slash of either kind and may name folders that do not
    // exist yet. The inside link stays in the path as written. Refused are a missing leading
    // slash, any "..", even where \sub\..\KorvelPG would end up inside, a share, a drive letter, a
    // trailing slash, an existing folder, a way through an outside link and a target that is a
    // link itself.
    struct Case {
        const char* location;
        QString expected; // empty: refused
    } cases[] = {
        {"\\KorvelPG", canon + QStringLiteral("/KorvelPG")},
        {"\\sub\\lib.so", canon + QStringLiteral("/sub/lib.so")},
        {"\\new\\dir\\file", canon + QStringLiteral("/new/dir/file")},
        {"/plain/slash", canon + QStringLiteral("/plain/slash")},
        {"\\insidelink\\x", canon + QStringLiteral("/insidelink/x")},
        {"KorvelPG", {}},
        {"\\..\\outside\\victim", {}},
        {"\\sub\\..\\KorvelPG", {}},
        {"\\\\server\\share\\x", {}},
        {"\\C:\\Windows\\x", {}},
        {"\\", {}},
        {"\\sub\\", {}},
        {"\\sub", {}},
        {"\\out\\victim", {}},
        {"\\victimlink", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const UpdateTarget t = resolveUpdateTarget(home, QString::fromUtf8(c.location));
        EXPECT_EQ(t.ok, !c.expected.isEmpty()) << c.location << ": " << qPrintable(t.error);
        if (t.ok) {
            EXPECT_EQ(t.path, c.expected) << c.location;
            EXPECT_EQ(t.downloadPath, c.expected + kDownloadSuffix) << c.location;
        } else {
            // Each refusal has to carry a reason.
            EXPECT_FALSE(t.error.isEmpty()) << c.location;
        }
    }
}

// A process qualifies when its name, its user and its program path all match and it is not the
// caller itself. The name alone is not enough: another installation may run a program of the same
// name.
TEST(UpdaterProcesses, OnlyTheUsersOwnRunningFromThisInstallationAreStopped)
{
    const QString mine = QStringLiteral("/opt/pg/KorvelPG");
    const QString lower = QStringLiteral("/opt/pg/korvelpg");
    // 100 and 101 are the plain matches. 103 belongs to user 0, 104 has a longer name, 105 is the
    // process id passed as the caller's own, 106 runs from another folder, and 107 has no known
    // path, so it cannot be shown to belong here and is left running.
    const QList<ProcessInfo> ps = {
        {1, 100, QStringLiteral("KorvelPG"), {}, 1000, mine},
        {1, 101, QStringLiteral("KorvelPG"), {}, 1000, mine},
        {1, 102, QStringLiteral("korvelpg"), {}, 1000, lower},
        {1, 103, QStringLiteral("KorvelPG"), {}, 0, mine},
        {1, 104, QStringLiteral("KorvelPG.bak"), {}, 1000, mine + QStringLiteral(".bak")},
        {1, 105, QStringLiteral("KorvelPG"), {}, 1000, mine}, // the updater itself
        {1, 106, QStringLiteral("KorvelPG"), {}, 1000, QStringLiteral("/srv/other-pg/KorvelPG")},
        {1, 107, QStringLiteral("KorvelPG"), {}, 1000, QString()}, // exe not readable
        {0, 0, QString(), {}, 1000, QString()},
    };
    // Names are compared with case: korvelpg finds 102 alone and KORVELPG finds nothing. An empty
    // name must match nothing, although the last process in the list has an empty name.
    struct Case {
        const char* name;
        QList<qint64> expected;
    } cases[] = {
        {"KorvelPG", {100, 101}},
        {"korvelpg", {102}},
        {"KORVELPG", {}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(processesToStop(ps, QString::fromUtf8(c.name), 1000, 105, {mine, lower}), c.expected)
            << c.name;
}

TEST(UpdaterProcesses, StoppingAsksFirstThenForces)
{
    // A program that ends when asked, and one that ignores the request.
    QProcess polite, stubborn;
    polite.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    // The shell ignores the TERM signal and loops over short sleeps, so nothing but a forced stop
    // ends it.
    stubborn.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"), QStringLiteral("trap '' TERM; while :; do sleep 1; done")});
    ASSERT_TRUE(polite.waitForStarted(5000) && stubborn.waitForStarted(5000));
    // A signal arriving before the shell has set its trap would end it at once, and the forced
    // stop would go untested.
    QTest::qWait(200); // the trap is set
    ASSERT_TRUE(stopProcess(polite.processId(), 2000));
    ASSERT_TRUE(polite.waitForFinished(5000));
    // Qt reports a child ended by a signal as a crash, so this status shows that sleep did not run
    // out by itself.
    EXPECT_EQ(polite.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(QFile::exists(QStringLiteral("/proc/%1").arg(stubborn.processId())));
    // The shorter wait of 300 ms is enough, because the request is known to be ignored and the
    // time is bound to run out.
    ASSERT_TRUE(stopProcess(stubborn.processId(), 300));
    ASSERT_TRUE(stubborn.waitForFinished(5000));
}

// Today is passed in as 1 March 2031, so the results do not depend on the clock. A list is still
// good on its expiry day and refused the day after: 2031-03-01 gives an offer, 2031-02-28 does
// not.
TEST(UpdaterList, ExpiredAndOlderListsAreRefused)
{
    const QList<kvu::test::ListItem> one = {{QStringLiteral("One"), {}, QStringLiteral("\\one")}};
    const QDate today(2031, 3, 1);
    // An expired list counts as no server found, an older one as no updates. With no stored date
    // there is nothing to compare with, so even the list of December 2030 is offered.
    struct Case {
        const char* what;
        QString date, expires, stored;
        ListOutcome outcome;
    } cases[] = {
        {"newer, not expired", "2031-02-01", "2031-06-01", "2031-01-01", ListOutcome::Offer},
        {"expired", "2031-02-01", "2031-02-28", "2031-01-01", ListOutcome::ServerNotFound},
        {"expires today", "2031-02-01", "2031-03-01", "2031-01-01", ListOutcome::Offer},
        {"older than installed", "2030-12-01", "2031-06-01", "2031-01-01", ListOutcome::NoUpdates},
        {"first list ever", "2030-12-01", "2031-06-01", "", ListOutcome::Offer},
    };
    for (const Case& c : cases) {
        const ListCheck r = checkUpdateList(
            IniFile::fromText(kvu::test::listText(c.date, QStringLiteral("1"), one, {}, c.expires)), c.stored,
            today);
        EXPECT_EQ(r.outcome, c.outcome) << c.what;
        // The refusal text is empty exactly when there is an offer, so a caller can rely on having
        // a reason in the other cases.
        EXPECT_EQ(r.outcome == ListOutcome::Offer, r.refusal.isEmpty()) << c.what;
    }
    EXPECT_TRUE(QString::fromLatin1(InstallationSettings::kDefaultListUrl).startsWith("https://"));
}

// Looks up the test process itself, since its id, user and session can be asked from the system
// and compared.
TEST(UpdaterProcesses, ListingShowsThisProcessWithItsProgramName)
{
    const ProcessListing l = listProcesses();
    ASSERT_TRUE(l.ok);
    const auto it = std::find_if(l.processes.begin(), l.processes.end(),
                                 [](const ProcessInfo& p) { return p.processId == getpid(); });
    // Guards the lines below, which read through the iterator.
    ASSERT_NE(it, l.processes.end());
    // The expected name is the last part of the path behind /proc/self/exe. The kernel's short
    // process name holds at most 15 characters and would not match a longer program name.
    EXPECT_EQ(it->name, QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(u'/', -1));
    EXPECT_EQ(it->uid, getuid());
    EXPECT_EQ(it->sessionId, getsid(0));
    EXPECT_TRUE(it->user.contains(u'\\'));
    // A process folder that cannot be read must be reported as a failure; an empty listing would
    // look as if no program were running.
    EXPECT_FALSE(listProcesses(QStringLiteral("/nonexistent/proc")).ok);
}

// Two key pairs are made so that a well-formed key of another maker can be tried against a good
// signature.
TEST(UpdaterSignature, OnlyTheMakersKeyAndTheExactListVerify)
{
    const KeyPair maker = generateSigningKey();
    const KeyPair other = generateSigningKey();
    const QByteArray list = "[List]\nCount=1\n";
    const QByteArray sig = signDetached(list, maker.secretKeyHex);
    // Signature and key travel as hex text: 128 digits are 64 bytes, and the keys have 64 digits
    // for 32 bytes.
    ASSERT_EQ(sig.size(), 128);
    // A line end after the signature or the key is tolerated, as both may come from text files.
    // The key of 64 letters z has the right length, so it is the wrong digits that make it BadKey,
    // while an empty key is told apart as NoKey. A cut or empty signature counts as a bad one.
    struct Case {
        const char* what;
        QByteArray message, signature, key;
        SignatureCheck expected;
    } cases[] = {
        {"valid", list, sig, maker.publicKeyHex, SignatureCheck::Valid},
        {"valid with a line end", list, sig + "\n", maker.publicKeyHex + "\n", SignatureCheck::Valid},
        {"list changed", "[List]\nCount=2\n", sig, maker.publicKeyHex, SignatureCheck::BadSignature},
        {"other key", list, sig, other.publicKeyHex, SignatureCheck::BadSignature},
        {"no key", list, sig, "", SignatureCheck::NoKey},
        {"key not hex", list, sig, QByteArray(64, 'z'), SignatureCheck::BadKey},
        {"signature cut", list, sig.left(100), maker.publicKeyHex, SignatureCheck::BadSignature},
        {"signature empty", list, "", maker.publicKeyHex, SignatureCheck::BadSignature},
    };
    for (const Case& c : cases)
        EXPECT_EQ(verifyDetached(c.message, c.signature, c.key), c.expected) << c.what;
    // An unusable secret key gives an empty signature, which the table above shows is never
    // accepted.
    EXPECT_TRUE(signDetached(list, "not a key").isEmpty());
}

// Runs the tool and the updater's own functions on the same files, so a change of format on one
// side alone is noticed.
TEST(UpdaterSignTool, SignsWhatTheUpdaterVerifies)
{
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("k"));
    const QString list = dir.filePath(QStringLiteral("proupdate.txt"));
    writeFile(list, "[List]\nCount=0\n");
    int rc = -1;
    const QString out = test::runSignTool({QStringLiteral("keygen"), key}, &rc);
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(out.startsWith(QStringLiteral("UpdatePublicKey=")));
    const QByteArray pub = out.trimmed().section(u'=', 1).toLatin1();
    // Neither the group nor others may read the secret key file.
    EXPECT_EQ(QFile::permissions(key) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // The second run uses the same path and must fail. The signing below still has to match the
    // public key of the first run, which it could not if the file had been replaced.
    test::runSignTool({QStringLiteral("keygen"), key}, &rc);
    EXPECT_NE(rc, 0) << "an existing key is never overwritten";

    test::runSignTool({QStringLiteral("sign"), key, list}, &rc);
    ASSERT_EQ(rc, 0);
    // The tool puts the signature beside the list under the same name with .sig added, and the
    // updater's check reads it from there.
    EXPECT_EQ(verifyDetached(readFile(list), readFile(list + QStringLiteral(".sig")), pub),
              SignatureCheck::Valid);
    test::runSignTool({QStringLiteral("verify"), QString::fromLatin1(pub), list}, &rc);
    EXPECT_EQ(rc, 0);
    // The list changes but its signature stays. The exit code must be 1: runSignTool gives -1 when
    // the tool did not run to its end, which would prove nothing about the signature.
    writeFile(list, "[List]\nCount=5\n");
    test::runSignTool({QStringLiteral("verify"), QString::fromLatin1(pub), list}, &rc);
    EXPECT_EQ(rc, 1);

    // The tool prints the hash as the first field of its line, and it must equal what the updater
    // computes for the same file.
    const QString hash = test::runSignTool({QStringLiteral("hash"), list});
    EXPECT_EQ(hash.section(u' ', 0, 0), fileSha256(list));
    EXPECT_EQ(fileSha256(list).size(), 64);
}

// The steps build on each other: the target replaced in the first is the one made read-only in the
// second, and its download is removed for the third.
TEST(UpdaterReplacement, ReplacesInOneStepOrLeavesEverything)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("prog"));
    const QString data = target + kDownloadSuffix;

    // A program keeps its permissions and the download goes.
    writeFile(target, "old");
    // The execute bit is added by hand, since a file written by the helper has none and the check
    // below would have nothing to keep.
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner | QFile::ExeUser);
    writeFile(data, "new");
    ReplaceResult r = replaceWithDownload(data, target, false);
    EXPECT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_FALSE(QFileInfo::exists(data));
    EXPECT_TRUE(QFile::permissions(target) & QFile::ExeOwner);

    // A read-only target is left alone, and so is the download.
    writeFile(data, "newer");
    // Renaming a file over another needs write rights on the folder, not on the target, so the
    // read-only mode would not stop the replacement by itself; the replacer has to look at it.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadUser);
    r = replaceWithDownload(data, target, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(readFile(target), "new");
    EXPECT_EQ(readFile(data), "newer");

    // No download: nothing changes.
    QFile::remove(data);
    EXPECT_FALSE(replaceWithDownload(data, target, false).ok);

    // A new program gets permissions to be started.
    const QString fresh = dir.filePath(QStringLiteral("bin/tool"));
    writeFile(fresh + kDownloadSuffix, "#!/bin/sh\n");
    // There is no old file to copy permissions from, so the last argument asks for the execute
    // bit.
    r = replaceWithDownload(fresh + kDownloadSuffix, fresh, true);
    EXPECT_TRUE(r.ok) << qPrintable(r.error);
    EXPECT_TRUE(QFile::permissions(fresh) & QFile::ExeOwner);
}

TEST(UpdaterLog, IsReadableRichText)
{
    const QString rtf = UpdateLog::toRtf({QStringLiteral("UPDATED a {b} \\KorvelPG \u00e9")});
    EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("UPDATED a \\{b\\} \\\\KorvelPG \\u233?\\par")));
    // The closing brace ends the group opened at the start; without it the text is not complete
    // RTF. Trimming allows for a line end after it.
    EXPECT_TRUE(rtf.trimmed().endsWith(u'}'));
}

} // namespace
