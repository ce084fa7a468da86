// "WhatsApp tenant" on the board: a click-to-chat reminder made by the board's load is offered
// from the bed's menu, to the tenant's WhatsApp number, and opens in the desktop's browser.

#include "BoardFixture.h"

#include "board/BoardModel.h"
#include "board/FrmItems.h"
#include "core/MessageRouting.h"
#include "support/LinkCatcher.h"
#include "support/TestInstallation.h"
#include "ui/MainWindow.h"

#include <QElapsedTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace kv;
using namespace kv::board;

namespace {

const QDate kToday(2026, 12, 15);

int rowOf(FrmItems* board, const QString& bed)
{
    const auto& rows = board->model()->rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].bed() == bed)
            return int(i);
    return -1;
}

TEST(WhatsappTenant, TheBedMenuOpensAChatWithTheDaysReminder)
{
    kvtest::TestInstallation inst{kToday};
    Db& db = inst.db();
    boardtest::setVacantShowDays(db, "15");
    db.exec("UPDATE PGDetails SET reminder1 = '7', reminder2 = '5', SMSSend = 'No'");
    WhatsappSettings wa;
    wa.way = WhatsappWay::ClickToChat;
    wa.of(MessageKind::DueReminder) = KindChannels::fromChannelsText("WhatsApp");
    message_channels::save(db, db.first("SELECT rowid AS R FROM PGDetails").value(u"R"), wa,
                           inst.ctx.secrets.passwordKey);
    inst.reloadSettings();
    boardtest::addBed(db, {.room = "101", .vacant = "Yes"});
    boardtest::addBed(db, {.room = "102", .name = "Ravi & Sons", .mobile = "9811111111"});
    db.exec("INSERT INTO TenantDetails (FormNo, StudentName, Mobile, WhatsappMobile, RoomNo, Status) "
            "VALUES ('7', 'Ravi & Sons', '9811111111', '9123456789', '102 A', 'Active')");
    boardtest::addRent(db, "102 A", "6000", kToday.addDays(7), "Yes", "Ravi & Sons", "9811111111");
    inst.ctx.screens[kv::Screen::Board] = [](AppContext& c) { return new FrmItems(c); };

    kvtest::LinkCatcher catcher;
    MainWindow window(inst.ctx);
    window.load();
    window.show();
    window.showHome();
    auto* board = qobject_cast<FrmItems*>(window.currentScreen());
    ASSERT_NE(board, nullptr);
    board->load();
    QElapsedTimer waited;
    waited.start();
    while (board->isLoading() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(board->isLoading());

    // The reminder went by click to chat only: offered, not stored, and the row is marked.
    ASSERT_EQ(board->chatOffers().size(), 1u);
    EXPECT_EQ(inst.db().first("SELECT COUNT(*) AS N FROM Outbox").integer(u"N"),
              0); // the window opened its own connection
    const QString text = board->chatOffers()[0].text;
    EXPECT_TRUE(text.startsWith("Dear Ravi & Sons Your Rent of Rs. 6000 will be duw on 22-12-2026"))
        << text.toStdString();

    ASSERT_TRUE(board->whatsappTenant(rowOf(board, "102 A")));
    ASSERT_EQ(catcher.links.size(), 1);
    EXPECT_EQ(catcher.links[0], chatLink("919123456789", text));
    EXPECT_TRUE(catcher.links[0].startsWith("https://wa.me/919123456789?text=Dear%20Ravi%20%26%20Sons%20"));

    // A vacant bed has nobody to write to.
    EXPECT_FALSE(board->whatsappTenant(rowOf(board, "101 A")));
    EXPECT_EQ(inst.prompt.last().text, "Bed 101 A has no tenant with a mobile number.");
    EXPECT_EQ(catcher.links.size(), 1);
}

} // namespace
