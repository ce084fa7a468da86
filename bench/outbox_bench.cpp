// The stored outbox: what it adds to a save, and how fast the sender drains it.
//   outbox_bench [saves] [messages]    (default 500 saves, 1000 SMS)
// A save here is a receipt-sized transaction (one row) with and without its two messages
// (an SMS and an e-mail with an attachment path) stored in it; the difference is the cost
// the outbox adds. Then `messages` SMS are queued and sent by the outbox sender to the local
// HTTP gateway of the tests (tests/peers/http_peer.py), one after the other.

#include "BenchSupport.h"
#include "core/AppContext.h"
#include "core/Installation.h"
#include "core/OutboxStore.h"
#include "core/SmsTemplate.h"
#include "messaging/OutboxScreen.h"
#include "messaging/OutboxSender.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Gateway {
    QProcess process;
    int port = 0;
    bool start(const QString& log)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start("/usr/bin/python3", {QStringLiteral(KV_PEERS_DIR "/http_peer.py"), "--log", log});
        if (!process.waitForStarted(10000))
            return false;
        while (process.waitForReadyRead(15000)) {
            const QByteArray line = process.readLine().trimmed();
            if (line.startsWith("PORT "))
                return (port = line.mid(5).toInt()) > 0;
        }
        return false;
    }
    ~Gateway()
    {
        process.kill();
        process.waitForFinished(5000);
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One save: a row of its own, and (when `messages`) the receipt's SMS and e-mail.
double timedSave(kv::AppContext& ctx, int n, bool messages)
{
    QElapsedTimer t;
    t.start();
    kv::Db::Transaction tx(*ctx.db);
    ctx.db->exec("INSERT INTO Reciepts (RoomNo, RecievedFrom, Amount, Type, SerialNo) VALUES (?, ?, ?, ?, ?)",
                 {QString("101 A"), QString("TENANT %1").arg(n), QString("5000"), QString("Rent"),
                  QString("RR %1").arg(n)});
    if (messages) {
        kv::Outbox box(ctx.clock->now());
        const QString text = QString("Dear TENANT %1 We confirmed to have received a sum of Rs.  5000 , vide "
                                     "Receipt No RR %1 Dated : 15-12-2026 Thank U.")
                                 .arg(n);
        const kv::RecordRef record{kv::kRecordReceipt, QString("RR%1").arg(n, 4, 10, QChar('0'))};
        box.sms("9876543210", text, record);
        kv::MailMessage m;
        m.fromName = "Sunrise PG";
        m.fromAddress = "pg.account@example.com";
        m.toName = "TENANT";
        m.toAddress = "tenant@example.com";
        m.bcc = m.fromAddress;
        m.subject = "Receipt Copy";
        m.body = text + "\r\n   \r\nThanking you \r\nRegards \r\nSunrise PG";
        m.attachments = {ctx.path("/Documents/Receipts/" + record.key + ".pdf")};
        box.mail(kv::MailSender::Receipt, m, record);
        box.store(*ctx.db);
    }
    tx.commit();
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int saves = argc > 1 ? std::atoi(argv[1]) : 500;
    const int messages = argc > 2 ? std::atoi(argv[2]) : 1000;

    QTemporaryDir dir(QDir::tempPath() + "/kv-outbox-bench-XXXXXX");
    const QString home = dir.filePath("pg");
    const kv::ProvisionResult p = kv::provisionInstallation(home, dir.filePath("secrets"));
    kv::AppContext ctx;
    kv::SystemClock clock;
    ctx.clock = &clock;
    QString error;
    if (!p.created || !kv::loadInstallation(ctx, home, dir.filePath("secrets"), &error)
        || !kv::openDatabase(ctx, &error)) {
        std::fprintf(stderr, "no installation: %s %s\n", qPrintable(p.message), qPrintable(error));
        return 1;
    }

    // Alternating, so both kinds see the same disk and cache.
    std::vector<double> plain, withOutbox;
    for (int i = 0; i < saves; ++i) {
        plain.push_back(timedSave(ctx, 2 * i, false));
        withOutbox.push_back(timedSave(ctx, 2 * i + 1, true));
    }
    const double added = median(withOutbox) - median(plain);
    std::printf("Outbox: cost added to a save (%d saves each, median)\n", saves);
    std::printf("  save without messages        %.3f ms\n", median(plain));
    std::printf("  save with its SMS and e-mail %.3f ms\n", median(withOutbox));
    std::printf("  added by the outbox          %.3f ms  (target <= 2 ms)\n", added);

    ctx.db->exec("DELETE FROM Outbox");
    Gateway gw;
    if (!gw.start(dir.filePath("requests.log"))) {
        std::fprintf(stderr, "the local HTTP server did not start\n");
        return 1;
    }
    ctx.settings.smsTemplate = kv::sms::prepareTemplate(
        QString("http://127.0.0.1:%1/send?user=(USERID)&msisdn=(USERMOBILE)&sid=(SENDERID)&msg=(MSG)")
            .arg(gw.port),
        "demo", "", "DEMO");
    {
        kv::Db::Transaction tx(*ctx.db);
        kv::Outbox box(ctx.clock->now());
        for (int i = 0; i < messages; ++i)
            box.sms(QString("98%1").arg(i, 8, 10, QChar('0')),
                    QString("Dear tenant %1, your rent is due.").arg(i));
        box.store(*ctx.db);
        tx.commit();
    }
    {
        // The outbox screen lists every waiting message; the sender tells it after each one.
        // The list is read off the window's thread: the window's own part is the model's reset.
        QElapsedTimer q;
        q.start();
        const size_t read = kv::outbox::openRows(*ctx.db).size();
        const double queryMs = q.nsecsElapsed() / 1e6;
        kv::OutboxScreen screen(ctx);
        screen.resize(1200, 600);
        screen.show();
        std::vector<double> walls, windowCpu;
        for (int i = 0; i < 5; ++i) {
            QEventLoop loop;
            QObject::connect(&screen, &kv::OutboxScreen::reloaded, &loop, &QEventLoop::quit);
            QElapsedTimer t;
            t.start();
            const double cpu0 = kvbench::cpuMs();
            screen.reload();
            loop.exec();
            walls.push_back(t.nsecsElapsed() / 1e6);
            windowCpu.push_back(kvbench::cpuMs() - cpu0);
        }
        std::printf("Outbox screen: the list of %d waiting messages\n", messages);
        std::printf("  rows read (on any thread)    %zu in %.1f ms\n", read, queryMs);
        std::printf("  reload until on view         %.1f ms wall, %.1f ms of the window thread's CPU (median of 5)\n",
                    median(walls), median(windowCpu));
    }
    kv::OutboxSender sender(ctx);
    QElapsedTimer drain;
    drain.start();
    const kv::OutboxSender::PassResult pass = sender.sendDueNow();
    const double ms = drain.nsecsElapsed() / 1e6;
    std::printf("Outbox: drain of %d queued SMS to the local gateway\n", messages);
    std::printf("  sent                         %d (%d still pending, %d failed)\n", pass.sent, pass.retry,
                pass.failed);
    std::printf("  time                         %.0f ms  (%.0f messages/s, %.2f ms each)\n", ms,
                ms > 0 ? pass.sent / (ms / 1000) : 0.0, pass.sent ? ms / pass.sent : 0.0);
    return pass.sent == messages ? 0 : 1;
}
