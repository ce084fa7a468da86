/*
 * Checks the text that goes into mail headers and the addresses taken out of a copy field. Line
 * breaks must vanish in both directions, since a break inside a name or subject would start a
 * header of its own.
 */
#include "messaging/MailHeaders.h"

#include <gtest/gtest.h>

using namespace kv::mailheaders;

namespace {

TEST(MailHeaders, MailboxHasNoBlankBeforeTheAngleBracket)
{
    struct Case {
        QString name, address;
        QByteArray expected;
    } cases[] = {
        {"Ravi Kumar", "ravi@example.com", "Ravi Kumar<ravi@example.com>"},
        {"  Ravi  ", " ravi@example.com ", "Ravi<ravi@example.com>"},
        {"R. Kumar", "r@example.com", "R. Kumar<r@example.com>"},
        {"", "r@example.com", "<r@example.com>"},
        {"Ravi\r\nBcc: x@evil", "r@example.com\r\n", "\"RaviBcc: x@evil\"<r@example.com>"},
        {"Kumar, Ravi", "r@example.com", "\"Kumar, Ravi\"<r@example.com>"},
        {"Say \"Hi\"", "r@example.com", "\"Say \\\"Hi\\\"\"<r@example.com>"},
        {QString::fromUtf8("Śrī"), "s@example.com", "=?UTF-8?B?xZpyxKs=?=<s@example.com>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mailbox(c.name, c.address), c.expected) << c.name.toStdString();
}

TEST(MailHeaders, TextLosesLineBreaksAndLongUnicodeIsSplit)
{
    EXPECT_EQ(encodeText("Receipt\r\nBcc: x@evil\n"), "ReceiptBcc: x@evil");
    // 11 ASCII bytes and 40 letters of three bytes each make 131 bytes, too many for one encoded
    // word of at most 75 characters.
    const QString longText = QString::fromUtf8("Welcome to ").append(QString(40, QChar(0x0906)));
    const QByteArray enc = encodeText(longText);
    EXPECT_FALSE(enc.contains('\n'));
    QString decoded;
    for (const QByteArray& word : enc.split(' ')) {
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.constData();
        EXPECT_LE(word.size(), 75);
        // The prefix is 10 characters and the closing mark 2, hence 10 and 12. Each word is
        // decoded alone, so a letter cut in half between two words would spoil the result.
        decoded += QString::fromUtf8(QByteArray::fromBase64(word.mid(10, word.size() - 12)));
    }
    EXPECT_EQ(decoded, longText);
}

TEST(MailHeaders, EnvelopeAddressesOfACopyField)
{
    EXPECT_EQ(envelopeAddresses(""), QStringList{});
    EXPECT_EQ(envelopeAddresses(" a@x.com "), QStringList{"a@x.com"});
    EXPECT_EQ(envelopeAddresses("a@x.com; b@x.com,c@x.com,,"),
              (QStringList{"a@x.com", "b@x.com", "c@x.com"}));
    // The comma inside the quotes belongs to the name and must not split the entry.
    EXPECT_EQ(envelopeAddresses("Owner <o@x.com>, \"Kumar, R\"<k@x.com>"),
              (QStringList{"o@x.com", "k@x.com"}));
    EXPECT_EQ(envelopeAddresses("a@x.com\r\n,b@x.com"), (QStringList{"a@x.com", "b@x.com"}));
}

} // namespace
