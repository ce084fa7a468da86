// Click to chat on the receipts screen: the receipt's message is not stored for WhatsApp but
// offered by "Send on WhatsApp", which opens the wa.me link with the receipt's text; the SMS of
// a kind set to both still goes to the outbox.

#include "AccountsFixture.h"

#include "accounts/FrmReciepts.h"
#include "core/MessageRouting.h"
#include "support/StoredMessages.h"
#include "support/LinkCatcher.h"
#include "support/TestInstallation.h"
#include "ui/ChatOfferButton.h"
#include "ui/LimitBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::accounts;
using namespace acctest;

namespace {

void key(QWidget* w, Qt::Key k)
{
    kvtest::pressKey(w, k);
    QApplication::processEvents();
}

TEST(WhatsappOffer, TheReceiptsScreenOffersTheReceiptOnWhatsapp)
{
    kvtest::TestInstallation inst;
    writeBusiness(inst.db(), Business{});
    WhatsappSettings wa;
    wa.way = WhatsappWay::ClickToChat;
    wa.of(MessageKind::Receipt) = KindChannels::fromChannelsText("Both");
    message_channels::save(inst.db(), inst.db().first("SELECT rowid AS R FROM PGDetails").value(u"R"), wa,
                           inst.ctx.secrets.passwordKey);
    inst.reloadSettings();
    addBed(inst.db(), "101", " A", "ASHA", "9800000001");
    admit(inst.db(),
          {"101 A", "ASHA", "9800000001", "asha@example.com", QDate(2026, 8, 10), QDate(2026, 8, 10)});
    inst.db().exec("UPDATE TenantDetails SET WhatsappMobile = '9123456789' WHERE RoomNo = '101 A'");

    kvtest::LinkCatcher catcher;
    FrmReciepts screen(inst.ctx);
    screen.show();
    QApplication::setActiveWindow(&screen);
    QApplication::processEvents();
    EXPECT_FALSE(screen.whatsappButton()->isVisible());

    kvtest::click(screen.rentButton());
    key(screen.dateBox(), Qt::Key_Return);
    QComboBox* room = screen.roomBox();
    for (int i = 0; i < room->count() && room->currentText() != "101 A"; ++i)
        key(room, Qt::Key_Down);
    key(room, Qt::Key_Return);
    kvtest::typeInto(screen.amountBox(), "2500");
    key(screen.amountBox(), Qt::Key_Return);
    key(screen.narrationBox(), Qt::Key_Return);

    // The SMS is stored as before; the WhatsApp message only offered.
    const auto sms = kvtest::storedSms(inst.db());
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(inst.db().first("SELECT COUNT(*) AS N FROM Outbox WHERE Channel = 'whatsapp'").integer(u"N"),
              0);
    // The receipt is on view over the screen, and the offer with it, on its tool bar: the
    // button under the operator's pointer is that one. Closing the view takes the offer away.
    ASSERT_NE(screen.viewer(), nullptr);
    ChatOfferButton* send = kvtest::child<ChatOfferButton>(screen.viewer(), "CmdWhatsapp");
    ASSERT_TRUE(send->isVisible());
    EXPECT_FALSE(screen.whatsappButton()->isVisible());
    EXPECT_EQ(screen.childAt(send->mapTo(&screen, send->rect().center())), send);
    QTest::mouseClick(send, Qt::LeftButton, {}, send->rect().center());
    ASSERT_EQ(catcher.links.size(), 1);
    EXPECT_EQ(catcher.links[0], chatLink("919123456789", sms[0].second));
    EXPECT_FALSE(send->isVisible()); // sent once, gone
}

} // namespace
