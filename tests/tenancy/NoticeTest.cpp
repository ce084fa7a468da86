/*
 * Checks how a notice to leave is dated, judged and stored, first through the rule functions
 * against a test database, then through the screen an operator uses. Both fixtures start from the
 * same fixed day, and expected dates are offsets from it. The rule tests pass dates straight to
 * the check and compare the corrected day and the notes in order. The screen tests choose a bed,
 * pick dates, press Save, and then compare the prompts, the fields and the bed's row. Choosing the
 * bed comes first, because that fills the fields which the later picks change.
 */
#include "TenancyFixture.h"

#include "tenancy/FrmIntimation.h"
#include "tenancy/Notice.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kv;
using namespace kv::tenancy;
using namespace tenancytest;
using kv::board::BedState;

namespace {

// Handed to TestInstallation, so the screen proposes this day and not the computer's own. A change
// here also needs a change in the two texts that spell a date out: 15-Dec-2026 on the screen and
// 16-12-2026 in the confirmation.
const QDate kToday(2026, 12, 15);
// These texts are compared whole, so their spelling and dots must match what the program shows,
// character for character.
const QString kBack = "Heyyyyy Dear... Dont make me fool... this is not allowed";
const QString kToToday = "Intimation Date has been changed to Todays Date";
const QString kLate = "Oppppppssss you are intimating me very late buddy....";
// In the cases below it comes right after kLate, never alone; the order matters because the lists
// are compared as sequences.
const QString kDeduct = "Please note I may deduct some amount from your security deposite, how much that I "
                        "will let you know later...";
const QString kNoPeriod = "The notice period (Intimation Days) is not set in Business Setup, so this notice "
                          "was not checked for being late.";

// Negative offsets are days before today: day(-8) is 7 December 2026.
QDate day(int offset) { return kToday.addDays(offset); }

// The bed number is the room and the letter joined, and the letter carries its own leading space:
// "101" and " A" make "101 A". A query on RoomGraph has to keep that space.
struct NoticeRules : ::testing::Test {
    kvtest::TestInstallation inst{kToday};
    void SetUp() override
    {
        addTenant(inst.db(), "101", " A", "RAVI KUMAR", "9876543210", "ravi@example.com", day(-90));
    }
    // Another bed's notice: the latest recorded intimation.
    void recordNotice(const QDate& on)
    {
        addBed(inst.db(), "900", " A", "No", "OTHER", "9000000000", on, on.addDays(30));
    }
};

// With no notice recorded the answer is today -8, one day outside the window of seven days either
// side that a Save accepts. A day that passes the window is therefore never earlier than this
// stand-by value, and the first notice of all cannot be refused as back-dated.
TEST_F(NoticeRules, LatestRecordedIntimationIsTheGreatestOrEightDaysAgo)
{
    EXPECT_EQ(LoadLastIntimationdate(inst.db(), kToday), day(-8));
    recordNotice(day(-20));
    // The greatest day is neither the first nor the last one added, so picking a row by its
    // position would fail here.
    recordNotice(day(3));
    recordNotice(day(-1));
    EXPECT_EQ(LoadLastIntimationdate(inst.db(), kToday), day(3));
}

TEST_F(NoticeRules, NoticePeriodAndProposedLeavingDay)
{
    // Only a whole number counts as a period, with blanks around it ignored; "7.5" and "thirty"
    // give no value. Zero is a real period and proposes today itself, unlike an empty setting,
    // which falls back to the day passed as third argument.
    const struct {
        QString setting;
        std::optional<int> days;
        QDate proposed;
    } cases[] = {{"30", 30, day(30)},
                 {" 15 ", 15, day(15)},
                 {"0", 0, day(0)},
                 {"", std::nullopt, day(30)},
                 {"thirty", std::nullopt, day(30)},
                 {"7.5", std::nullopt, day(30)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        EXPECT_EQ(noticeDays(c.setting), c.days);
        EXPECT_EQ(proposedLeavingDay(kToday, c.setting, day(30)), c.proposed);
    }
}

// The steps run in a fixed order: window, back-dating, then lateness, each working on the day the
// one before it left. With the latest notice on day 3, a choice of day -9 first becomes today,
// then day 3, and gives both notes.
TEST_F(NoticeRules, DateRulesOfSave)
{
    const struct {
        const char* what;
        QDate latest; // another bed's notice; invalid: none
        QDate intimation, leaving;
        QString period;
        // When true, the day already stored for the bed is used as it is: neither the window nor
        // the latest notice moves it. Lateness is still counted from it, so day -20 to day 5 is 25
        // days and late, while day -20 to day 10 is 30 and in time.
        bool keepsRecordedDay;
        // A back-dated choice is replaced by the later of today and the latest recorded day:
        // latest -2 gives today, latest 3 gives day 3. That can turn a timely notice late, as
        // leaving on day 30 is then only 27 days away.
        QDate saved;
        QStringList notes;
    } cases[] = {
        {"today -8 becomes today", {}, day(-8), day(30), "30", false, day(0), {kToToday}},
        {"today -7 stays", {}, day(-7), day(23), "30", false, day(-7), {}},
        {"today +7 stays", {}, day(7), day(37), "30", false, day(7), {}},
        {"today +8 becomes today", {}, day(8), day(38), "30", false, day(0), {kToToday}},
        {"leaving at notice -1 is late", {}, day(0), day(29), "30", false, day(0), {kLate, kDeduct}},
        {"leaving at notice is in time", {}, day(0), day(30), "30", false, day(0), {}},
        {"earlier than the latest recorded", day(-2), day(-5), day(30), "30", false, day(0), {kBack}},
        {"on the latest recorded", day(-2), day(-2), day(30), "30", false, day(-2), {}},
        {"latest recorded in the future", day(3), day(0), day(40), "30", false, day(3), {kBack}},
        {"window then back-dating", day(3), day(-9), day(40), "30", false, day(3), {kToToday, kBack}},
        {"corrected day makes the notice late",
         day(3),
         day(0),
         day(30),
         "30",
         false,
         day(3),
         {kBack, kLate, kDeduct}},
        {"no notice period", {}, day(0), day(1), "", false, day(0), {kNoPeriod}},
        {"notice period not a number", {}, day(0), day(1), "abc", false, day(0), {kNoPeriod}},
        {"recorded day kept", day(3), day(-20), day(5), "30", true, day(-20), {kLate, kDeduct}},
        {"recorded day kept, in time", day(3), day(-20), day(10), "30", true, day(-20), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one database, so the notice of the case before has to go or it would
        // still count as the latest.
        inst.db().exec("DELETE FROM RoomGraph WHERE MasterRoomNo = '900'");
        if (c.latest.isValid())
            recordNotice(c.latest);
        const NoticeCheck check =
            checkNotice(inst.db(), kToday, {"101 A", c.intimation, c.leaving, c.keepsRecordedDay, c.period});
        EXPECT_EQ(check.intimation, c.saved);
        QStringList notes;
        for (const NoticeNote& n : check.notes)
            notes << n.text;
        EXPECT_EQ(notes, c.notes);
    }
}

TEST_F(NoticeRules, SaveWritesBothDatesAndReadsTheRowBack)
{
    // The bed is asked for in lower case and comes back as "101 A", so the lookup ignores case and
    // the result carries the stored spelling.
    const std::optional<SavedNotice> saved = saveNotice(inst.db(), "101 a", day(1), day(31));
    ASSERT_TRUE(saved.has_value());
    const Row r = bedRow(inst.db(), "101");
    EXPECT_EQ(r.date(u"IntimatedOn"), day(1));
    EXPECT_EQ(r.date(u"LeavingOn"), day(31));
    EXPECT_EQ(saved->bed.bed, "101 A");
    EXPECT_EQ(saved->bed.mobile, "9876543210");
    EXPECT_EQ(saved->bed.email, "ravi@example.com");
    EXPECT_EQ(saved->message,
              "We confirmed to have your intimation for room no 101 A Dt. 16-12-2026 Thank You.");
    // An empty or unknown bed number gives no result, which is how a caller learns that nothing
    // was saved.
    EXPECT_FALSE(saveNotice(inst.db(), "", day(0), day(30)).has_value());
    EXPECT_FALSE(saveNotice(inst.db(), "555 Z", day(0), day(30)).has_value());
}

// Members are destroyed in reverse order, so the screen goes before the navigator and the
// installation it was built on. Keep it declared last.
struct IntimationScreen : ::testing::Test {
    kvtest::TestInstallation inst{kToday};
    RecordingNavigator nav;
    std::unique_ptr<FrmIntimation> screen;

    void SetUp() override
    {
        writeBusiness(inst);
        inst.ctx.navigator = &nav;
        addTenant(inst.db(), "101", " A", "RAVI KUMAR", "9876543210", "ravi@example.com", day(-90));
        addTenant(inst.db(), "101", " B", "ASHA RAO", "9800000001", "asha@example.com", day(-60));
        addTenant(inst.db(), "20", " A", "JOHN", "9811111111", "john@example.com", day(-30));
        addBed(inst.db(), "101", " C"); // vacant
    }
    // Can be called again within a test: the new screen is built before the old one is released,
    // and it reads the settings as they are by then. The window is made active because hasFocus()
    // is true only inside an active window.
    FrmIntimation& open()
    {
        screen = std::make_unique<FrmIntimation>(inst.ctx);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        QApplication::processEvents();
        return *screen;
    }
    void save()
    {
        kvtest::click(screen->saveButton());
        QApplication::processEvents();
    }
};

TEST_F(IntimationScreen, OpensWithTheOccupiedBedsAndTheProposedLeavingDay)
{
    open();
    EXPECT_EQ(nav.last(), "Intimation Procedure");
    QStringList beds;
    for (int i = 0; i < screen->bedList()->count(); ++i)
        beds << screen->bedList()->itemText(i);
    // "101 C" is missing because it is vacant. "20 A" follows the beds of room 101, as text order
    // has it and number order would not.
    EXPECT_EQ(beds, QStringList({"101 A", "101 B", "20 A"}));
    EXPECT_EQ(screen->bedList()->currentIndex(), -1);
    EXPECT_EQ(screen->intimationDate()->date(), kToday);
    EXPECT_EQ(screen->leavingDate()->date(), day(30));
    EXPECT_EQ(screen->intimationDate()->text(), "15-Dec-2026");
    EXPECT_TRUE(screen->intimationDate()->isEnabled());

    // Only "10" moves the proposed day; an empty or unreadable setting proposes 30 days.
    for (const auto& [setting, leaving] :
         {std::pair{QString("10"), day(10)}, {QString(""), day(30)}, {QString("x"), day(30)}}) {
        writeBusiness(inst, setting);
        open();
        EXPECT_EQ(screen->leavingDate()->date(), leaving) << setting.toStdString();
    }
}

TEST_F(IntimationScreen, ChoosingABedShowsTheActiveAdmissionsDetails)
{
    // The bed's earlier tenant, settled, with a row that would sort last.
    addAdmission(inst.db(), "101 A", "RAVI KUMAR", "9876543210", "old.ravi@example.com", day(-900),
                 "De-Activate");
    open();
    chooseBed(screen->bedList(), "101 A");
    EXPECT_EQ(screen->occupantName()->text(), "RAVI KUMAR");
    EXPECT_EQ(screen->occupantMobile()->text(), "9876543210");
    // Name and mobile are the same in both admissions, so the e-mail alone proves that the active
    // one was read.
    EXPECT_EQ(screen->occupantEmail()->text(), "ravi@example.com");
    EXPECT_TRUE(screen->leavingDate()->hasFocus());
}

TEST_F(IntimationScreen, SaveRecordsTheNoticeAndTheBoardShowsTheBedWillBeVacant)
{
    open();
    chooseBed(screen->bedList(), "101 B");
    save();
    EXPECT_TRUE(inst.prompt.shown.empty()) << inst.prompt.texts().join('|').toStdString();
    const Row r = bedRow(inst.db(), "101", " B");
    EXPECT_EQ(r.date(u"IntimatedOn"), kToday);
    EXPECT_EQ(r.date(u"LeavingOn"), day(30));
    // A notice only announces the leaving: the bed stays occupied and the tenant active.
    EXPECT_EQ(r.text(u"Vacant"), "No");
    EXPECT_EQ(inst.db().first("SELECT Status FROM TenantDetails WHERE RoomNo = '101 B'").text(u"Status"),
              "Active");
    // Leaving on the horizon (30 days): yellow, and in the leaving ticker.
    EXPECT_EQ(boardState(inst.db(), kToday, "101 B"), BedState::WillBeVacant);
    EXPECT_EQ(kv::board::stateBackground(BedState::WillBeVacant), QColor(255, 255, 0));
    // The horizon is day 30 and includes that day, so a bed left on day 30 is already in the
    // ticker, while day 45 below is not yet shown as leaving.
    const QDate horizon = kv::board::vacancyHorizon(kToday, 30);
    EXPECT_TRUE(kv::board::loadBoardGrid(inst.db(), horizon)
                    .leavingTicker.contains("ASHA RAO [ Mobile No : 9800000001 | Room No : 101 B ] "));
    // The screen stays as it was.
    EXPECT_EQ(screen->bedList()->currentText(), "101 B");
    EXPECT_EQ(screen->leavingDate()->date(), day(30));

    // A leaving day after the horizon keeps the bed green.
    chooseBed(screen->bedList(), "20 A");
    pickDate(screen->leavingDate(), day(45));
    save();
    EXPECT_EQ(bedRow(inst.db(), "20").date(u"LeavingOn"), day(45));
    EXPECT_EQ(boardState(inst.db(), kToday, "20 A"), BedState::Occupied);
}

TEST_F(IntimationScreen, DatesAreCorrectedAndLateNoticesToldAtSave)
{
    open();
    const struct {
        const char* what;
        QDate intimation, leaving;
        QDate stored;
        QStringList shown;
        std::vector<PromptIcon> icons;
    } cases[] = {
        {"today -7", day(-7), day(40), day(-7), {}, {}},
        {"today +7", day(7), day(40), day(7), {}, {}},
        {"today +8", day(8), day(40), day(0), {kToToday}, {PromptIcon::Information}},
        {"today -8", day(-8), day(40), day(0), {kToToday}, {PromptIcon::Information}},
        {"leaving at notice -1",
         day(0),
         day(29),
         day(0),
         {kLate, kDeduct},
         {PromptIcon::Warning, PromptIcon::Information}},
        {"leaving at notice", day(0), day(30), day(0), {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case on a bed without a notice, so only its own dates count.
        inst.db().exec("UPDATE RoomGraph SET IntimatedOn = NULL, LeavingOn = NULL");
        chooseBed(screen->bedList(), "101 A");
        pickDate(screen->intimationDate(), c.intimation);
        pickDate(screen->leavingDate(), c.leaving);
        // Drops whatever the picks themselves brought up, so that only the messages of Save are
        // compared. The window rule acts at Save: day 8 is still in the field when the button is
        // pressed.
        inst.prompt.clear();
        save();
        EXPECT_EQ(inst.prompt.texts(), c.shown);
        std::vector<PromptIcon> icons;
        for (const PromptRequest& p : inst.prompt.shown)
            icons.push_back(p.icon);
        EXPECT_EQ(icons, c.icons);
        // The corrected day goes back into the field as well as into the row, so the operator sees
        // what was stored.
        EXPECT_EQ(screen->intimationDate()->date(), c.stored);
        EXPECT_EQ(bedRow(inst.db(), "101").date(u"IntimatedOn"), c.stored);
        EXPECT_EQ(bedRow(inst.db(), "101").date(u"LeavingOn"), c.leaving);
    }
}

TEST_F(IntimationScreen, ABackDatedChoiceIsRefusedOnceWhenMadeAndAtEverySave)
{
    // The bed is vacant, yet its notice counts: the latest day is taken over all beds, not just
    // the one chosen.
    addBed(inst.db(), "900", " A", "Yes", "", "", day(-2), day(20)); // the latest notice so far
    open();
    chooseBed(screen->bedList(), "101 A");
    pickDate(screen->intimationDate(), day(-5));
    EXPECT_EQ(inst.prompt.texts(), QStringList{kBack});
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Critical);
    EXPECT_EQ(screen->intimationDate()->date(), kToday);
    save();
    // The prompts were not cleared, so an unchanged list shows that Save added nothing: the field
    // already held today.
    EXPECT_EQ(inst.prompt.texts(), QStringList{kBack});
    EXPECT_EQ(bedRow(inst.db(), "101").date(u"IntimatedOn"), kToday);

    // After a Save the rule still holds: against the notice just saved.
    inst.prompt.clear();
    chooseBed(screen->bedList(), "101 B");
    // Day 40 leaves room for the correction further down. Counted from day 2 it is 38 days,
    // whereas day 30 would be 28 and bring the late notes too.
    pickDate(screen->leavingDate(), day(40));
    pickDate(screen->intimationDate(), day(-1));
    EXPECT_EQ(inst.prompt.texts(), QStringList{kBack});
    EXPECT_EQ(screen->intimationDate()->date(), kToday);

    // A notice recorded since the date was chosen is found at Save.
    inst.prompt.clear();
    inst.db().exec("UPDATE RoomGraph SET IntimatedOn = ? WHERE MasterRoomNo = '900'", {dateValue(day(2))});
    save();
    EXPECT_EQ(inst.prompt.texts(), QStringList{kBack});
    EXPECT_EQ(bedRow(inst.db(), "101", " B").date(u"IntimatedOn"), day(2));
    // A second Save of the same values finds nothing more to say.
    inst.prompt.clear();
    // The field now holds day 2, equal to the latest recorded day, and an equal day is accepted.
    save();
    EXPECT_TRUE(inst.prompt.shown.empty()) << inst.prompt.texts().join('|').toStdString();
}

TEST_F(IntimationScreen, ALatestDateInTheFutureIsToldOnceAndTaken)
{
    addBed(inst.db(), "900", " A", "Yes", "", "", day(3), day(33));
    open();
    chooseBed(screen->bedList(), "20 A");
    pickDate(screen->intimationDate(), day(1));
    EXPECT_EQ(inst.prompt.texts(), QStringList{kBack});
    // Today would itself be earlier than the latest notice, so the field moves on to day 3.
    EXPECT_EQ(screen->intimationDate()->date(), day(3));
    // Time passes under the box: nothing repeats it.
    for (int i = 0; i < 5; ++i)
        QTest::qWait(250);
    // qWait keeps the event loop running, so a check driven by a timer would have shown its prompt
    // again by now.
    EXPECT_EQ(inst.prompt.shown.size(), 1u);
    // Day 3 to day 33 is exactly the 30 days asked for, so no late note joins the one prompt.
    pickDate(screen->leavingDate(), day(33));
    save();
    EXPECT_EQ(inst.prompt.shown.size(), 1u);
    EXPECT_EQ(bedRow(inst.db(), "20").date(u"IntimatedOn"), day(3));
}

TEST_F(IntimationScreen, ATypedDateIsCheckedWhenItIsComplete)
{
    addBed(inst.db(), "900", " A", "Yes", "", "", day(-2), day(20));
    open();
    chooseBed(screen->bedList(), "101 A");
    QDateEdit* field = screen->intimationDate();
    field->setFocus();
    QApplication::processEvents();
    // The digits replace the day only, so 15 December becomes 10 December, which is before the
    // latest notice on day -2. The half-typed "1" would be back-dated as well, which is why the
    // check has to wait for Return.
    field->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(field, "10");
    // Nothing is said while the day is being typed.
    EXPECT_TRUE(inst.prompt.shown.empty());
    kvtest::pressKey(field, Qt::Key_Return);
    EXPECT_EQ(inst.prompt.texts(), QStringList{kBack});
    EXPECT_EQ(field->date(), kToday);
    EXPECT_TRUE(screen->saveButton()->hasFocus());
}

TEST_F(IntimationScreen, ANoticeSavedAgainKeepsItsDay)
{
    // Day -20 lies far outside the window, so this also shows that a recorded day is not pulled to
    // today. From there, leaving on day 8 is 28 days, two short.
    inst.db().exec(
        "UPDATE RoomGraph SET IntimatedOn = ?, LeavingOn = ? WHERE MasterRoomNo = '101' AND RoomNo = ' B'",
        {dateValue(day(-20)), dateValue(day(10))});
    open();
    chooseBed(screen->bedList(), "101 B");
    EXPECT_FALSE(screen->intimationDate()->isEnabled());
    EXPECT_EQ(screen->intimationDate()->date(), day(-20));
    EXPECT_EQ(screen->leavingDate()->date(), day(10));
    // Short of the notice period counted from the recorded day.
    pickDate(screen->leavingDate(), day(8));
    save();
    EXPECT_EQ(inst.prompt.texts(), QStringList({kLate, kDeduct}));
    EXPECT_EQ(bedRow(inst.db(), "101", " B").date(u"IntimatedOn"), day(-20));
    EXPECT_EQ(bedRow(inst.db(), "101", " B").date(u"LeavingOn"), day(8));

    // A bed without a notice opens the field again, for a notice given today.
    chooseBed(screen->bedList(), "20 A");
    EXPECT_TRUE(screen->intimationDate()->isEnabled());
    EXPECT_EQ(screen->intimationDate()->date(), kToday);
    EXPECT_EQ(screen->leavingDate()->date(), day(30));
}

TEST_F(IntimationScreen, SaveWithoutABedStoresNothing)
{
    open();
    save();
    EXPECT_EQ(inst.prompt.texts(), QStringList{"Please choose the Room No first. Nothing was saved."});
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Warning);
    // The fixture records no notice, so a count of zero over the whole table proves that no bed
    // was touched.
    EXPECT_EQ(
        inst.db().first("SELECT count(*) AS n FROM RoomGraph WHERE IntimatedOn IS NOT NULL").integer(u"n"),
        0);
    EXPECT_TRUE(screen->bedList()->hasFocus());
}

// Without a period lateness cannot be judged. Leaving after three days is stored, and the operator
// is told that the check was left out.
TEST_F(IntimationScreen, AMissingNoticePeriodIsToldAndTheSaveGoesOn)
{
    writeBusiness(inst, "");
    open();
    chooseBed(screen->bedList(), "101 A");
    pickDate(screen->leavingDate(), day(3));
    save();
    EXPECT_EQ(inst.prompt.texts(), QStringList{kNoPeriod});
    EXPECT_EQ(bedRow(inst.db(), "101").date(u"LeavingOn"), day(3));
}

TEST_F(IntimationScreen, HomeShowsTheBoard)
{
    open();
    kvtest::click(screen->homeButton());
    EXPECT_EQ(nav.homeShown, 1);
}

} // namespace
