// The intimation screen hands its confirmation to the channels of its kind: with the Business
// API a stored WhatsApp message to the tenant's WhatsApp number with the template's values;
// with click to chat an offer on the screen, nothing stored.

#include "TenancyFixture.h"

#include "core/MessageRouting.h"
#include "core/OutboxStore.h"
#include "tenancy/FrmIntimation.h"
#include "ui/ChatOfferButton.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::tenancy;
using namespace tenancytest;

namespace {

TEST(WhatsappIntimation, TheConfirmationGoesOnTheChannelsOfItsKind)
{
    // Both ways run the same steps and part at the stored messages. The installation is made anew
    // in each pass, so no row of the first can be counted in the second.
    for (const WhatsappWay way : {WhatsappWay::CloudApi, WhatsappWay::ClickToChat}) {
        SCOPED_TRACE(whatsappWayName(way).toStdString());
        kvtest::TestInstallation inst;
        writeBusiness(inst); // SMS switched off
        WhatsappSettings wa;
        wa.way = way;
        wa.of(MessageKind::Intimation) = KindChannels::fromChannelsText("WhatsApp");
        // The channels are saved against the rowid of the business row, so writeBusiness has to
        // run first. The reload afterwards brings the saved choice into the settings the screen
        // works with.
        message_channels::save(inst.db(), inst.db().first("SELECT rowid AS R FROM PGDetails").value(u"R"), wa,
                               inst.ctx.secrets.passwordKey);
        inst.reloadSettings();
        addTenant(inst.db(), "101", " A", "RAVI KUMAR", "9876543210", "ravi@example.com",
                  inst.ctx.today().addDays(-90));
        // A number other than the mobile 9876543210, so the recipient shows which of the two was
        // used. No WHERE is needed with a single tenant.
        inst.db().exec("UPDATE TenantDetails SET WhatsappMobile = '9123456789'");

        FrmIntimation screen(inst.ctx);
        screen.show();
        // The bed is chosen with key presses, so the screen is made the active window before they
        // are sent.
        QApplication::setActiveWindow(&screen);
        chooseBed(screen.bedList(), "101 A");
        pickDate(screen.intimationDate(), inst.ctx.today());
        kvtest::click(screen.saveButton());

        // The fixed date is the day picked above, so the test relies on the installation's today
        // being 15 December 2026.
        const QString text =
            "We confirmed to have your intimation for room no 101 A Dt. 15-12-2026 Thank You.";
        // The tenant has an e-mail address too, so rows for that channel are left out of the
        // count.
        const Rows stored = inst.db().query("SELECT OutboxId, Channel FROM Outbox WHERE Channel <> 'email'");
        if (way == WhatsappWay::CloudApi) {
            ASSERT_EQ(stored.size(), 1u);
            const OutboxRow row = *outbox::find(inst.db(), stored[0].integer(u"OutboxId"));
            EXPECT_EQ(row.channel, Channel::Whatsapp);
            EXPECT_EQ(row.recipient, "9123456789");
            EXPECT_EQ(row.text, text);
            EXPECT_EQ(row.messageKind, MessageKind::Intimation);
            // The order matters: the bed comes first, then the date, as in the text.
            EXPECT_EQ(row.parameters, QStringList({"101 A", "15-12-2026"}));
            EXPECT_FALSE(screen.whatsappButton()->isVisible());
        } else {
            EXPECT_TRUE(stored.empty());
            ASSERT_TRUE(screen.whatsappButton()->isVisible());
            // The chat number is the ten digits with 91 in front.
            EXPECT_TRUE(screen.whatsappButton()->toolTip().contains("919123456789"));
            EXPECT_TRUE(screen.whatsappButton()->toolTip().contains(text));
            // Within reach: nothing lies over it.
            QWidget* send = screen.whatsappButton();
            // The button's centre is turned into screen coordinates; childAt gives the topmost
            // visible child there, so a widget covering the button would be returned instead.
            EXPECT_EQ(screen.childAt(send->mapTo(&screen, send->rect().center())), send);
        }
    }
}

} // namespace
