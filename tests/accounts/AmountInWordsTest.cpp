/*
 * Checks how rupee amounts are put into words, on two routes that start from the same typed text.
 * The table test parses each amount to paise, then words it once as a rupee figure through
 * rstowords and once as exact paise through receiptWords. The second test calls the smaller word
 * helpers directly and gives both routes a negative amount.
 */
#include "accounts/AmountInWords.h"

#include "core/Money.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::accounts;

namespace {

struct WordsCase {
    const char* typed; // the amount as the operator types it
    const char* words; // rstowords of its value (whole rupees, every word followed by a blank)
    const char* receipt; // the receipt's wording of the exact amount
};

// The cases sit at the edges of the number words: below twenty, round tens, and the hundred,
// thousand, lakh and crore steps. Above the last three digits the groups are of two digits, so
// 1234567 is read as 12 lakh, 34 thousand, 567.
const WordsCase kCases[] = {
    {"0", "Zero ", "Rupees Zero Only."},
    {"1", "One ", "Rupees One Only."},
    {"10", "Ten ", "Rupees Ten Only."},
    {"11", "Eleven ", "Rupees Eleven Only."},
    {"19", "Nineteen ", "Rupees Nineteen Only."},
    {"20", "Twenty ", "Rupees Twenty Only."},
    {"21", "Twenty One ", "Rupees Twenty One Only."},
    {"45", "Forty Five ", "Rupees Forty Five Only."},
    {"99", "Ninety Nine ", "Rupees Ninety Nine Only."},
    {"100", "One Hundred ", "Rupees One Hundred Only."},
    {"101", "One Hundred One ", "Rupees One Hundred One Only."},
    {"110", "One Hundred Ten ", "Rupees One Hundred Ten Only."},
    {"999", "Nine Hundred Ninety Nine ", "Rupees Nine Hundred Ninety Nine Only."},
    {"1000", "One Thousand ", "Rupees One Thousand Only."},
    {"1001", "One Thousand One ", "Rupees One Thousand One Only."},
    {"2500", "Two Thousand Five Hundred ", "Rupees Two Thousand Five Hundred Only."},
    {"12345", "Twelve Thousand Three Hundred Forty Five ",
     "Rupees Twelve Thousand Three Hundred Forty Five Only."},
    {"100000", "One Lakh ", "Rupees One Lakh Only."},
    {"250075", "Two Lakh Fifty Thousand Seventy Five ", "Rupees Two Lakh Fifty Thousand Seventy Five Only."},
    {"1234567", "Twelve Lakh Thirty Four Thousand Five Hundred Sixty Seven ",
     "Rupees Twelve Lakh Thirty Four Thousand Five Hundred Sixty Seven Only."},
    {"10000000", "One Crore ", "Rupees One Crore Only."},
    {"99999999", "Nine Crore Ninety Nine Lakh Ninety Nine Thousand Nine Hundred Ninety Nine ",
     "Rupees Nine Crore Ninety Nine Lakh Ninety Nine Thousand Nine Hundred Ninety Nine Only."},
    {"123456789", "Twelve Crore Thirty Four Lakh Fifty Six Thousand Seven Hundred Eighty Nine ",
     "Rupees Twelve Crore Thirty Four Lakh Fifty Six Thousand Seven Hundred Eighty Nine Only."},
    // Paise: the whole-rupee words round half to even; the receipt words the paise.
    {"12.50", "Twelve ", "Rupees Twelve and Fifty Paise Only."},
    {"0.75", "One ", "Rupees Zero and Seventy Five Paise Only."},
    {"2.5", "Two ", "Rupees Two and Fifty Paise Only."},
    {"150.75", "One Hundred Fifty One ", "Rupees One Hundred Fifty and Seventy Five Paise Only."},
    {"99.5", "One Hundred ", "Rupees Ninety Nine and Fifty Paise Only."},
    {"3.5", "Four ", "Rupees Three and Fifty Paise Only."},
    // Past the largest amount the screen takes: nothing.
    {"1000000000", "", ""},
};

} // namespace

TEST(AmountInWords, TableOfAmounts)
{
    for (const WordsCase& c : kCases) {
        SCOPED_TRACE(c.typed);
        // The parse must succeed for the oversized amount too: its empty wordings then come from
        // the two functions under test, not from a failed parse.
        const auto paise = money::parse(QString::fromLatin1(c.typed));
        ASSERT_TRUE(paise.has_value());
        // Dividing by 100 gives rstowords its rupees: 250 paise go in as 2.5 and come out as Two,
        // while 350 go in as 3.5 and come out as Four.
        EXPECT_EQ(rstowords(double(*paise) / 100), QString::fromLatin1(c.words));
        EXPECT_EQ(receiptWords(*paise), QString::fromLatin1(c.receipt));
    }
}

TEST(AmountInWords, HelpersAndOutOfRange)
{
    // Zero gives a single blank, while a number without a word of its own gives an empty string.
    EXPECT_EQ(get_word(0), " ");
    EXPECT_EQ(get_word(40), "Forty ");
    EXPECT_EQ(get_word(45), ""); // no table word
    EXPECT_EQ(n1_to_99(0), " ");
    EXPECT_EQ(n1_to_99(70), "Seventy ");
    EXPECT_EQ(n1_to_99(87), "Eighty Seven ");
    // The empty thousand and hundred places add no words: 100005 leaves 5 after the lakh.
    EXPECT_EQ(lakh(100005), "One Lakh Five ");
    EXPECT_EQ(rstowords(-1), "");
    EXPECT_EQ(receiptWords(-100), "");
}
