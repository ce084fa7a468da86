/*
 * Checks how the credit lines of a bank or UPI statement are tied to beds and turned into
 * receipts, against tenants and sample statements set up by the fixture. StatementMatcher turns a
 * line into a Proposal with a bed, kind, strength and reason; StatementReview settles the kinds
 * again as the operator skips, accepts or changes lines; saveStatementReceipts writes the Reciepts
 * and StatementLines rows. Those rows feed back into matching, because a line with an active
 * receipt comes back as already receipted. The tests therefore change the database first and build
 * the matcher afterwards.
 */
#include "CollectionFixture.h"

#include "accounts/Dues.h"
#include "accounts/StatementMatch.h"
#include "accounts/StatementReceipts.h"
#include "accounts/StatementReview.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::accounts;
using namespace acctest;

// Runs a table of narrations through one matcher, each line judged alone by match(). A bed code,
// mobile, payer's name or form number gives a strong match, a balance that one bed alone owes
// gives a weak one, and several fitting beds or none leave the line to the operator.
TEST_F(Collection, NarrationsAgainstBedsAndReasons)
{
    struct Case {
        const char* narration;
        // In paise: 912500 is 9125 rupees. An amount of 100 is one rupee, which is no tenant's
        // balance here, so in those rows the narration has to decide.
        money::Paise amount;
        const char* bed; // "" when left for the operator
        MatchStrength strength;
        // A fragment looked for inside the proposal's reason, so a row states just the part that
        // matters to it: "no bed" also fits "no bed, tenant or balance due fits".
        const char* reason;
    } cases[] = {
        {"RENT 101A DEC", 912500, "101 A", MatchStrength::Strong, "names bed 101 A"},
        {"rent for 102 b", 100, "102 B", MatchStrength::Strong, "names bed 102 B"},
        {"UPI/634500001111/9876500003@ybl", 100, "103 C", MatchStrength::Strong, "mobile 9876500003"},
        {"UPI-MEERA IYER-meera@okicici-RENT", 100, "102 B", MatchStrength::Strong, "payer's name"},
        {"UPI/ravikumar@okaxis/x", 100, "101 A", MatchStrength::Strong, "payer's name"},
        {"ANIL SH ARMA", 100, "103 C", MatchStrength::Strong, "payer's name"},
        {"FORM NO 0007 CASH", 100, "104 D", MatchStrength::Strong, "form number 0007"},
        {"FORM8 NEFT", 100, "105 E", MatchStrength::Strong, "form number 8"},
        {"RAVI KUMAR FOR 101 A", 100, "101 A", MatchStrength::Strong,
         "the tenant's name is among the narration's words; the narration names bed 101 A"},
        // The amount alone: Sita's balance is the only one of 7440.
        {"NEFT FROM AN UNKNOWN PAYER", 744000, "105 E", MatchStrength::Weak, "balance due of this bed only"},
        // Several candidates, or none: left.
        {"101A AND 102B", 100, "", MatchStrength::None, "several beds fit (101 A, 102 B)"},
        {"RAVI KUMAR FOR 102B", 100, "", MatchStrength::None, "several beds fit"},
        {"NEFT FROM AN UNKNOWN PAYER", 930000, "", MatchStrength::None, "balance due of 3 beds"},
        {"NEFT FROM AN UNKNOWN PAYER", 100, "", MatchStrength::None, "no bed, tenant or balance due fits"},
        // A vacant bed, a bed that does not exist, a short word, a UTR that is no mobile.
        {"RENT 106F", 100, "", MatchStrength::None, "no bed"},
        {"RENT 999Z", 100, "", MatchStrength::None, "no bed"},
        {"RAVI", 100, "", MatchStrength::None, "no bed"},
        {"UPI/634598765432", 100, "", MatchStrength::None, "no bed"},
    };
    const StatementMatcher matcher(db(), inst.clock.today());
    for (const Case& c : cases) {
        const Proposal p = matcher.match(line(c.narration, c.amount));
        // The empty bed sets both the expected state and the expected bed text, so a line left for
        // the operator must come back with no bed filled in.
        const bool proposed = *c.bed != 0;
        EXPECT_EQ(p.state, proposed ? MatchState::Proposed : MatchState::LeftForOperator) << c.narration;
        EXPECT_EQ(p.bed, QString::fromLatin1(c.bed)) << c.narration;
        EXPECT_EQ(p.strength, c.strength) << c.narration;
        EXPECT_TRUE(p.reason.contains(QLatin1String(c.reason)))
            << c.narration << ": " << p.reason.toStdString();
    }
}

// A shared name yields to a bed or mobile in the same narration, even when that bed belongs to
// someone else, as with PRIYA NAIR FOR 101 A. A name that one tenant alone has does not yield:
// with another bed named, both beds fit and the line is left.
TEST_F(Collection, ANameTwoTenantsShareGivesWayToTheBedOrMobileTheNarrationNames)
{
    // Two PRIYA NAIRs: the name alone points at neither.
    for (const auto& [room, mobile] : {std::pair{"107", "9876500010"}, {"108", "9876500011"}}) {
        addBed(db(), room, " A", "Priya Nair", mobile);
        // The last value is built from the room, giving 9107 and 9108, so the two admissions
        // differ in it and in the mobile while sharing the name.
        admit(db(),
              {QString(room) + " A", "Priya Nair", mobile, "", QDate(2026, 12, 1), QDate(2026, 12, 1), "5000",
               "6000", "Active", QString("9") + room});
    }
    const struct {
        const char* narration;
        const char* bed; // "" when left for the operator
        const char* reason;
    } cases[] = {
        {"UPI-PRIYA NAIR-RENT 108A", "108 A", "names bed 108 A"},
        {"UPI/634500002222/9876500010@ybl/PRIYA NAIR", "107 A", "mobile 9876500010"},
        {"PRIYA NAIR FOR 101 A", "101 A", "names bed 101 A"}, // paying for a friend
        {"UPI-PRIYA NAIR-PAYMENT", "", "several beds fit (107 A, 108 A)"},
        // A name only one tenant has still stands against another bed named.
        {"RAVI KUMAR FOR 108A", "", "several beds fit (101 A, 108 A)"},
    };
    const StatementMatcher matcher(db(), inst.clock.today());
    for (const auto& c : cases) {
        // One rupee matches no balance, so the result rests on the narration.
        const Proposal p = matcher.match(line(c.narration, 100));
        EXPECT_EQ(p.bed, QString::fromLatin1(c.bed)) << c.narration;
        EXPECT_EQ(p.state, *c.bed ? MatchState::Proposed : MatchState::LeftForOperator) << c.narration;
        EXPECT_TRUE(p.reason.contains(QLatin1String(c.reason)))
            << c.narration << ": " << p.reason.toStdString();
    }
}

// A payment is taken as Advance while it fits within the deposit still owed, and as Rent once it
// exceeds it. Rohit's bed 104 D owes 500000 paise: 500000 and 200000 fit, while 912500 does not
// and becomes Rent as a whole instead of being split.
TEST_F(Collection, KindIsAdvanceWhileTheDepositIsUnpaid)
{
    const StatementMatcher matcher(db(), inst.clock.today());
    EXPECT_EQ(matcher.match(line("FORM 7", 500000)).kind, Series::Advance);
    // Still Advance after the 500000 above: match() weighs each line on its own and does not use
    // up the deposit between calls. Sharing it among lines is what matchAll() does.
    EXPECT_EQ(matcher.match(line("FORM 7", 200000)).kind, Series::Advance);
    // More than the deposit left is rent; a tenant whose deposit is paid pays rent.
    EXPECT_EQ(matcher.match(line("FORM 7", 912500)).kind, Series::Rent);
    EXPECT_EQ(matcher.match(line("FORM 3", 500000)).kind, Series::Rent);
    // facts() returns a pointer, so the test stops here on null before the next lines dereference
    // it.
    ASSERT_NE(matcher.facts("104 D"), nullptr);
    EXPECT_EQ(matcher.facts("104 D")->depositLeft, 500000);
    // The balance includes the unpaid deposit: 500000 + 930000 = 1430000 paise, or 14300 rupees.
    EXPECT_EQ(matcher.facts("104 D")->balance, 500000 + 930000);
}

// Takes sample files of three layouts from reading through to proposals. The proposals keep the
// order of the file's credits, and each size is asserted first because the checks below it index
// into the vector.
TEST_F(Collection, TheSampleStatementsProposeTheirBeds)
{
    std::vector<Proposal> p = proposals("bank_withdrawal_deposit.csv");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0].bed, "101 A");
    EXPECT_EQ(p[1].bed, "102 B"); // the bed named on the wrapped row, and the payer's name
    EXPECT_TRUE(p[1].reason.contains("names bed 102 B")) << p[1].reason.toStdString();
    EXPECT_EQ(p[2].state, MatchState::LeftForOperator);

    p = proposals("sbi_debit_credit_utf16.txt");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].bed, "103 C");
    EXPECT_EQ(p[1].bed, "104 D");
    EXPECT_EQ(p[1].kind, Series::Advance);

    p = proposals("upi_app_crdr.csv");
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].bed, "101 A");
    EXPECT_EQ(p[1].bed, "105 E");
    EXPECT_EQ(p[1].strength, MatchStrength::Weak);
}

// Follows three lines through saving, saving again, cancelling and retaking. Serial numbers go by
// payment date and not by the order of acceptance, and a line holds at most one StatementLines row
// throughout.
TEST_F(Collection, AcceptedLinesBecomeReceiptsInDateOrderOnce)
{
    const Statement st = readStatement(kSamples + "/bank_withdrawal_deposit.csv");
    ASSERT_TRUE(st.ok);
    // Accepted out of date order; the third line goes to a bed the operator picked.
    std::vector<AcceptedLine> accepted = {
        {st.credits[1], "102 B", Series::Rent},
        {st.credits[0], "101 A", Series::Rent},
        {st.credits[2], "106 F", Series::Rent},
    };
    // The operator's change of bed: the receipt goes to the bed held in the AcceptedLine, so the
    // matcher's own proposal plays no part in the save.
    accepted[2].bed = "103 C";
    const StatementSave saved = saveStatementReceipts(db(), accepted, inst.ctx.settings, inst.clock.today());
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    ASSERT_EQ(saved.receipts.size(), 3u);
    EXPECT_EQ(saved.receipts[0].bed, "101 A");
    // RR 1 goes to credits[0], which was second in the accepted list, because its payment date
    // comes first.
    EXPECT_EQ(saved.receipts[0].serialNo, "RR 1");
    EXPECT_EQ(saved.receipts[1].bed, "102 B");
    EXPECT_EQ(saved.receipts[2].serialNo, "RR 3");
    const Row r = db().first("SELECT * FROM Reciepts WHERE SerialNo = 'RR 1'");
    EXPECT_EQ(r.text(u"Narration"), "UPI 634512345678");
    EXPECT_EQ(r.date(u"PaymentDate"), QDate(2026, 12, 2));
    // Stored in rupees as text, although the matcher works in paise: 912500 becomes "9125".
    EXPECT_EQ(r.text(u"Amount"), "9125");
    EXPECT_EQ(r.text(u"AmountinWords"), "Rupees Nine Thousand One Hundred Twenty Five Only.");
    EXPECT_EQ(r.text(u"RecievedFrom"), "Ravi Kumar");
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM StatementLines"), 3);

    // The same statement again: every line shows as receipted and nothing more is saved.
    const StatementMatcher again(db(), inst.clock.today());
    for (const Proposal& p : again.matchAll(st.credits)) {
        EXPECT_EQ(p.state, MatchState::AlreadyReceipted);
        EXPECT_TRUE(p.reason.startsWith("already receipted as RR ")) << p.reason.toStdString();
    }
    // Lines already receipted are skipped and counted, not treated as an error: ok stays true,
    // receipts is empty and alreadyTaken is 3.
    const StatementSave twice = saveStatementReceipts(db(), accepted, inst.ctx.settings, inst.clock.today());
    ASSERT_TRUE(twice.ok);
    EXPECT_TRUE(twice.receipts.empty());
    EXPECT_EQ(twice.alreadyTaken, 3);
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Reciepts WHERE Type = 'Rent'"), 3);

    // Cancelling a receipt frees its line; taking it again records the new receipt.
    db().exec("UPDATE Reciepts SET Active = 'No' WHERE SerialNo = 'RR 2'");
    const std::vector<Proposal> freed = StatementMatcher(db(), inst.clock.today()).matchAll(st.credits);
    EXPECT_EQ(freed[1].state, MatchState::Proposed);
    EXPECT_EQ(freed[0].state, MatchState::AlreadyReceipted);
    const StatementSave retaken =
        saveStatementReceipts(db(), {accepted[0]}, inst.ctx.settings, inst.clock.today());
    // accepted[0] carries credits[1], the line whose receipt RR 2 was just cancelled.
    ASSERT_EQ(retaken.receipts.size(), 1u);
    // The cancelled number is not handed out again: the series goes on from RR 3 to RR 4.
    EXPECT_EQ(retaken.receipts[0].serialNo, "RR 4");
    // The row for this line now points at RR 4 in place of RR 2. It was replaced and not added, so
    // the table still has three rows.
    EXPECT_EQ(db().first("SELECT SerialNo FROM StatementLines WHERE LineHash = ?", {st.credits[1].hash})
                  .text(u"SerialNo"),
              "RR 4");
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM StatementLines"), 3);
}

// A save is all or nothing. The first line is complete and has the earlier date, yet the second
// line's missing bed must leave neither a receipt nor a StatementLines row behind.
TEST_F(Collection, OneLineThatCannotBeSavedSavesNone)
{
    const StatementLine a = line("RENT 101A", 100, QDate(2026, 12, 3));
    const StatementLine c = line("RENT 102B", 200, QDate(2026, 12, 4));
    const StatementSave saved = saveStatementReceipts(
        db(), {{a, "101 A", Series::Rent}, {c, "", Series::Rent}}, inst.ctx.settings, inst.clock.today());
    EXPECT_FALSE(saved.ok);
    // The message identifies the line by date and by amount in rupees: 200 paise reads as 2.
    EXPECT_TRUE(saved.error.contains("No bed is chosen for the line of 04-Dec-2026 for 2"))
        << saved.error.toStdString();
    EXPECT_TRUE(saved.error.contains("No receipt was saved"));
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Reciepts WHERE Type = 'Rent'"), 0);
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM StatementLines"), 0);
}

// The narration is "UPI " followed by the reference with its slash and hyphen dropped and its
// space kept. With no reference it is plain "UPI", without a trailing space.
TEST_F(Collection, TheNarrationKeepsTheReferenceAsANarrationHoldsIt)
{
    StatementLine l;
    l.reference = "UPI/6345-9999 0001";
    EXPECT_EQ(statementNarration(l), "UPI UPI63459999 0001");
    l.reference.clear();
    EXPECT_EQ(statementNarration(l), "UPI");
}

// A tenant whose whole name is one word cannot be told from others who share that word, so neither
// PRIYA SHARMA nor a bare PRIYA may propose bed 109 A.
TEST_F(Collection, AOneWordNameNeverPicksATenant)
{
    addBed(db(), "109", " A", "Priya", "9876500012");
    admit(db(), {"109 A", "Priya", "9876500012", "", QDate(2026, 12, 1), QDate(2026, 12, 1), "5000", "6000",
                 "Active", "91"});
    const StatementMatcher matcher(db(), inst.clock.today());
    for (const char* narration :
         {"UPI-PRIYA SHARMA-priya.s@okicici-634533330002-room", "UPI-PRIYA-priya@ok-634533330009", "PRIYA"}) {
        const Proposal p = matcher.match(line(narration, 450000));
        EXPECT_EQ(p.state, MatchState::LeftForOperator) << narration << ": " << p.reason.toStdString();
    }
    // A whole name among other words points at its bed, but only as a weak match.
    const Proposal inText = matcher.match(line("RENT FROM RAVI KUMAR DEC", 100));
    EXPECT_EQ(inText.bed, "101 A");
    EXPECT_EQ(inText.strength, MatchStrength::Weak);
}

// matchAll() spends the deposit in date order, whatever the order of the rows. The payment of 8
// December is credits[1]; it takes the full 5000, so both payments of 4600 are Rent.
TEST_F(Collection, PaymentsOfOneStatementShareTheDepositInDateOrder)
{
    // Rohit (104 D) owes a 5,000 deposit; three payments of 14,200 in all.
    const Statement st = parseStatement({{"Date", "Narration", "Deposit"},
                                         {"09/12/2026", "FORM 7 SECOND", "4600"},
                                         {"08/12/2026", "FORM 7 FIRST", "5000"},
                                         {"10/12/2026", "FORM 7 THIRD", "4600"}});
    ASSERT_EQ(st.credits.size(), 3u);
    const StatementMatcher matcher(db(), inst.clock.today());
    const std::vector<Proposal> p = matcher.matchAll(st.credits);
    EXPECT_EQ(p[1].kind, Series::Advance);
    EXPECT_EQ(p[0].kind, Series::Rent);
    EXPECT_EQ(p[2].kind, Series::Rent);
    // The review settles them again when the operator skips the first.
    StatementReview review(st, matcher);
    review.skip(1);
    EXPECT_EQ(review.line(0).kind, Series::Advance);
    EXPECT_EQ(review.line(2).kind, Series::Rent);
    // A kind the operator chose stays, and its Advance uses up the deposit.
    review.changeKind(2, Series::Advance);
    review.accept(1);
    EXPECT_EQ(review.line(1).kind, Series::Advance);
    EXPECT_EQ(review.line(0).kind, Series::Rent);
    EXPECT_EQ(review.line(2).kind, Series::Advance);
}

// One payment can appear in the bank's export and in the UPI app's, worded differently. Both the
// matcher and the save must recognise it, or it would be receipted twice.
TEST_F(Collection, APaymentReceiptedFromOneExportIsReceiptedInEveryOther)
{
    // Receipted from the bank's statement, by this version or an earlier one that hashed the
    // bank's narration: the UPI app's line of the same payment shows as receipted.
    const Statement bank = readStatement(kSamples + "/bank_placeholders_reversal.csv");
    ASSERT_TRUE(bank.ok);
    const StatementSave saved =
        saveStatementReceipts(db(), {{bank.credits[0], "101 A", Series::Rent}}, inst.ctx.settings, inst.clock.today());
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    // Makes the stored hash useless, so the payment has to be recognised by something other than
    // LineHash. The doubled quote is SQL's escape for one apostrophe.
    db().exec("UPDATE StatementLines SET LineHash = 'an earlier version''s hash'");
    const Statement app = readStatement(kSamples + "/upi_app_history.csv");
    ASSERT_TRUE(app.ok);
    const std::vector<Proposal> p = StatementMatcher(db(), inst.clock.today()).matchAll(app.credits);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0].state, MatchState::AlreadyReceipted);
    EXPECT_EQ(p[0].bed, "101 A");
    EXPECT_EQ(p[0].tenant, "Ravi Kumar");
    // The save checks for itself: handed the app's line as accepted, it counts it as taken and
    // writes no second receipt.
    const StatementSave again =
        saveStatementReceipts(db(), {{app.credits[0], "101 A", Series::Rent}}, inst.ctx.settings, inst.clock.today());
    EXPECT_EQ(again.alreadyTaken, 1);
    EXPECT_EQ(count(db(), "SELECT count(*) AS n FROM Reciepts WHERE Type = 'Rent'"), 1);
    // The refund is left for the operator, with why.
    const std::vector<Proposal> bankLines = StatementMatcher(db(), inst.clock.today()).matchAll(bank.credits);
    EXPECT_EQ(bankLines[3].state, MatchState::LeftForOperator);
    EXPECT_TRUE(bankLines[3].reason.contains("refund")) << bankLines[3].reason.toStdString();
}
