#pragma once
// The operator's review of an imported statement, without a widget: each credit with its
// proposal and the operator's decision (take it for a bed and kind, or skip it), and the
// lines set aside with why. Strong proposals start taken; weak ones (the amount alone) and
// lines left for the operator start skipped until the operator takes them; lines already
// receipted cannot be taken. The kinds of the taken lines follow the beds' deposits in date
// order, unless the operator chose one.

#include "StatementMatch.h"
#include "StatementReceipts.h"

#include <QString>

#include <vector>

namespace kv::accounts {

struct ReviewLine {
    Proposal proposal;
    QString bed; // the bed the receipt goes to
    Series kind = Series::Rent;
    bool kindChosen = false; // by the operator
    bool taken = false;
    bool takeable() const { return proposal.state != MatchState::AlreadyReceipted; }
    // The tenant of the bed the receipt goes to.
    QString tenant;
};

class StatementReview {
public:
    StatementReview() = default;
    StatementReview(const Statement& statement, const StatementMatcher& matcher);

    const std::vector<ReviewLine>& lines() const { return m_lines; }
    const std::vector<AsideLine>& aside() const { return m_aside; }
    const QString& dateNote() const { return m_dateNote; }
    int size() const { return int(m_lines.size()); }
    const ReviewLine& line(int i) const { return m_lines.at(size_t(i)); }

    // False when the line cannot be taken (already receipted, or no bed chosen yet).
    bool accept(int i);
    void skip(int i);
    // Another bed (one of the matcher's occupied beds): the kind follows the bed's deposit
    // and the line is taken. False for a bed that is not occupied or a line already receipted.
    bool changeBed(int i, const QString& bed);
    bool changeKind(int i, Series kind);
    // The operator's decisions of an earlier review of the same statement kept, line by line:
    // a skip stays a skip, a bed or kind chosen stays chosen (after receipts were made and the
    // statement is read again).
    void keepDecisions(const StatementReview& earlier);

    int takenCount() const;
    money::Paise takenTotal() const;
    int receiptedCount() const;
    std::vector<AcceptedLine> accepted() const;
    // "12 credits: 9 to receipt (Rs. 81,000), 2 left, 1 already receipted."
    QString summary() const;

private:
    void settleKinds();

    const StatementMatcher* m_matcher = nullptr;
    std::vector<ReviewLine> m_lines;
    std::vector<AsideLine> m_aside;
    QString m_dateNote;
};

} // namespace kv::accounts
