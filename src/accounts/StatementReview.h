#pragma once
// The operator's review of an imported statement, without a widget: each credit with its
// proposal and the operator's decision (take it for a bed and kind, or skip it). Proposed
// lines start taken, lines left for the operator start skipped until a bed is chosen, and
// lines already receipted cannot be taken.

#include "StatementMatch.h"
#include "StatementReceipts.h"

#include <QString>

#include <vector>

namespace kv::accounts {

struct ReviewLine {
    Proposal proposal;
    QString bed; // the bed the receipt goes to
    Series kind = Series::Rent;
    bool taken = false;
    bool takeable() const { return proposal.state != MatchState::AlreadyReceipted; }
};

class StatementReview {
public:
    StatementReview() = default;
    StatementReview(const Statement& statement, const StatementMatcher& matcher);

    const std::vector<ReviewLine>& lines() const { return m_lines; }
    int size() const { return int(m_lines.size()); }
    const ReviewLine& line(int i) const { return m_lines.at(size_t(i)); }

    // False when the line cannot be taken (already receipted, or no bed chosen yet).
    bool accept(int i);
    void skip(int i);
    // Another bed (one of the matcher's occupied beds): the kind follows the bed's deposit
    // and the line is taken. False for a bed that is not occupied or a line already receipted.
    bool changeBed(int i, const QString& bed);
    bool changeKind(int i, Series kind);

    int takenCount() const;
    money::Paise takenTotal() const;
    int receiptedCount() const;
    std::vector<AcceptedLine> accepted() const;
    // "12 credits: 9 to receipt (Rs. 81,000), 2 left, 1 already receipted."
    QString summary() const;

private:
    const StatementMatcher* m_matcher = nullptr;
    std::vector<ReviewLine> m_lines;
};

} // namespace kv::accounts
