/*
 * Holds the operator's decisions on each credit, starting from the matcher's proposals, and hands
 * the taken lines on as accepted(). Each change to a decision ends in settleKinds(), because
 * taking, skipping or moving one line can change what is left of a deposit for the others. The
 * review keeps a pointer to the matcher, which must therefore outlive it.
 */
#include "StatementReview.h"

#include <QHash>

namespace kv::accounts {

StatementReview::StatementReview(const Statement& statement, const StatementMatcher& matcher)
    : m_matcher(&matcher), m_aside(statement.aside), m_dateNote(statement.dateNote)
{
    m_lines.reserve(statement.credits.size());
    for (const Proposal& p : matcher.matchAll(statement.credits)) {
        ReviewLine l;
        l.proposal = p;
        l.bed = p.bed;
        l.tenant = p.tenant;
        l.kind = p.kind;
        l.taken = p.state == MatchState::Proposed && p.strength == MatchStrength::Strong;
        m_lines.push_back(l);
    }
    settleKinds();
}

// Only taken lines with a bed use up deposits; the rest keep the kind they have. If an earlier
// Advance is skipped, a later payment to that bed can turn from Rent into Advance.
void StatementReview::settleKinds()
{
    if (!m_matcher)
        return;
    std::vector<StatementMatcher::Payment> payments;
    std::vector<size_t> which;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const ReviewLine& l = m_lines[i];
        if (!l.taken || !l.takeable() || l.bed.isEmpty())
            continue;
        which.push_back(i);
        // A kind the operator chose is passed as fixed, so it is kept but still counts against the
        // deposit.
        payments.push_back({l.bed, l.proposal.line.date, l.proposal.line.amount,
                            l.kindChosen ? std::optional<Series>(l.kind) : std::nullopt});
    }
    const std::vector<Series> kinds = m_matcher->kindsInOrder(payments);
    for (size_t k = 0; k < which.size(); ++k)
        m_lines[which[k]].kind = kinds[k];
}

bool StatementReview::accept(int i)
{
    ReviewLine& l = m_lines.at(size_t(i));
    if (!l.takeable() || l.bed.isEmpty())
        return false;
    l.taken = true;
    settleKinds();
    return true;
}

void StatementReview::skip(int i)
{
    m_lines.at(size_t(i)).taken = false;
    settleKinds();
}

bool StatementReview::changeBed(int i, const QString& bed)
{
    ReviewLine& l = m_lines.at(size_t(i));
    const BedFacts* f = m_matcher ? m_matcher->facts(bed) : nullptr;
    if (!l.takeable() || !f)
        return false;
    l.bed = f->bed;
    l.tenant = f->tenant;
    // A kind chosen for the former bed does not carry over; the new bed's deposit decides afresh.
    l.kindChosen = false;
    l.kind = m_matcher->kindFor(f->bed, l.proposal.line.amount);
    l.taken = true;
    settleKinds();
    return true;
}

bool StatementReview::changeKind(int i, Series kind)
{
    ReviewLine& l = m_lines.at(size_t(i));
    if (!l.takeable())
        return false;
    // The choice is also stored for a line not yet taken, and counts once it is.
    l.kind = kind;
    l.kindChosen = true;
    settleKinds();
    return true;
}

void StatementReview::keepDecisions(const StatementReview& earlier)
{
    // Lines are paired by hash, not by position, so the new reading may hold more lines or another
    // order.
    QHash<QString, const ReviewLine*> before;
    for (const ReviewLine& l : earlier.m_lines)
        before.insert(l.proposal.line.hash, &l);
    for (ReviewLine& l : m_lines) {
        const ReviewLine* e = before.value(l.proposal.line.hash);
        // A line receipted since the earlier review keeps its new state, and a line with no
        // earlier decision keeps its proposal.
        if (!e || !l.takeable() || !e->takeable())
            continue;
        l.taken = e->taken;
        // A bed no longer occupied is not carried over; the line keeps the bed newly proposed, if
        // there is one.
        if (!e->bed.isEmpty() && (!m_matcher || m_matcher->facts(e->bed))) {
            l.bed = e->bed;
            l.tenant = e->tenant;
        }
        l.kind = e->kind;
        l.kindChosen = e->kindChosen;
    }
    settleKinds();
}

int StatementReview::takenCount() const
{
    int n = 0;
    for (const ReviewLine& l : m_lines)
        n += l.taken ? 1 : 0;
    return n;
}

money::Paise StatementReview::takenTotal() const
{
    money::Paise total = 0;
    for (const ReviewLine& l : m_lines)
        if (l.taken)
            total += l.proposal.line.amount;
    return total;
}

int StatementReview::receiptedCount() const
{
    int n = 0;
    for (const ReviewLine& l : m_lines)
        n += l.takeable() ? 0 : 1;
    return n;
}

std::vector<AcceptedLine> StatementReview::accepted() const
{
    std::vector<AcceptedLine> out;
    // A line marked as taken is still left out if it has no bed.
    for (const ReviewLine& l : m_lines)
        if (l.taken && l.takeable() && !l.bed.isEmpty())
            out.push_back({l.proposal.line, l.bed, l.kind});
    return out;
}

QString StatementReview::summary() const
{
    const int taken = takenCount();
    const int receipted = receiptedCount();
    // Skipped is what remains: 12 credits with 9 taken and 1 receipted give 2. This holds because
    // a receipted line is never marked as taken.
    QString text = QStringLiteral("%1 credits: %2 to receipt (Rs. %3), %4 skipped, %5 already receipted.")
                       .arg(size())
                       .arg(taken)
                       .arg(money::text(takenTotal()))
                       .arg(size() - taken - receipted)
                       .arg(receipted);
    if (!m_aside.empty())
        text += QStringLiteral(" %1 other lines give no receipt (listed with why).").arg(m_aside.size());
    return text;
}

} // namespace kv::accounts
