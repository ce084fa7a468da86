// Rent due reminders on a large house: the board's daily reminder passes over the demo data
// set (2,000 beds, 20,000 admissions) with the SMS gateway on a local HTTP server.
//   due_reminders_bench [beds] [days]    (default 2000, 40)
// One board load a day from a week before a month's first; per load the time the board
// waits for the three passes (database work only: the messages are queued), rows examined
// and messages handed over; then how long the gateway took to get them all out. The same
// days run again against a server that answers each request 20 ms late, without waiting for
// it to finish: the board's wait must not change with it.

#include "core/AppContext.h"
#include "demo/DemoData.h"
#include "core/Installation.h"
#include "core/Outbox.h"
#include "core/SettingsSnapshot.h"
#include "core/SmsTemplate.h"
#include "board/DueReminders.h"
#include "messaging/SmsGateway.h"

#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// The local gateway of the tests: tests/peers/http_peer.py.
struct Gateway {
    QProcess process;
    int port = 0;
    bool start(const QString& log, double delaySeconds)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start("/usr/bin/python3",
                      {QStringLiteral(KV_PEERS_DIR "/http_peer.py"), "--log", log, "--delay",
                       QString::number(delaySeconds)});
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

struct RunFigures {
    int loads = 0;
    long examined = 0;
    long sent = 0;
    double callMs = 0; // the board's wait, all loads
    double maxCallMs = 0; // the longest single wait
    double maxStepMs = 0; // the longest step of a load (the window paints between steps)
    QDate busiest;
    double drainMs = 0; // from the first call until the gateway had sent everything
    long requestsAtEnd = -1; // requests made when the last load returned (not drained)
};

RunFigures simulate(kv::Db& db, kv::SettingsSnapshot settings, const QString& prepared, const QDate& from,
                    int days, bool drain, const QString& home)
{
    RunFigures f;
    kv::SmsGateway gateway(prepared, {5'000, 30'000, drain ? 600'000 : 0});
    QElapsedTimer all;
    all.start();
    long busiestSent = -1;
    for (int d = 0; d < days; ++d) {
        const QDate day = from.addDays(d);
        QElapsedTimer t;
        t.start();
        // As the board does it: the passes commit their flags, then the outbox goes to the gateway.
        kv::Outbox outbox;
        kv::board::ReminderRun run(db, day, settings, {home});
        for (;;) {
            QElapsedTimer s;
            s.start();
            const bool done = run.step(outbox);
            f.maxStepMs = std::max(f.maxStepMs, s.nsecsElapsed() / 1e6);
            if (done)
                break;
        }
        const kv::board::ReminderCounts c = run.counts();
        for (const kv::Outbox::Item& item : outbox.take())
            if (const auto* sms = std::get_if<kv::OutgoingSms>(&item))
                gateway.sendSms(sms->mobile, sms->text);
        const double ms = t.nsecsElapsed() / 1e6;
        ++f.loads;
        f.examined += c.examined;
        f.sent += c.sent;
        f.callMs += ms;
        f.maxCallMs = std::max(f.maxCallMs, ms);
        if (c.sent > busiestSent) {
            busiestSent = c.sent;
            f.busiest = day;
        }
    }
    if (!drain) {
        f.requestsAtEnd = long(gateway.requestsMade());
        return f; // the rest is dropped when the gateway closes
    }
    gateway.waitUntilIdle(3'600'000);
    f.drainMs = all.nsecsElapsed() / 1e6;
    return f;
}

void report(const char* title, const RunFigures& f)
{
    std::printf("%s\n", title);
    std::printf("  board loads                  %d (one a day)\n", f.loads);
    std::printf("  rent rows examined           %ld  (%.0f rows/s of the passes' time)\n", f.examined,
                f.callMs > 0 ? f.examined / (f.callMs / 1000) : 0.0);
    std::printf("  messages handed over         %ld  (%.0f/s handed over)\n", f.sent,
                f.callMs > 0 ? f.sent / (f.callMs / 1000) : 0.0);
    std::printf("  board's wait per load        %.2f ms average, %.2f ms longest (%s)\n",
                f.loads ? f.callMs / f.loads : 0.0, f.maxCallMs, qPrintable(f.busiest.toString(Qt::ISODate)));
    std::printf("  longest step of a load       %.2f ms (%d rows a step; the window paints between)\n",
                f.maxStepMs, kv::board::kReminderStepRows);
    if (f.requestsAtEnd >= 0)
        std::printf("  gateway not waited for       %ld of %ld requests made when the last load returned\n",
                    f.requestsAtEnd, f.sent);
    else
        std::printf("  gateway done after           %.0f ms  (%.0f messages/s sent)\n", f.drainMs,
                    f.drainMs > 0 ? f.sent / (f.drainMs / 1000) : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    // A new installation draws its default pictures: that needs the GUI module, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int beds = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int days = argc > 2 ? std::atoi(argv[2]) : 40;

    QTemporaryDir dir(QDir::tempPath() + "/kv-reminders-bench-XXXXXX");
    const QString home = dir.filePath("pg");
    const kv::ProvisionResult p = kv::provisionInstallation(home, dir.filePath("secrets"));
    kv::AppContext ctx;
    QString error;
    if (!p.created || !kv::loadInstallation(ctx, home, dir.filePath("secrets"), &error)
        || !kv::openDatabase(ctx, &error)) {
        std::fprintf(stderr, "no installation: %s %s\n", qPrintable(p.message), qPrintable(error));
        return 1;
    }
    // The demo house as it stands a week before the new year; the loads start the day after.
    const QDate today(2026, 12, 24);
    kv::DemoOptions options;
    options.beds = beds;
    options.admissions = beds * 10;
    options.today = today;
    QElapsedTimer fill;
    fill.start();
    const kv::DemoSummary s = kv::fillDemoData(*ctx.db, options);
    std::printf("Due reminders: %d beds, %d admissions, %d current tenants (filled in %.1f s)\n", s.beds,
                s.admissions, s.currentTenants, fill.elapsed() / 1000.0);
    const qlonglong rentRows = ctx.db->first("SELECT count(*) AS n FROM RepaymentSchedule").integer(u"n");
    std::printf("  rent schedule rows           %lld\n", rentRows);
    const kv::SettingsSnapshot settings = kv::SettingsSnapshot::load(*ctx.db, ctx.secrets.passwordKey);
    const QString dbFile = ctx.db->path();
    ctx.db.reset();
    const QString saved = dir.filePath("saved.mdb");
    QFile::copy(dbFile, saved);

    const struct {
        const char* title;
        double delay;
        bool drain;
    } runs[] = {{"Gateway answering at once", 0.0, true}, {"Gateway answering 20 ms late", 0.02, false}};
    for (const auto& run : runs) {
        QFile::remove(dbFile);
        QFile::copy(saved, dbFile);
        if (!kv::openDatabase(ctx, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        Gateway gw;
        if (!gw.start(dir.filePath("requests.log"), run.delay)) {
            std::fprintf(stderr, "the local HTTP server did not start\n");
            return 1;
        }
        const QString prepared = kv::sms::prepareTemplate(
            QString("http://127.0.0.1:%1/send?user=(USERID)&msisdn=(USERMOBILE)&sid=(SENDERID)&msg=(MSG)")
                .arg(gw.port),
            "demo", "", "DEMO");
        report(run.title, simulate(*ctx.db, settings, prepared, today.addDays(1), days, run.drain, home));
        ctx.db.reset();
    }
    return 0;
}
