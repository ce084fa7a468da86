/*
 * Checks the room rules and the storing of rooms. The rule tests call free functions for bed
 * letters, blank room numbers, rent proposals and picture paths, with no database. The store tests
 * each get their own installation, save rooms through the store and then read the tables directly,
 * so a save is judged by its rows and not only by its result. RoomBasics and RoomGraph both hold
 * one row per bed; saving an existing room again rewrites the first and leaves the second alone.
 */
#include "setup/RoomStore.h"

#include "core/Db.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::setup;
using kvtest::TestInstallation;

// The letter carries its leading blank, so room number and letter join directly into the full bed
// name: "101" + " A" gives "101 A".
TEST(RoomRules, BedLettersRunFromAToY)
{
    EXPECT_EQ(bedLetter(1), " A");
    EXPECT_EQ(bedLetter(2), " B");
    EXPECT_EQ(bedLetter(25), " Y");
}

TEST(RoomRules, BlankRoomNumbers)
{
    // Blank means nothing but blanks and zeros: " 0 " counts, while one other character, as in
    // "10" or "(0)", makes it a real number.
    const std::pair<QString, bool> cases[] = {{"", true},     {"   ", true},  {"0", true},   {"000", true},
                                              {" 0 ", true},  {"101", false}, {"A0", false}, {"0A", false},
                                              {"(0)", false}, {"10", false}};
    for (const auto& [typed, blank] : cases)
        EXPECT_EQ(isBlankRoomNumber(typed), blank) << typed.toStdString();
}

TEST(RoomRules, RentProposalIsAdvanceShareInPlainDecimals)
{
    struct Case {
        QString advance, persons, rent;
    };
    // Quotients carry 15 significant digits: 6000 / 7 has 3 before the point and 12 after, 10000 /
    // 3 has 4 and 11. An empty advance counts as 0, but empty or zero persons give no proposal, as
    // there is nothing to divide by.
    const Case cases[] = {
        {"6000", "2", "3000"},
        {"6000", "7", "857.142857142857"},
        {"10000", "3", "3333.33333333333"},
        {"99999999", "1", "99999999"},
        {"", "2", "0"},
        {"6000", "", ""},
        {"6000", "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.advance + "/" + c.persons).toStdString());
        EXPECT_EQ(proposedRent(c.advance, c.persons), c.rent);
    }
}

TEST(RoomRules, PictureReferenceNamesTheRoom)
{
    // Only the extension of the chosen file survives, in its own case; the name comes from the
    // trimmed room number.
    EXPECT_EQ(pictureReference("101", "/pics/room one.jpg"), "\\RoomImage\\101.jpg");
    EXPECT_EQ(pictureReference(" 12B ", "/pics/x.PNG"), "\\RoomImage\\12B.PNG");
    // A slash or bar in a room number never leads out of the picture folder.
    EXPECT_EQ(pictureReference("A/1|2", "/p/x.gif"), "\\RoomImage\\A_1_2.gif");
    // The stored reference keeps backslashes; they become slashes when it is joined to the
    // installation's folder.
    EXPECT_EQ(picturePath("/pg", "\\RoomImage\\101.jpg"), "/pg/RoomImage/101.jpg");
}

namespace {

struct RoomStoreTest : ::testing::Test {
    // Must stay declared before the store, which is built from this installation's database.
    TestInstallation inst;
    RoomStore store{inst.db()};

    RoomDetails room(const QString& no)
    {
        RoomDetails d;
        d.roomNo = no;
        d.roomType = "2 Sharing";
        d.rent = "4500";
        d.advance = "9000";
        d.facilities = "AC, TV";
        d.notes = "corner room";
        d.imageRef = "\\RoomImage\\" + no + ".jpg";
        d.ladies = true;
        return d;
    }
    Rows rows(const char* table, const QString& no)
    {
        // A table name can't be a bound parameter, so it is joined into the SQL, while the room
        // number is bound. Sorting by RoomNo puts the beds in letter order, which the tests rely
        // on when they index the rows.
        return inst.db().query(
            std::string("SELECT * FROM ") + table + " WHERE MasterRoomNo = ? ORDER BY RoomNo", {no});
    }
};

} // namespace

TEST_F(RoomStoreTest, NewRoomCreatesItsBasicsAndVacantBeds)
{
    ASSERT_EQ(store.save(room("101"), "3", false), RoomSaveResult::Saved);
    const Rows basics = rows("RoomBasics", "101");
    const Rows beds = rows("RoomGraph", "101");
    ASSERT_EQ(basics.size(), 3u);
    ASSERT_EQ(beds.size(), 3u);
    const char* letters[] = {" A", " B", " C"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(basics[i].text(u"RoomNo"), letters[i]);
        EXPECT_EQ(basics[i].text(u"RoomType"), "2 Sharing");
        EXPECT_EQ(basics[i].text(u"ImageNo"), "\\RoomImage\\101.jpg");
        EXPECT_EQ(basics[i].text(u"ReservedforLadies"), "Yes");
        EXPECT_EQ(basics[i].text(u"Negotiable"), "No");
        EXPECT_EQ(basics[i].text(u"Facilities"), "AC, TV");
        EXPECT_EQ(beds[i].text(u"RoomNo"), letters[i]);
        EXPECT_EQ(beds[i].text(u"MasterRoomNo") + beds[i].text(u"RoomNo"), QString("101") + letters[i]);
        EXPECT_EQ(beds[i].text(u"Vacant"), "Yes");
        EXPECT_EQ(beds[i].text(u"Status"), "Active");
        // The one ladies flag is stored twice, as ReservedforLadies in the basics and as
        // Reservedfor on the bed.
        EXPECT_EQ(beds[i].text(u"Reservedfor"), "Yes");
        EXPECT_EQ(beds[i].text(u"Rent"), "4500");
        EXPECT_EQ(beds[i].text(u"Advance"), "9000");
    }
    const auto found = store.find("101");
    ASSERT_TRUE(found);
    ASSERT_EQ(found->beds.size(), 3u);
    EXPECT_EQ(found->beds[2].fullBedNo, "101 C");
    EXPECT_EQ(found->details.notes, "corner room");
    EXPECT_TRUE(found->details.ladies);
    EXPECT_FALSE(found->details.negotiable);
}

TEST_F(RoomStoreTest, TwentyFiveBedsAtMost)
{
    EXPECT_EQ(store.save(room("B1"), "26", false), RoomSaveResult::TooManyPersons);
    EXPECT_TRUE(rows("RoomBasics", "B1").empty());
    EXPECT_TRUE(rows("RoomGraph", "B1").empty());
    // The refused save left no trace, so the same number still saves as a new room without the
    // overwrite flag.
    ASSERT_EQ(store.save(room("B1"), "25", false), RoomSaveResult::Saved);
    const Rows beds = rows("RoomGraph", "B1");
    ASSERT_EQ(beds.size(), 25u);
    EXPECT_EQ(beds.front().text(u"RoomNo"), " A");
    EXPECT_EQ(beds.back().text(u"RoomNo"), " Y");
    // No persons: nothing is written.
    EXPECT_EQ(store.save(room("B2"), "", false), RoomSaveResult::Saved);
    EXPECT_TRUE(rows("RoomBasics", "B2").empty());
}

TEST_F(RoomStoreTest, ExistingRoomRewritesItsBasicsAndLeavesItsBeds)
{
    store.save(room("A12"), "2", false);
    // Makes bed A occupied at a rent of its own, which the later save must not touch.
    inst.db().exec("UPDATE RoomGraph SET Vacant = 'No', StudentName = 'RAVI', Rent = '4000' "
                   "WHERE MasterRoomNo = 'A12' AND RoomNo = ' A'");
    RoomDetails changed = room("a12"); // typed in another case: the same room
    changed.rent = "5000";
    changed.roomType = "Deluxe";
    changed.ladies = false;
    changed.negotiable = true;
    // Without the overwrite flag an existing room is only reported; the caller has to save again
    // with true.
    EXPECT_EQ(store.save(changed, "2", false), RoomSaveResult::AlreadyExists);
    ASSERT_EQ(store.save(changed, "2", true), RoomSaveResult::Saved);

    const Rows basics = rows("RoomBasics", "A12");
    ASSERT_EQ(basics.size(), 2u);
    // The first spelling stays: saving as "a12" keeps the rows under "A12".
    EXPECT_EQ(basics[0].text(u"MasterRoomNo"), "A12");
    EXPECT_EQ(basics[0].text(u"Rent"), "5000");
    EXPECT_EQ(basics[1].text(u"RoomType"), "Deluxe");
    EXPECT_EQ(basics[1].text(u"Negotiable"), "Yes");
    const Rows beds = rows("RoomGraph", "A12");
    ASSERT_EQ(beds.size(), 2u);
    EXPECT_EQ(beds[0].text(u"StudentName"), "RAVI");
    EXPECT_EQ(beds[0].text(u"Vacant"), "No");
    EXPECT_EQ(beds[0].text(u"Rent"), "4000");
    EXPECT_EQ(beds[1].text(u"RoomType"), "2 Sharing");
    EXPECT_EQ(beds[1].text(u"Reservedfor"), "Yes");
    // The beds still say "2 Sharing", so this list follows the basics and not the beds.
    EXPECT_EQ(store.roomTypes(), QStringList{"Deluxe"});
}

TEST_F(RoomStoreTest, AFailedSaveLeavesNothingHalfWritten)
{
    // New room: the beds cannot be written, so the basics are not kept either.
    inst.db().exec("CREATE TRIGGER nobeds BEFORE INSERT ON RoomGraph BEGIN SELECT RAISE(ABORT, 'full'); END");
    // A database failure reaches the caller as an exception, not as a RoomSaveResult.
    EXPECT_THROW(store.save(room("301"), "2", false), DbError);
    EXPECT_TRUE(rows("RoomBasics", "301").empty());
    inst.db().exec("DROP TRIGGER nobeds");

    // Existing room: the second bed fails after the old rows were deleted; they come back.
    store.save(room("302"), "2", false);
    // Failing only on " B" lets the new " A" row go in first, so the save breaks midway. The
    // trigger comes after the first save, which has to write a " B" row itself.
    inst.db().exec("CREATE TRIGGER nob BEFORE INSERT ON RoomBasics WHEN NEW.RoomNo = ' B' "
                   "BEGIN SELECT RAISE(ABORT, 'full'); END");
    RoomDetails changed = room("302");
    changed.rent = "1";
    EXPECT_THROW(store.save(changed, "2", true), DbError);
    const Rows basics = rows("RoomBasics", "302");
    ASSERT_EQ(basics.size(), 2u);
    // The old rent and not "1" shows that the deletion and the new " A" row were both undone.
    EXPECT_EQ(basics[0].text(u"Rent"), "4500");
}

TEST_F(RoomStoreTest, RoomTypesAreDistinctAndSorted)
{
    auto add = [&](const char* no, const char* type) {
        RoomDetails d = room(no);
        d.roomType = type;
        store.save(d, "2", false);
    };
    add("1", "Deluxe");
    add("2", "2 Sharing");
    add("3", "Deluxe");
    add("4", "");
    // Four rooms give two types: the repeated "Deluxe" is listed once and the empty type not at
    // all.
    EXPECT_EQ(store.roomTypes(), (QStringList{"2 Sharing", "Deluxe"}));
}
