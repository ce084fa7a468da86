/*
 * Checks taking a pre-booking for a bed, from the operator's keystrokes to the bed's row and the
 * colour state on the board. The fixture sets up vacant beds and one occupied bed that is due to
 * fall vacant. The tests fill the fields, save by Enter or by the button, and compare prompts,
 * focus and stored columns. A successful save resets the screen, so several bookings can follow
 * each other on one screen. The last test needs no screen and checks how a bed number splits into
 * its two key parts.
 */
#include "TenancyFixture.h"

#include "tenancy/BedRows.h"
#include "tenancy/FrmPreBook.h"
#include "tenancy/PreBooking.h"
#include "ui/LimitBox.h"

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

const QDate kToday(2026, 12, 15);

// The screen is declared last so that it is destroyed first, while the navigator and the
// installation still exist.
struct PreBookScreen : ::testing::Test {
    kvtest::TestInstallation inst{kToday};
    RecordingNavigator nav;
    std::unique_ptr<FrmPreBook> screen;

    void SetUp() override
    {
        writeBusiness(inst);
        inst.ctx.navigator = &nav;
        addBed(inst.db(), "101", " A");
        addBed(inst.db(), "101", " B");
        addTenant(inst.db(), "102", " A", "ASHA RAO", "9800000001", "asha@example.com", QDate(2026, 4, 1));
        // 10 January 2027 is 26 days after today, inside the 30 days the board looks ahead, so
        // this bed counts as soon to be vacant.
        inst.db().exec("UPDATE RoomGraph SET LeavingOn = ? WHERE MasterRoomNo = '102'",
                       {dateValue(QDate(2027, 1, 10))});
        // Added last but expected first in the list, which shows that the list is sorted and not
        // in the order of the rows.
        addBed(inst.db(), "10", " A");
    }
    FrmPreBook& open()
    {
        screen = std::make_unique<FrmPreBook>(inst.ctx);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        QApplication::processEvents();
        return *screen;
    }
    // Return moves the operator on to the next field, and in the amount field it saves. Events are
    // processed so that the effect is complete before the next step.
    void enter(QWidget* w)
    {
        kvtest::pressKey(w, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Fills the screen as the operator does and presses Enter in the last field.
    void preBook(const QString& bed, const QDate& joining, const QString& name, const QString& mobile,
                 const QString& amount)
    {
        // The bed comes first because choosing it moves the focus to the joining date, where the
        // walk with Enter begins.
        chooseBed(screen->bedList(), bed);
        pickDate(screen->joiningDate(), joining);
        enter(screen->joiningDate());
        kvtest::typeInto(screen->name(), name);
        enter(screen->name());
        kvtest::typeInto(screen->mobile(), mobile);
        enter(screen->mobile());
        kvtest::typeInto(screen->amount(), amount);
        enter(screen->amount());
    }
};

TEST_F(PreBookScreen, OpensWithEveryBedAndTodayAsJoiningDay)
{
    open();
    EXPECT_EQ(nav.last(), "Pre-Book Procedure");
    EXPECT_EQ(screen->windowTitle(), "Pre-Book Procedure");
    QStringList beds;
    for (int i = 0; i < screen->bedList()->count(); ++i)
        beds << screen->bedList()->itemText(i);
    // Occupied beds are listed too; the list is sorted as text.
    EXPECT_EQ(beds, QStringList({"10 A", "101 A", "101 B", "102 A"}));
    EXPECT_EQ(screen->bedList()->currentIndex(), -1);
    EXPECT_EQ(screen->joiningDate()->date(), kToday);
    EXPECT_EQ(screen->joiningDate()->text(), "15-Dec-2026");
    EXPECT_EQ(screen->name()->maxLength(), 250);
    EXPECT_EQ(screen->mobile()->maxLength(), 10);
    EXPECT_EQ(screen->saveButton()->text(), "  &Save");
    EXPECT_EQ(screen->homeButton()->text(), " &Home");
}

TEST_F(PreBookScreen, FieldsTakeOnlyTheirCharacters)
{
    open();
    // Unwanted characters are dropped one by one and the rest is kept. The name loses its digit
    // and its point and turns to capitals; the mobile stops at ten digits; the amount loses the
    // comma and the second point, so "1,250.5.0" ends as 1250.50.
    const struct {
        LimitBox* box;
        QString typed, kept;
    } cases[] = {
        {screen->name(), "Ravi2 d'souza-pinto.", "RAVI D'SOUZA-PINTO"},
        {screen->mobile(), "98a765-43210999", "9876543210"},
        {screen->amount(), "1,250.5.0", "1250.50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        kvtest::typeInto(c.box, c.typed);
        EXPECT_EQ(c.box->text(), c.kept);
    }
}

TEST_F(PreBookScreen, ChoosingABedShowsItsOccupant)
{
    // An earlier tenant of the bed, settled, whose row comes last.
    addAdmission(inst.db(), "102 A", "OLD TENANT", "9800000009", "old@example.com", QDate(2025, 2, 3),
                 "De-Activate");
    addAdmission(inst.db(), "101 B", "GONE BEFORE", "9800000008", "gone@example.com", QDate(2025, 6, 9),
                 "De-Activate");
    open();
    // The occupant comes from the active admission, so the settled one of "102 A" must not show
    // although its row is later. Without an active admission only the joining day can be filled,
    // and "101 A", which never had a tenant, shows bare captions. A filled caption has one more
    // space than a bare one.
    const struct {
        QString bed, name, mobile, leaving, joined;
    } cases[] = {
        {"102 A", "Name:  ASHA RAO", "Mobile:  9800000001", "Leaving on: 10-01-2027",
         "Joined On :  01-04-2026"},
        {"101 A", "Name: ", "Mobile: ", "Leaving on: ", "Joined On : "},
        // A vacant bed shows the joining day of its last occupant.
        {"101 B", "Name: ", "Mobile: ", "Leaving on: ", "Joined On :  09-06-2025"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bed.toStdString());
        chooseBed(screen->bedList(), c.bed);
        EXPECT_EQ(screen->occupantName()->text(), c.name);
        EXPECT_EQ(screen->occupantMobile()->text(), c.mobile);
        EXPECT_EQ(screen->leavingOn()->text(), c.leaving);
        EXPECT_EQ(screen->joinedOn()->text(), c.joined);
        // Holds for vacant beds too: the focus moves on whether or not there is an occupant to
        // show.
        EXPECT_TRUE(screen->joiningDate()->hasFocus());
    }
}

TEST_F(PreBookScreen, EnterWalksTheFieldsAndSavesThePreBooking)
{
    open();
    preBook("101 B", QDate(2027, 1, 5), "ravi kumar", "9876543210", "2500.5");
    EXPECT_EQ(inst.prompt.texts(), QStringList{"Updated...."});
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::None);
    const Row r = bedRow(inst.db(), "101", " B");
    EXPECT_EQ(r.text(u"PreBooked"), "Yes");
    // Typed in small letters and stored in capitals, because the name field converts while typing.
    EXPECT_EQ(r.text(u"PreName"), "RAVI KUMAR");
    EXPECT_EQ(r.text(u"PReMobile"), "9876543210");
    // The amount is stored as typed, without being filled up to two decimals.
    EXPECT_EQ(r.text(u"Amount"), "2500.5");
    EXPECT_EQ(r.date(u"WillJoin"), QDate(2027, 1, 5));
    // A pre-booking does not occupy the bed; Vacant keeps its value, and the board needs it to
    // tell a pre-booked bed from an occupied one.
    EXPECT_EQ(r.text(u"Vacant"), "Yes");
    // Nothing else of the bed changes.
    EXPECT_TRUE(bedRow(inst.db(), "101", " A").isNull(u"PreBooked"));
    // Opened afresh.
    EXPECT_EQ(screen->bedList()->currentIndex(), -1);
    // Still four: the list is filled anew after the save, not added to.
    EXPECT_EQ(screen->bedList()->count(), 4);
    EXPECT_TRUE(screen->name()->text().isEmpty());
    EXPECT_TRUE(screen->mobile()->text().isEmpty());
    EXPECT_TRUE(screen->amount()->text().isEmpty());
    EXPECT_EQ(screen->joiningDate()->date(), kToday);
    EXPECT_EQ(screen->occupantName()->text(), "Name: ");
    // The board shows the vacant bed as pre-booked (magenta).
    EXPECT_EQ(boardState(inst.db(), kToday, "101 B"), BedState::PreBooked);
    EXPECT_EQ(kv::board::stateBackground(BedState::PreBooked), QColor(255, 0, 255));
}

TEST_F(PreBookScreen, AnOccupiedBedIsPreBookedForWhenItFallsVacant)
{
    open();
    // Joining is set for the day after the present tenant leaves.
    preBook("102 A", QDate(2027, 1, 11), "MEERA", "9811111111", "1000");
    EXPECT_EQ(bedRow(inst.db(), "102").text(u"PreName"), "MEERA");
    // Still occupied, leaving within the horizon: the board keeps it yellow, not magenta.
    EXPECT_EQ(boardState(inst.db(), kToday, "102 A"), BedState::WillBeVacant);
}

TEST_F(PreBookScreen, SaveStoresNothingWithoutItsFields)
{
    open();
    // Each case lacks just one thing, so the message and the focused field show which check
    // stopped the save. A name of blanks counts as empty, and an amount of "0" or a lone point is
    // not more than 0.
    const struct {
        const char* what;
        QString bed, name, mobile, amount;
        QString message;
        const char* focus;
    } cases[] = {
        {"no bed", "", "RAVI", "9876543210", "100",
         "Please choose the Room No to pre-book. Nothing was saved.", "CmballotedRoom"},
        {"no name", "101 A", "", "9876543210", "100", "Please enter the Name. Nothing was saved.",
         "TxtPreName"},
        {"blank name", "101 A", "  ", "9876543210", "100", "Please enter the Name. Nothing was saved.",
         "TxtPreName"},
        {"no mobile", "101 A", "RAVI", "", "100", "Please enter the Mobile. Nothing was saved.",
         "TxtPreMobile"},
        {"no amount", "101 A", "RAVI", "9876543210", "",
         "Please enter the Amount Paid, more than 0. Nothing was saved.", "TxtAmountPaid"},
        {"zero", "101 A", "RAVI", "9876543210", "0",
         "Please enter the Amount Paid, more than 0. Nothing was saved.", "TxtAmountPaid"},
        {"a point", "101 A", "RAVI", "9876543210", ".",
         "Please enter the Amount Paid, more than 0. Nothing was saved.", "TxtAmountPaid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the case before left in the fields, which would otherwise fill the gap this
        // case is about.
        screen->reload();
        inst.prompt.clear();
        if (!c.bed.isEmpty())
            chooseBed(screen->bedList(), c.bed);
        kvtest::typeInto(screen->name(), c.name);
        kvtest::typeInto(screen->mobile(), c.mobile);
        kvtest::typeInto(screen->amount(), c.amount);
        kvtest::click(screen->saveButton());
        QApplication::processEvents();
        EXPECT_EQ(inst.prompt.texts(), QStringList{c.message});
        // focusWidget() is null when nothing has the focus; the empty name then fails the
        // comparison instead of crashing the test.
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                  c.focus);
        EXPECT_EQ(
            inst.db().first("SELECT count(*) AS n FROM RoomGraph WHERE PreBooked IS NOT NULL").integer(u"n"),
            0);
    }
    // Half a rupee is an amount.
    screen->reload();
    inst.prompt.clear();
    // Five digits are enough for the mobile: ten is the most the field takes, not a required
    // length. Today is accepted as joining day.
    preBook("101 A", kToday, "RAVI", "98765", "0.5");
    EXPECT_EQ(inst.prompt.texts(), QStringList{"Updated...."});
    EXPECT_EQ(bedRow(inst.db(), "101").text(u"Amount"), "0.5");
    EXPECT_EQ(bedRow(inst.db(), "101").text(u"PReMobile"), "98765");
}

TEST_F(PreBookScreen, ASecondPreBookingReplacesTheFirst)
{
    open();
    preBook("101 A", QDate(2027, 1, 5), "RAVI", "9876543210", "500");
    // No reload is needed in between, as the first save has already emptied the screen. The bed
    // has one set of pre-booking columns, so the later booking overwrites the earlier without
    // asking.
    preBook("101 A", QDate(2027, 2, 1), "SITA DEVI", "9123456789", "750");
    EXPECT_EQ(inst.prompt.texts(), QStringList({"Updated....", "Updated...."}));
    const Row r = bedRow(inst.db(), "101");
    EXPECT_EQ(r.text(u"PreName"), "SITA DEVI");
    EXPECT_EQ(r.text(u"PReMobile"), "9123456789");
    EXPECT_EQ(r.text(u"Amount"), "750");
    EXPECT_EQ(r.date(u"WillJoin"), QDate(2027, 2, 1));
    // A bed whose earlier pre-booking was taken up is pre-booked again.
    inst.db().exec("UPDATE RoomGraph SET PreBooked = 'No', PreName = ' ', PReMobile = ' ', WillJoin = NULL, "
                   "Amount = '0' WHERE MasterRoomNo = '101' AND RoomNo = ' B'");
    // PreBooked is 'No' here, where a bed never booked has NULL; both must accept a new booking.
    preBook("101 B", QDate(2027, 3, 1), "JOHN", "9000000000", "100");
    EXPECT_EQ(bedRow(inst.db(), "101", " B").text(u"PreBooked"), "Yes");
    EXPECT_EQ(boardState(inst.db(), kToday, "101 B"), BedState::PreBooked);
}

TEST_F(PreBookScreen, ABedNoLongerThereIsNotReportedAsSaved)
{
    open();
    chooseBed(screen->bedList(), "101 A");
    // The row goes after the bed was chosen, so the screen still offers it and only the save can
    // find out. An update that matches no row is no database error, so success has to be judged by
    // whether the bed was found.
    inst.db().exec("DELETE FROM RoomGraph WHERE MasterRoomNo = '101' AND RoomNo = ' A'");
    kvtest::typeInto(screen->name(), "RAVI");
    kvtest::typeInto(screen->mobile(), "9876543210");
    kvtest::typeInto(screen->amount(), "100");
    kvtest::click(screen->saveButton());
    EXPECT_EQ(inst.prompt.texts(), QStringList{"Room No 101 A is no longer there. Nothing was saved."});
    EXPECT_EQ(inst.prompt.last().icon, PromptIcon::Critical);
}

TEST_F(PreBookScreen, HomeShowsTheBoard)
{
    open();
    kvtest::click(screen->homeButton());
    EXPECT_EQ(nav.homeShown, 1);
}

TEST(PreBookRules, BedNumbersSplitIntoRoomAndLetter)
{
    // The letter keeps the space before it, as RoomGraph stores it, and the room loses blanks in
    // front: " 7B/2 C" gives "7B/2" and " C". A letter without a room gives two empty parts, so it
    // cannot pass for a bed.
    const struct {
        QString full, room, letter;
    } cases[] = {
        {"101 A", "101", " A"}, {" 7B/2 C", "7B/2", " C"}, {"1 Y", "1", " Y"}, {" A", "", ""}, {"", "", ""}};
    for (const auto& c : cases) {
        const BedKey k = bedKeyOf(c.full);
        EXPECT_EQ(k.room, c.room) << c.full.toStdString();
        EXPECT_EQ(k.letter, c.letter) << c.full.toStdString();
    }
}

} // namespace
