// An update keeps the rent schedule unless a value it is written from changed; form numbers
// compare as numbers and the screen and the stored document take the same row.

#include "AdmissionFixture.h"

#include "documents/Documents.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::tenancy;
using namespace admtest;

namespace {

// The schedule's own values, and separately who the rows name.
QStringList scheduleRows(Db& db)
{
    QStringList out;
    for (const Row& r : db.query("SELECT RoomNo, Type, Rent, DueDate, SMSSent, Status FROM RepaymentSchedule "
                                 "ORDER BY DueDate, Type"))
        out << QStringList{r.text(u"RoomNo"),  r.text(u"Type"),    r.text(u"Rent"),
                           r.text(u"DueDate"), r.text(u"SMSSent"), r.text(u"Status")}
                   .join(u'|');
    return out;
}

QStringList scheduleOwners(Db& db)
{
    QStringList out;
    for (const Row& r : db.query("SELECT DISTINCT StudentName, Mobile, Email FROM RepaymentSchedule"))
        out << r.text(u"StudentName") + "|" + r.text(u"Mobile") + "|" + r.text(u"Email");
    return out;
}

TEST(AdmissionUpdate, TheScheduleIsRebuiltOnlyWhenAValueItIsWrittenFromChanged)
{
    const struct {
        const char* what;
        std::function<void(Admission&)> change;
        bool rebuilt;
    } cases[] = {
        {"e-mail", [](Admission& a) { a.set("EmailID", "ravi.k@example.org"); }, false},
        {"name", [](Admission& a) { a.set("StudentName", "RAVI KUMAR SINGH"); }, false},
        {"mobile", [](Admission& a) { a.set("Mobile", "9123456780"); }, false},
        {"address", [](Admission& a) { a.set("PerAddress", "4 Hill Road"); }, false},
        {"rent", [](Admission& a) { a.set("Rent", "9500"); }, true},
        {"deposit", [](Admission& a) { a.set("SecurityDeposit", "6000"); }, true},
        {"joining day", [](Admission& a) { a.joining = QDate(2026, 2, 12); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvtest::TestInstallation inst(QDate(2026, 2, 5));
        Db& db = inst.db();
        addBed(db, "101", " A");
        // Joined on 10 February; the rows of February and March have had their reminders.
        Admission a = admission("00012", "101 A");
        a.joining = QDate(2026, 2, 10);
        ASSERT_TRUE(saveAdmission(db, a, nullptr, QDate(2026, 2, 5)).ok());
        db.exec("UPDATE RepaymentSchedule SET SMSSent = '2' WHERE Type = 'Rent' AND DueDate <= '2026-03-01'");
        const QStringList before = scheduleRows(db);

        // Corrected in December.
        const auto loaded = loadAdmission(db, "00012");
        ASSERT_TRUE(loaded);
        Admission changed = loaded->record;
        c.change(changed);
        const SaveOutcome o = saveAdmission(db, changed, &*loaded, QDate(2026, 12, 5));
        ASSERT_TRUE(o.ok()) << o.message.toStdString();
        const QStringList after = scheduleRows(db);
        EXPECT_EQ(after.size(), 12);
        if (c.rebuilt) {
            EXPECT_NE(after, before);
        } else {
            EXPECT_EQ(after, before);
            EXPECT_EQ(scheduleOwners(db),
                      QStringList{o.saved.name() + "|" + o.saved.mobile() + "|" + o.saved.email()});
        }
    }
}

TEST(AdmissionUpdate, FormNumbersCompareAsNumbersAndTheFirstStoredRowIsTaken)
{
    kvtest::TestInstallation inst(QDate(2026, 12, 15));
    Db& db = inst.db();
    // A form number stored twice (an earlier version allowed it): the screen and the document
    // both take the first stored row.
    db.exec("INSERT INTO TenantDetails (FormNo, StudentName, RoomNo, Status) "
            "VALUES ('00101', 'OLD TENANT', '101 A', 'De-Activate')");
    db.exec("INSERT INTO TenantDetails (FormNo, StudentName, RoomNo, Status) "
            "VALUES ('00101', 'NEW TENANT', '101 B', 'Active')");
    db.exec("INSERT INTO TenantDetails (FormNo, StudentName, RoomNo, Status) "
            "VALUES ('01010', 'OTHER TENANT', '102 A', 'Active')");
    for (const QString typed : {"101", "0101", "00101", "000101", " 101 "}) {
        SCOPED_TRACE(typed.toStdString());
        const auto loaded = loadAdmission(db, typed);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->record.name(), "OLD TENANT");
        EXPECT_TRUE(activeFormNoInUse(db, typed));
        const documents::DocumentResult doc =
            documents::makeStoredDocument(inst.ctx, documents::DocumentKind::Application, typed);
        ASSERT_TRUE(doc.ok) << doc.error.toStdString();
        EXPECT_EQ(doc.path, inst.file("Documents/Applications/00101 OLD TENANT.pdf"));
    }
    EXPECT_EQ(loadAdmission(db, "1010")->record.name(), "OTHER TENANT");
    EXPECT_FALSE(loadAdmission(db, "10100"));
    // A new admission under the same number written another way is refused.
    addBed(db, "103", " A");
    EXPECT_EQ(saveAdmission(db, admission("000101", "103 A"), nullptr, inst.ctx.today()).kind,
              SaveOutcome::DuplicateFormNo);
}

} // namespace
