// UPI collection on the demo house (2,000 beds unless told): a 5,000-line statement (CSV on disk) read and
// matched to the beds (target <= 1 s), then 500 accepted lines saved as receipts in one
// transaction (target <= 2 s). Each figure is the median of several runs.
//   collection_bench [runs] [beds]        (default 5, 2000)

#include "BenchSupport.h"
#include "DemoHouse.h"
#include "accounts/StatementMatch.h"
#include "accounts/StatementReceipts.h"
#include "core/Db.h"
#include "core/Schema.h"
#include "core/SettingsSnapshot.h"
#include "demo/DemoData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <random>
#include <vector>

using namespace kv;
using namespace kvbench;

namespace {

const QDate kToday = kBenchToday;

double ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// A bank export: a letterhead, then lines naming a bed, a payer's name or mobile, a wrapped
// narration now and then, debits and strangers in between.
QByteArray statementText(Db& db, int lines, std::uint64_t seed)
{
    struct Tenant {
        QString bed, name, mobile;
    };
    std::vector<Tenant> tenants;
    for (const Row& r :
         db.query("SELECT MasterRoomNo, RoomNo, StudentName, Mobile FROM RoomGraph WHERE Vacant = 'No'"))
        tenants.push_back(
            {r.text(u"MasterRoomNo") + r.text(u"RoomNo"), r.text(u"StudentName"), r.text(u"Mobile")});
    std::mt19937_64 rng(seed);
    QString out =
        QStringLiteral("DEMO BANK LTD,,,,,\nStatement of account,,,,,\n,,,,,\n"
                       "Date,Narration,Chq./Ref.No.,Withdrawal Amt.,Deposit Amt.,Closing Balance\n");
    for (int i = 0; i < lines; ++i) {
        const Tenant& t = tenants[rng() % tenants.size()];
        const QDate day = kToday.addDays(-int(rng() % 60));
        const QString ref =
            QStringLiteral("63%1").arg(qulonglong(rng() % 10000000000ULL), 10, 10, QLatin1Char('0'));
        const QString amount =
            QStringLiteral("\"%1,%2.00\"").arg(1 + rng() % 20).arg(rng() % 1000, 3, 10, QLatin1Char('0'));
        QString narration;
        switch (rng() % 6) {
        case 0:
            narration = QStringLiteral("UPI-%1-RENT %2").arg(t.name.toUpper(), QString(t.bed).remove(u' '));
            break;
        case 1:
            narration = QStringLiteral("UPI/%1/%2@okaxis/%3").arg(ref, t.mobile, t.name);
            break;
        case 2:
            narration = QStringLiteral("NEFT-%1-RENT FOR %2").arg(t.name.toUpper(), t.bed);
            break;
        case 3:
            narration = QStringLiteral("UPI-%1-%2@ybl-PAYMENT")
                            .arg(t.name.toUpper(), QString(t.name).remove(u' ').toLower());
            break;
        case 4:
            narration = QStringLiteral("IMPS-%1-SOMEONE ELSE").arg(ref);
            break;
        default:
            narration = QStringLiteral("POS PURCHASE %1").arg(ref);
            break;
        }
        const bool debit = narration.startsWith(QLatin1String("POS"));
        out += QStringLiteral("%1,\"%2\",%3,%4,%5,\"1,00,000.00\"\n")
                   .arg(day.toString(QStringLiteral("dd/MM/yy")), narration, ref, debit ? amount : QString(),
                        debit ? QString() : amount);
        if (rng() % 10 == 0)
            out += QStringLiteral(",\"CONTD %1\",,,,\n").arg(i);
    }
    return out.toUtf8();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int beds = bedsArgument(argc, argv, 2);
    QTemporaryDir dir;
    auto db = openDemoHouse(beds, dir.filePath("kve.mdb"), kToday);
    std::printf("collection on %s\n", qPrintable(houseLine(*db)));
    const SettingsSnapshot settings = SettingsSnapshot::load(*db, QByteArray());

    const QString path = dir.filePath("statement.csv");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(statementText(*db, 5000, 7));
    }
    // Wall time, and the thread's CPU time (what the figures cost on a machine of its own).
    std::vector<double> readMatch, save, readMatchCpu, saveCpu;
    size_t credits = 0, proposed = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer t;
        t.start();
        double cpu = cpuMs();
        const accounts::Statement st = accounts::readStatement(path);
        const accounts::StatementMatcher matcher(*db, kToday);
        const std::vector<accounts::Proposal> proposals = matcher.matchAll(st.credits);
        readMatch.push_back(ms(t));
        readMatchCpu.push_back(cpuMs() - cpu);
        credits = st.credits.size();

        std::vector<accounts::AcceptedLine> accepted;
        proposed = 0;
        for (const accounts::Proposal& p : proposals) {
            if (p.state != accounts::MatchState::Proposed)
                continue;
            ++proposed;
            if (accepted.size() < 500)
                accepted.push_back({p.line, p.bed, p.kind});
        }
        // Each run saves on a copy of the same state: the lines taken are freed again.
        Db::Transaction undo(*db);
        t.restart();
        cpu = cpuMs();
        const accounts::StatementSave saved =
            accounts::saveStatementReceipts(*db, accepted, settings, kToday);
        save.push_back(ms(t));
        saveCpu.push_back(cpuMs() - cpu);
        if (!saved.ok || saved.receipts.size() != accepted.size())
            std::printf("save failed: %s\n", qPrintable(saved.error));
    }
    std::printf("%zu credits read, %zu proposed\n", credits, proposed);
    std::printf("median of %d runs, ms: wall, CPU\n", runs);
    std::printf("%-44s %8.1f %8.1f  (target <= 1000)\n", "5,000 statement lines read and matched",
                median(readMatch), median(readMatchCpu));
    std::printf("%-44s %8.1f %8.1f  (target <= 2000)\n", "500 accepted receipts saved in one go",
                median(save), median(saveCpu));
    return 0;
}
