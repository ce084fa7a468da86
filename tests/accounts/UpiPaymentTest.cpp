/*
 * Checks how a rent request becomes a UPI payment link and a QR code, and how the UPI settings
 * reach it. A payee taken from the settings and the balance due on a bed give the link, whose
 * values are percent-encoded, and the link is then drawn as a QR picture. Amounts are passed in
 * paise and appear in the link as rupees with two decimals. One test reads the picture back with
 * the external zbarimg program, and the last one upgrades an older database layout.
 */
#include "AccountsFixture.h"

#include "accounts/UpiPayment.h"
#include "core/Schema.h"
#include "support/TestInstallation.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace kv;
using namespace kv::accounts;
using namespace acctest;

namespace {

// The text zbarimg reads from a picture, without its "QR-Code:" label.
QString decodeQr(const QString& png)
{
    // Needs zbarimg on the PATH. If it cannot start or finds no code, the output is empty and the
    // caller's comparison with the link fails.
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), png});
    p.waitForFinished(30000);
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The tool ends its output with a line break that is not part of the encoded text.
    while (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}

} // namespace

TEST(UpiLink, EveryValueIsPercentEncoded)
{
    // 912550 paise must come out as 9125.50.
    const QString link = upiLink("sunrisepg@okbank", "Sunrise PG & Hostel", 912550, "Rent 101 A Dec-2026");
    EXPECT_EQ(link,
              "upi://pay?pa=sunrisepg@okbank&pn=Sunrise%20PG%20%26%20Hostel&am=9125.50&cu=INR"
              "&tn=Rent%20101%20A%20Dec-2026");
    // Read back as a query: the five fields and nothing else, "&" kept inside the name.
    const QUrlQuery q(QUrl(link).query(QUrl::FullyEncoded));
    EXPECT_EQ(q.queryItemValue("pn", QUrl::FullyDecoded), "Sunrise PG & Hostel");
    EXPECT_EQ(q.queryItemValue("tn", QUrl::FullyDecoded), "Rent 101 A Dec-2026");
    // An unencoded "&" in the name would end the pn value early and add a sixth item.
    EXPECT_EQ(q.queryItems().size(), 5);
    EXPECT_EQ(upiLink("a.b@ok", "X=Y?#%+", 100, "n"),
              "upi://pay?pa=a.b@ok&pn=X%3DY%3F%23%25%2B&am=1.00&cu=INR&tn=n");
    EXPECT_EQ(paymentNote("101 A", QDate(2026, 12, 15)), "Rent 101 A Dec-2026");
}

TEST(UpiLink, TheUpiIdMustHaveANameAnAtAndAHandle)
{
    // The empty id passes because it stands for UPI being switched off, as the payee with an empty
    // id shows further down.
    for (const char* good : {"sunrisepg@okbank", "sunrise.pg-1_a@ybl", "9876543210@paytm", ""})
        EXPECT_FALSE(checkUpiId(good).has_value()) << good;
    // The message names what is wrong, not only the form it should have.
    const std::vector<std::pair<const char*, const char*>> bad = {
        {"sunrisepg", "it has no \"@\""},
        {"@okbank", "the name before \"@\" needs at least 2 characters"},
        {"a@bc", "the name before \"@\" needs at least 2 characters"},
        {"sunrisepg@", "the bank's handle after \"@\" needs 2 to 64 characters"},
        {"a@b@c", "more than one \"@\""},
        {"sunrise pg@okbank", "only letters, digits, \".\", \"-\" and \"_\""},
        {".sunrise@okbank", "starts with a letter or digit"},
        {"sunrisepg@ok.bank", "the bank's handle after \"@\" may hold only letters and digits"},
        {"sunrisepg@9bank", "a letter first"},
    };
    for (const auto& [id, reason] : bad) {
        const auto m = checkUpiId(id);
        // Stops here when an id is wrongly accepted, since the lines below dereference the
        // optional.
        ASSERT_TRUE(m.has_value()) << id;
        EXPECT_TRUE(m->contains("name@handle")) << id;
        EXPECT_TRUE(m->contains(reason)) << id << ": " << m->toStdString();
    }
}

TEST(UpiLink, TheQrCodeReadsBackAsTheLink)
{
    QTemporaryDir dir;
    const QString link = upiLink("sunrisepg@okbank", "Sunrise PG & Hostel", 1234500, "Rent 101 A Dec-2026");
    const QString png = dir.filePath("qr.png");
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(qrPng(link, 6));
    // Closing flushes the buffered bytes to disk before another process opens the picture.
    f.close();
    EXPECT_EQ(decodeQr(png), link);
    // A QR code holds at most 2953 bytes, so 8000 lower-case letters cannot fit and a null image
    // is returned.
    EXPECT_TRUE(qrImage(QString(8000, u'x')).isNull());
}

TEST(UpiLink, ARequestAsksForTheBalanceDueAndOnlyWhenUpiIsSet)
{
    kvtest::TestInstallation inst;
    addBed(inst.db(), "101", " A", "Ravi Kumar", "9876500001");
    Stay s;
    s.bed = "101 A";
    s.name = "Ravi Kumar";
    s.mobile = "9876500001";
    s.joining = QDate(2026, 12, 1);
    s.written = s.joining;
    admit(inst.db(), s);
    // With the 5000 advance receipted, 9300 rupees remain due, which is the 930000 paise expected
    // below.
    addReceipt(inst.db(), "101 A", "5000", 1, "Advance", "Yes", QDate(2026, 12, 1));

    Payee payee{"sunrisepg@okbank", "Sunrise PG"};
    const auto r = paymentRequestFor(inst.db(), payee, "101 A", inst.clock.today());
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->amount, 930000);
    EXPECT_EQ(r->tenant, "Ravi Kumar");
    EXPECT_EQ(r->link,
              "upi://pay?pa=sunrisepg@okbank&pn=Sunrise%20PG&am=9300.00&cu=INR&tn=Rent%20101%20A%20Dec-2026");

    // The same balance is still due here, so only the empty UPI id can suppress the request.
    EXPECT_FALSE(paymentRequestFor(inst.db(), Payee{"", "Sunrise PG"}, "101 A", inst.clock.today()));
    addReceipt(inst.db(), "101 A", "9300", 2);
    // The receipt of 9300 clears the balance exactly, and a request for nothing is not made.
    EXPECT_FALSE(paymentRequestFor(inst.db(), payee, "101 A", inst.clock.today()));

    // The payee name falls back to the business name.
    SettingsSnapshot settings;
    settings.businessName = "Sunrise PG";
    settings.upiId = "sunrisepg@okbank";
    EXPECT_EQ(payeeOf(settings).name, "Sunrise PG");
    // A payee name of its own takes precedence over the business name.
    settings.upiPayeeName = "Sunrise Hostels";
    EXPECT_EQ(payeeOf(settings).name, "Sunrise Hostels");
    EXPECT_FALSE(payeeOf(SettingsSnapshot{}).enabled());
}

TEST(UpiSettings, AnOlderDatabaseGainsTheNewColumnsAndTableOnOpen)
{
    kvtest::TestInstallation inst;
    // As an earlier version made it: no UPI columns, no statement lines.
    inst.db().exec("DROP TABLE StatementLines");
    inst.db().exec("DROP TABLE PGDetails");
    inst.db().exec("CREATE TABLE PGDetails (PGName TEXT COLLATE NOCASE, SMSSend TEXT COLLATE NOCASE)");
    inst.db().exec("INSERT INTO PGDetails (PGName, SMSSend) VALUES ('Old PG', 'No')");
    // The upgrade has to extend the existing PGDetails table and keep its row. The statements that
    // follow would throw if the UpiId column or the StatementLines table were still absent.
    upgradeSchema(inst.db());
    upgradeSchema(inst.db()); // a second open changes nothing
    inst.db().exec("UPDATE PGDetails SET UpiId = 'oldpg@okbank'");
    EXPECT_EQ(inst.db().first("SELECT PGName, UpiId FROM PGDetails").text(u"UpiId"), "oldpg@okbank");
    EXPECT_EQ(count(inst.db(), "SELECT count(*) AS n FROM StatementLines"), 0);
    // The context holds settings read earlier, so the direct UPDATE shows up only after a reload.
    inst.reloadSettings();
    EXPECT_EQ(inst.ctx.settings.upiId, "oldpg@okbank");
}
