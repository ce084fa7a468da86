#pragma once
// Each credit of a statement matched to an occupied bed, with the reason, from what the
// program knows of its current tenants: the narration names a bed ("101A", "101 A") or a
// form number ("FORM 1023"), or carries the payer's mobile, or the payer's whole name is the
// name of one current tenant (strong; a one-word name never is); else the amount equals the
// balance due of exactly one bed (weak, never taken without the operator). A line with no
// candidate, or with several, or one the statement doubts (money coming back), is left for
// the operator. Lines whose earlier receipt is still active are shown as already receipted,
// with the bed and tenant of that receipt, and get no proposal.

#include "ReceiptNumbers.h"
#include "Statement.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kv {
class Db;
} // namespace kv

namespace kv::accounts {

enum class MatchState { Proposed, LeftForOperator, AlreadyReceipted };
enum class MatchStrength { None, Weak, Strong };

struct Proposal {
    StatementLine line;
    MatchState state = MatchState::LeftForOperator;
    MatchStrength strength = MatchStrength::None;
    QString bed; // full bed number, when proposed
    QString tenant;
    Series kind = Series::Rent;
    QString reason; // why this bed, or why none
    QStringList candidates; // the beds that fitted, when several did
    QString receipt; // AlreadyReceipted: the SerialNo that took the line
};

// The active receipt that took a statement line.
struct TakenLine {
    QString serialNo;
    QString bed;
    QString tenant;
};

// What the matcher knows of one occupied bed.
struct BedFacts {
    QString bed; // "101 A"
    QString tenant;
    QString mobile;
    money::Paise balance = 0; // balance due today (the receivable rule)
    money::Paise depositLeft = 0; // deposit of the schedule not yet met by advance receipts
};

class StatementMatcher {
public:
    // Reads the occupied beds, their tenants, dues and deposits, and the statement lines
    // already receipted. Throws DbError.
    StatementMatcher(Db& db, const QDate& today);

    Proposal match(const StatementLine& line) const;
    // Every line matched, the kinds of the proposals decided in date order (kindsInOrder).
    std::vector<Proposal> matchAll(const std::vector<StatementLine>& lines) const;

    // The kind of receipt for an amount paid to a bed: Advance when it goes to the deposit
    // still unpaid (not more than what is left of it), else Rent.
    Series kindFor(const QString& bed, money::Paise amount) const;
    // The kinds of several payments taken together, in date order: each Advance uses up what
    // it pays of the bed's deposit, so three payments against one deposit are not all Advance.
    // `fixed` holds a kind the operator chose (its Advance still uses up the deposit).
    struct Payment {
        QString bed;
        QDate date;
        money::Paise amount = 0;
        std::optional<Series> fixed;
    };
    std::vector<Series> kindsInOrder(const std::vector<Payment>& payments) const;
    const BedFacts* facts(const QString& bed) const;
    // The occupied beds in board order, for the operator's choice.
    const QStringList& beds() const { return m_bedOrder; }

private:
    void addName(const QString& name, int bed);
    void addMobile(const QString& mobile, int bed);

    std::vector<BedFacts> m_beds;
    QStringList m_bedOrder;
    QHash<QString, int> m_bedByKey; // "101A" -> bed
    QHash<QString, QList<int>> m_bedsByName; // "RAVIKUMAR" -> beds
    QHash<QString, QList<int>> m_bedsByMobile; // last ten digits -> beds
    QHash<QString, QList<int>> m_bedsByForm; // form number without leading zeros -> beds
    QHash<money::Paise, QList<int>> m_bedsByBalance;
    QHash<QString, TakenLine> m_taken; // line hash -> its active receipt
};

// Every statement line whose receipt is still active, by its hash as stored and by the hash
// of the payment's own reference (so that a line read from another export, or stored by an
// earlier version, is found too).
QHash<QString, TakenLine> receiptedLines(Db& db);

} // namespace kv::accounts
