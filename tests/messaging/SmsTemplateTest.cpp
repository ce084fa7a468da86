/*
 * Checks how the address template of an SMS gateway is filled in two stages. prepareTemplate puts
 * in the account values and leaves the mobile and message placeholders standing, and fillTemplate
 * sets those two for one message. Both percent-encode what they insert and keep the template's own
 * text as it is. fillPlaceholders is tested on its own for the rules of the scan.
 */
#include "core/SmsTemplate.h"

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::sms;

namespace {

// One row of the table: filling text with mobile and message must give expected. The mobile gets
// 91 in front whatever it holds, so 9876543210 becomes 919876543210 and +919876543210 becomes
// 91%2B919876543210.
struct FillCase {
    const char* name;
    QString text;
    QString mobile;
    QString message;
    QString expected;
};

// GoogleTest finds this by argument lookup and prints the case name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class FillSmsTemplate : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillSmsTemplate, FillsMobileAndMessage)
{
    const FillCase& c = GetParam();
    EXPECT_EQ(fillTemplate(c.text, c.mobile, c.message), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillSmsTemplate,
    ::testing::Values(
        FillCase{"ExampleTemplate", "http://gw/s?user=u&msisdn=(USERMOBILE)&msg=(MSG)&fl=0", "9876543210",
                 "Hi", "http://gw/s?user=u&msisdn=919876543210&msg=Hi&fl=0"},
        FillCase{"MessageTwice", "a=(MSG)&b=(MSG)", "1", "x y", "a=x%20y&b=x%20y"},
        FillCase{"ReservedCharactersEncoded", "m=(MSG)", "1", "A&B #1 =50% ok+/?",
                 "m=A%26B%20%231%20%3D50%25%20ok%2B%2F%3F"},
        FillCase{"UnreservedKept", "m=(MSG)", "1", "aZ09-._~", "m=aZ09-._~"},
        FillCase{"NonAsciiAsUtf8", QString::fromUtf8("m=(MSG)"), "1", QString::fromUtf8("Śrī ₹"),
                 "m=%C5%9Ar%C4%AB%20%E2%82%B9"},
        // Inserted text is never searched again, and parentheses are encoded anyway.
        FillCase{"InsertedPlaceholderNotRefilled", "m=(MSG)&n=(USERMOBILE)", "(MSG)", "(USERMOBILE)",
                 "m=%28USERMOBILE%29&n=91%28MSG%29"},
        FillCase{"MobileAsStored", "n=(USERMOBILE)", "09876543210", "", "n=9109876543210"},
        FillCase{"MobileWithCountryCode", "n=(USERMOBILE)", "+919876543210", "", "n=91%2B919876543210"},
        FillCase{"NoPlaceholders", "http://gw/fixed?(msg)", "1", "x", "http://gw/fixed?(msg)"},
        FillCase{"EmptyMessage", "m=(MSG)&z", "1", "", "m=&z"},
        FillCase{"TemplateTextUnchanged", "http://gw/a b?%41=(MSG)", "1", "x", "http://gw/a b?%41=x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FillPlaceholders, OnePassLeftToRight)
{
    // A placeholder split by an inserted value does not form again.
    EXPECT_EQ(fillPlaceholders("(A)(A)", {{"(A)", "("}, {"A)", "!"}}), "((");
    EXPECT_EQ(fillPlaceholders("x(A)y", {{"(A)", "(A)"}}), "x(A)y");
    // Where two placeholders start at the same place the longer one wins: taking (A first would
    // give 1B).
    EXPECT_EQ(fillPlaceholders("(AB)", {{"(A", "1"}, {"(AB)", "2"}}), "2");
    EXPECT_EQ(fillPlaceholders("", {{"(A)", "1"}}), "");
}

TEST(PrepareTemplate, FillsAccountAndKeepsMessagePlaceholders)
{
    const QString code = "http://gw.example/send?user=(USERID)&password=(PASSWORD)"
                         "&msisdn=(USERMOBILE)&sid=(SENDERID)&msg=(MSG)&fl=0";
    EXPECT_EQ(prepareTemplate(code, "pg user", "p&ss=#%", "KVPG"),
              "http://gw.example/send?user=pg%20user&password=p%26ss%3D%23%25"
              "&msisdn=(USERMOBILE)&sid=KVPG&msg=(MSG)&fl=0");
    // An account value naming a later placeholder stays what it is.
    EXPECT_EQ(prepareTemplate("u=(USERID)&p=(PASSWORD)", "(PASSWORD)", "x", "s"), "u=%28PASSWORD%29&p=x");
}

} // namespace
