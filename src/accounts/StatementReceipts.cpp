/*
 * Saves accepted statement lines as receipts in one transaction, oldest payment first, and records
 * each line beside the receipt that took it. The lines already taken are read again after the
 * transaction opens, so a review made earlier cannot receipt a line twice. The first line that
 * fails ends the whole save before the commit, with an error naming the cause.
 */
#include "StatementReceipts.h"

#include "StatementMatch.h"

#include "core/Dates.h"
#include "core/Db.h"
#include "core/SettingsSnapshot.h"

#include <QSet>

#include <algorithm>

namespace kv::accounts {
namespace {

constexpr const char* kForgetLine = "DELETE FROM StatementLines WHERE LineHash = ?";
constexpr const char* kTakeLine =
    "INSERT INTO StatementLines (LineHash, Reference, LineDate, Amount, Narration, RoomNo, ReceiptType, "
    "SerialNumber, SerialNo, TakenOn) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

} // namespace

QString statementNarration(const StatementLine& line)
{
    QString ref;
    // Other signs are dropped, not replaced by blanks: "AB/12-3" gives "UPI AB123". The limit of
    // 150 includes the prefix, and a reference with nothing left gives just "UPI".
    for (QChar c : line.reference)
        if ((c.isLetterOrNumber() && c.unicode() < 128) || c == u' ')
            ref += c;
    ref = ref.simplified();
    return (ref.isEmpty() ? QStringLiteral("UPI") : QStringLiteral("UPI ") + ref).left(150);
}

StatementSave saveStatementReceipts(Db& db, const std::vector<AcceptedLine>& lines,
                                    const SettingsSnapshot& settings, const QDate& today,
                                    const AlongsideReceipts& alongside)
{
    StatementSave result;
    std::vector<const AcceptedLine*> order;
    order.reserve(lines.size());
    for (const AcceptedLine& l : lines)
        order.push_back(&l);
    // Receipt numbers are given in this order. Lines of one day keep the order they came in, and
    // the caller's list is left as it is because only pointers are sorted.
    std::stable_sort(order.begin(), order.end(), [](const AcceptedLine* a, const AcceptedLine* b) {
        return a->line.date < b->line.date;
    });

    Db::Transaction tx(db);
    // Read inside the transaction: a line taken since the review is left out.
    const QHash<QString, TakenLine> taken = receiptedLines(db);
    // taken was read before the loop and does not show lines saved within it; this set catches a
    // line that occurs twice in the same batch.
    QSet<QString> seen;
    for (const AcceptedLine* a : order) {
        const StatementLine& l = a->line;
        if (taken.contains(l.hash) || seen.contains(l.hash)) {
            ++result.alreadyTaken;
            continue;
        }
        seen.insert(l.hash);
        ReceiptInput in;
        in.series = a->kind;
        in.bed = a->bed;
        in.amount = money::text(l.amount);
        in.narration = statementNarration(l);
        in.paymentDate = l.date;
        const ReceiptSaveResult r = saveReceipt(db, in, startNumberFor(settings, a->kind), today);
        if (r.status != ReceiptStatus::Saved) {
            const QString which = QStringLiteral("the line of %1 for %2 (row %3)")
                                      .arg(dates::screen(l.date), money::text(l.amount))
                                      .arg(l.row);
            switch (r.status) {
            case ReceiptStatus::SeriesFull:
                result.error = seriesFullMessage(a->kind);
                break;
            case ReceiptStatus::NoBed:
                result.error = QStringLiteral("No bed is chosen for ") + which + QLatin1Char('.');
                break;
            case ReceiptStatus::BadAmount:
                result.error = QStringLiteral("The receipt for ") + which
                    + QStringLiteral(" cannot be saved: no receipt can carry that amount.");
                break;
            default:
                result.error =
                    QStringLiteral("The receipt for ") + which + QStringLiteral(" cannot be saved.");
                break;
            }
            result.error += QStringLiteral(" No receipt was saved.");
            // Receipts made for earlier lines are not committed either, so they must not be
            // reported.
            result.receipts.clear();
            return result;
        }
        // A row with this hash may remain from a receipt that is no longer active. It is removed
        // first so that the line points to its new receipt only.
        db.exec(kForgetLine, {l.hash});
        db.exec(kTakeLine,
                {l.hash, l.reference, dateValue(l.date), money::text(l.amount), l.narration, r.receipt.bed,
                 seriesType(a->kind), r.receipt.number, r.receipt.serialNo, dateValue(today)});
        result.receipts.push_back(r.receipt);
    }
    // Runs before the commit, so an exception thrown here also keeps the receipts from being
    // saved.
    if (alongside)
        alongside(result.receipts);
    tx.commit();
    result.ok = true;
    return result;
}

} // namespace kv::accounts
