/*
 * Checks how the business settings kept in PGDetails are saved, loaded and validated, against the
 * database of a test installation. The fixture builds a filled form, a test changes what it is
 * about and hands it to saveBusiness with the password key and a date, and the result is read back
 * by SQL or through loadBusiness. Direct INSERT, UPDATE and trigger statements create states that
 * a save would not leave, such as plain passwords, NULL columns or a failing write. The checks of
 * the gateway template and the logo file name work on plain strings and use no database.
 */
#include "setup/BusinessSettings.h"

#include "core/Db.h"
#include "core/SecretBox.h"
#include "core/SettingsSnapshot.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::setup;
using kvtest::TestInstallation;

namespace {

struct BusinessRules : ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so rows saved by one test are not seen
    // by the next. The first test depends on this: it expects Created, which needs an empty
    // PGDetails.
    TestInstallation inst;
    Db& db() { return inst.db(); }
    const QByteArray& key() { return inst.ctx.secrets.passwordKey; }

    // Begins with the default text of the business fields, so the form can be saved as it stands
    // and a test only overrides what it needs. The SMS and birthday ticks are left as BusinessForm
    // sets them; gateway values filled in here reach the row only when a test also sets smsYes.
    BusinessForm form(const QString& name = QStringLiteral("Sunrise PG"))
    {
        BusinessForm f;
        for (const BusinessField& field : businessFields())
            f.fields.insert(QLatin1String(field.name), field.defaultText);
        f.fields["TxtCompanyName"] = name;
        f.fields["TxtCodeIntial"] = "owner@gmail.com";
        f.fields["TxtEmailPass"] = "mail-secret";
        f.fields["TxtWebSMSUID"] = "gwuser";
        f.fields["TxtWebSMSPASS"] = "gw/pass";
        f.fields["TxtWebSMSSID"] = "SUNPG";
        f.webcode = exampleWebcode();
        return f;
    }
    // There is no ORDER BY, so the result is only certain while the table holds a single row. The
    // test with two rows uses settingsRow() or a WHERE clause instead.
    Row row() { return db().first("SELECT * FROM PGDetails"); }
    int rows() { return int(db().first("SELECT COUNT(*) AS n FROM PGDetails").integer(u"n")); }
};

} // namespace

TEST_F(BusinessRules, FirstSaveAddsTheRowThenLaterSavesChangeIt)
{
    BusinessForm f = form();
    f.fields["TxtBankName"] = "STATE BANK";
    f.birthday = true;
    ASSERT_EQ(saveBusiness(db(), key(), f, inst.ctx.today()), BusinessSaveResult::Created);
    Row r = row();
    EXPECT_EQ(r.text(u"PGName"), "Sunrise PG");
    EXPECT_EQ(r.text(u"EmailSent"), "No");
    // Creation leaves UpdateCheckon NULL and a later save puts the passed date there. The
    // failed-save test uses the same column to see that no update got through.
    EXPECT_TRUE(r.isNull(u"UpdateCheckon"));
    EXPECT_EQ(r.text(u"PGEmail"), "owner@gmail.com");
    EXPECT_EQ(r.text(u"PGUsername"), "owner@gmail.com");
    EXPECT_EQ(r.text(u"BirthdayReminder"), "Yes");
    EXPECT_EQ(r.text(u"SMSSend"), "No");
    EXPECT_TRUE(r.isNull(u"SMSUserID")); // SMS off: the gateway fields are not written
    EXPECT_EQ(r.text(u"PGSMTP"), "SMTP");
    EXPECT_EQ(r.text(u"PGsmtpport"), "25");
    EXPECT_EQ(r.text(u"PGPOP"), "POp");
    EXPECT_EQ(r.text(u"PGpopport"), "110");
    EXPECT_EQ(r.text(u"intimationdays"), "30");
    EXPECT_EQ(r.text(u"StartRRNo"), "0");
    EXPECT_EQ(r.text(u"BankName"), "STATE BANK");

    // Sets values that differ from those of a new row, so an update that rewrote them would show:
    // PGSMTP would be back at SMTP and EmailSent at No.
    db().exec("UPDATE PGDetails SET PGSMTP = 'smtp.x', Emailsenton = '2026-12-01', EmailSent = 'Ok'");
    f.fields["TxtCompanyName"] = "Sunrise PG Two";
    f.birthday = false;
    ASSERT_EQ(saveBusiness(db(), key(), f, inst.ctx.today()), BusinessSaveResult::Updated);
    EXPECT_EQ(rows(), 1);
    r = row();
    EXPECT_EQ(r.text(u"PGName"), "Sunrise PG Two");
    // The installation's today() gives this fixed day, not the real date, which is why a literal
    // can be compared.
    EXPECT_EQ(r.date(u"UpdateCheckon"), QDate(2026, 12, 15));
    EXPECT_EQ(r.text(u"BirthdayReminder"), "No");
    // Columns the screen does not own are carried through.
    EXPECT_EQ(r.text(u"PGSMTP"), "smtp.x");
    EXPECT_EQ(r.text(u"EmailSent"), "Ok");
    EXPECT_EQ(r.date(u"Emailsenton"), QDate(2026, 12, 1));
}

TEST_F(BusinessRules, EmptyNameStoresNothing)
{
    // The rest of the form is the same as in the accepted saves, so the empty name alone causes
    // the refusal.
    EXPECT_EQ(saveBusiness(db(), key(), form(""), inst.ctx.today()), BusinessSaveResult::NameMissing);
    EXPECT_EQ(rows(), 0);
}

// Receipts are numbered from the start number + 1 up to 2147483647: a start number at or
// above the cap would leave a series without a first number. The old 16-bit cap is no limit.
TEST_F(BusinessRules, StartNumbersAtOrAboveTheReceiptCapAreRefused)
{
    // 2147483646 is the last accepted start, since its first receipt is 2147483647. The two longer
    // numbers guard the parsing: 4294967296 cut to 32 bits would be 0 and look harmless, and
    // twenty nines do not even fit in 64 bits. An empty start number is allowed.
    const struct {
        const char* field;
        const char* typed;
        bool refused;
    } cases[] = {
        {"txtARNo", "32767", false},      {"TxtRRNo", "40000", false},
        {"txtARNo", "2147483646", false}, {"txtARNo", "2147483647", true},
        {"TxtRRNo", "4294967296", true},  {"TxtRRNo", "99999999999999999999", true},
        {"TxtRRNo", "", false},           {"TxtFormNo", "99999", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        BusinessForm f = form();
        f.fields[QLatin1String(c.field)] = QLatin1String(c.typed);
        const auto problem = checkStartNumbers(f);
        EXPECT_EQ(problem.has_value(), c.refused);
        // Only the refusal is compared, because an accepted case may create the row or update the
        // one left by an earlier case.
        EXPECT_EQ(saveBusiness(db(), key(), f, inst.ctx.today()) == BusinessSaveResult::StartNumberTooLarge,
                  c.refused);
        if (problem) {
            EXPECT_EQ(problem->field, QLatin1String(c.field));
            EXPECT_TRUE(problem->message.contains("below 2147483647"));
        }
    }
    // The accepted cases left a row behind. It has to go first, or the count could not show that a
    // refused save inserts nothing.
    db().exec("DELETE FROM PGDetails");
    BusinessForm f = form();
    f.fields["TxtRRNo"] = "2147483647";
    saveBusiness(db(), key(), f, inst.ctx.today());
    EXPECT_EQ(rows(), 0);
}

TEST_F(BusinessRules, SmsTicksDecideWhatIsWritten)
{
    db().exec("INSERT INTO PGDetails (PGName, SMSSend, SMSUserID, SMSPassword, SenderID, SMSCode) "
              "VALUES ('Old', 'Yes', 'olduser', 'oldpass', 'OLDID', 'old-code')");
    struct Case {
        const char* name;
        bool yes, no;
        const char* smsSend;
        const char* user;
        const char* code;
    };
    // Yes and No are separate ticks, so a form can have neither. No changes just the switch and
    // keeps user, code and password for a later switch-on; with neither, SMSSend stays at the
    // stored Yes as well.
    const Case cases[] = {
        {"yes writes the gateway fields", true, false, "Yes", "gwuser", "https://"},
        {"no keeps the stored gateway", false, true, "No", "olduser", "old-code"},
        {"neither keeps everything", false, false, "Yes", "olduser", "old-code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the row back before each case, since the first one overwrites the gateway columns.
        // The password returns to plain text, so the two keeping cases also show that a save
        // protects a stored plain value which the form did not supply.
        db().exec("UPDATE PGDetails SET SMSSend = 'Yes', SMSUserID = 'olduser', SMSPassword = "
                  "'oldpass', SenderID = 'OLDID', SMSCode = 'old-code'");
        BusinessForm f = form();
        f.smsYes = c.yes;
        f.smsNo = c.no;
        saveBusiness(db(), key(), f, inst.ctx.today());
        const Row r = row();
        EXPECT_EQ(r.text(u"SMSSend"), c.smsSend);
        EXPECT_EQ(r.text(u"SMSUserID"), c.user);
        EXPECT_TRUE(r.text(u"SMSCode").startsWith(c.code));
        // Whether written or kept, the gateway password is stored protected.
        EXPECT_TRUE(isProtectedSecret(r.text(u"SMSPassword")));
        EXPECT_EQ(revealSecret(r.text(u"SMSPassword"), key()), c.yes ? "gw/pass" : "oldpass");
    }
}

TEST_F(BusinessRules, PasswordsAreStoredProtectedAndPlainOnesStillRead)
{
    db().exec("INSERT INTO PGDetails (PGName, SMSSend, PGpassword, SMSPassword) "
              "VALUES ('Old', 'Yes', 'plainmail', 'plainsms')");
    const auto stored = loadBusiness(db(), key());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->fields.value("TxtEmailPass"), "plainmail");
    EXPECT_EQ(stored->fields.value("TxtWebSMSPASS"), "plainsms");

    // Feeds the loaded fields back, so the passwords make the whole trip: read plain, stored
    // protected, read again unchanged. Without smsYes the gateway password would come from the row
    // and not from the form.
    BusinessForm f = form();
    f.fields = stored->fields;
    f.fields["TxtCompanyName"] = "Old";
    f.smsYes = true;
    saveBusiness(db(), key(), f, inst.ctx.today());
    const Row r = row();
    for (const char* column : {"PGpassword", "SMSPassword"}) {
        SCOPED_TRACE(column);
        const QString text = r.text(QString::fromLatin1(column));
        EXPECT_TRUE(text.startsWith(kSecretPrefix));
        // Both passwords begin with "plain", so this one search finds either of them left readable
        // in its column.
        EXPECT_FALSE(text.contains("plain"));
    }
    const auto again = loadBusiness(db(), key());
    EXPECT_EQ(again->fields.value("TxtEmailPass"), "plainmail");
    EXPECT_EQ(again->fields.value("TxtWebSMSPASS"), "plainsms");
    // The header's snapshot opens them the same way.
    inst.reloadSettings();
    EXPECT_EQ(inst.ctx.settings.mailPassword, "plainmail");
    EXPECT_EQ(inst.ctx.settings.smsPassword, "plainsms");
}

TEST_F(BusinessRules, LoadingLeavesNullColumnsAndSwitchedOffSmsAtDefaults)
{
    // Without a row the result is empty, not a form filled with defaults, so a caller must test it
    // before use.
    EXPECT_FALSE(loadBusiness(db(), key()));
    db().exec(
        "INSERT INTO PGDetails (PGName, PGUsername, PGEmail, SMSSend, SMSUserID, SMSCode, "
        "intimationdays, reminder1) VALUES ('A', 'u@gmail.com', 'other@x', 'No', 'gw', 'code', NULL, '')");
    const auto s = loadBusiness(db(), key());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->fields.value("TxtCodeIntial"), "u@gmail.com"); // read from PGUsername
    // A NULL column gets no entry, which lets a caller keep its own default. Both the column name
    // and the field name are tried, so an entry under either one would be noticed.
    EXPECT_FALSE(s->fields.contains("intimationdays"));
    EXPECT_FALSE(s->fields.contains("TxtIntimationDays"));
    // The fallback "x" tells a missing entry from an empty one: a missing entry would give "x"
    // here.
    EXPECT_EQ(s->fields.value("TxtDueReminder1", "x"), ""); // an empty value is a value
    EXPECT_FALSE(s->fields.contains("TxtWebSMSUID"));
    EXPECT_EQ(s->webcode, exampleWebcode());
    EXPECT_FALSE(s->smsOn);
    EXPECT_TRUE(s->bankName.isEmpty());
}

TEST_F(BusinessRules, FailedSaveWritesNothing)
{
    saveBusiness(db(), key(), form(), inst.ctx.today());
    // The trigger acts on UPDATE only, so the first save above must come before it to provide a
    // row. RAISE(ABORT) makes the statement fail, and saveBusiness lets that out as a DbError.
    db().exec("CREATE TRIGGER stop BEFORE UPDATE ON PGDetails BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    EXPECT_THROW(saveBusiness(db(), key(), form("Changed"), inst.ctx.today()), DbError);
    EXPECT_EQ(row().text(u"PGName"), "Sunrise PG");
    EXPECT_TRUE(row().isNull(u"UpdateCheckon"));
}

TEST(WebcodeCheck, PlaceholdersInOrderAndExactCase)
{
    struct Case {
        QString code;
        QString message;
        QString selected;
    };
    const QString all = "u=(USERID)&p=(PASSWORD)&m=(USERMOBILE)&s=(SENDERID)&t=(MSG)";
    // The first missing placeholder is reported in the order user, password, mobile, sender,
    // message, and the one before it in that order is selected. In "(USERID)(PASSWORD)(MSG)" the
    // mobile is missing, so (PASSWORD) is selected although (MSG) stands later in the text. An
    // empty code gives no message and no selection.
    const Case cases[] = {
        {"", "", ""},
        {all, "", "(MSG)"},
        {"u=(userid)&p=(PASSWORD)", "No User ID mentioned, Please mentions (USERID) in the same format", ""},
        {"u=(USERID)", "No Password is mentioned, Please mentions (PASSWORD) in the same format", "(USERID)"},
        {"(USERID)(PASSWORD)(MSG)",
         "No User Mobile is mentioned, Please mentions (USERMOBILE) in the same format", "(PASSWORD)"},
        {"(USERID)(PASSWORD)(USERMOBILE)",
         "No Sender ID mentioned, Please mentions (SENDERID) in the same format", "(USERMOBILE)"},
        {"(USERID)(PASSWORD)(USERMOBILE)(SENDERID)(msg)",
         "No Message is mentioned, Please mentions (MSG) in the same format", "(SENDERID)"},
        {exampleWebcode(), "", "(MSG)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const WebcodeCheck check = checkWebcode(c.code);
        EXPECT_EQ(check.message, c.message);
        // A negative start means that nothing is selected. The null QString used for it compares
        // equal to the empty text in the table.
        EXPECT_EQ(check.selStart < 0 ? QString() : c.code.mid(check.selStart, check.selLength), c.selected);
    }
}

TEST(LogoName, LogoTakesTheChosenExtension)
{
    // The extension keeps its case and is taken from the file name alone, so the dot in the folder
    // a.b does not count. Without an extension no dot is added.
    EXPECT_EQ(logoFileName("/home/me/Pictures/shop.png"), "logo.png");
    EXPECT_EQ(logoFileName("/tmp/a.b/LOGO.JPG"), "logo.JPG");
    EXPECT_EQ(logoFileName("/tmp/noext"), "logo");
}

TEST_F(BusinessRules, EveryReaderTakesTheSameSettingsRow)
{
    // Two rows, the one first by name written last: setup edits the row the rest of the
    // program reads, not another one.
    db().exec("INSERT INTO PGDetails (PGName, intimationdays) VALUES ('Zeta PG', '30')");
    db().exec("INSERT INTO PGDetails (PGName, intimationdays) VALUES ('Alpha PG', '15')");
    EXPECT_EQ(settingsRow(db()).text(u"PGName"), "Alpha PG");
    EXPECT_EQ(SettingsSnapshot::load(db(), key()).businessName, "Alpha PG");
    const auto stored = loadBusiness(db(), key());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->fields.value("TxtCompanyName"), "Alpha PG");
    // The new name matches neither row, so the row to change cannot be found by the typed name; it
    // has to be the one settingsRow() picks.
    EXPECT_EQ(saveBusiness(db(), key(), form("Alpha PG Renamed"), QDate(2026, 12, 15)),
              BusinessSaveResult::Updated);
    EXPECT_EQ(
        db().first("SELECT intimationdays FROM PGDetails WHERE PGName = 'Zeta PG'").text(u"intimationdays"),
        "30");
    EXPECT_EQ(rows(), 2);
}
