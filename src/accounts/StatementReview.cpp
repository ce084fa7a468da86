#include "StatementReview.h"

namespace kv::accounts {

StatementReview::StatementReview(const Statement& statement, const StatementMatcher& matcher)
    : m_matcher(&matcher)
{
    m_lines.reserve(statement.credits.size());
    for (const Proposal& p : matcher.matchAll(statement.credits)) {
        ReviewLine l;
        l.proposal = p;
        l.bed = p.bed;
        l.kind = p.kind;
        l.taken = p.state == MatchState::Proposed;
        m_lines.push_back(l);
    }
}

bool StatementReview::accept(int i)
{
    ReviewLine& l = m_lines.at(size_t(i));
    if (!l.takeable() || l.bed.isEmpty())
        return false;
    l.taken = true;
    return true;
}

void StatementReview::skip(int i) { m_lines.at(size_t(i)).taken = false; }

bool StatementReview::changeBed(int i, const QString& bed)
{
    ReviewLine& l = m_lines.at(size_t(i));
    const BedFacts* f = m_matcher ? m_matcher->facts(bed) : nullptr;
    if (!l.takeable() || !f)
        return false;
    l.bed = f->bed;
    l.kind = m_matcher->kindFor(f->bed, l.proposal.line.amount);
    l.taken = true;
    return true;
}

bool StatementReview::changeKind(int i, Series kind)
{
    ReviewLine& l = m_lines.at(size_t(i));
    if (!l.takeable())
        return false;
    l.kind = kind;
    return true;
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
    for (const ReviewLine& l : m_lines)
        if (l.taken && l.takeable() && !l.bed.isEmpty())
            out.push_back({l.proposal.line, l.bed, l.kind});
    return out;
}

QString StatementReview::summary() const
{
    const int taken = takenCount();
    const int receipted = receiptedCount();
    return QStringLiteral("%1 credits: %2 to receipt (Rs. %3), %4 skipped, %5 already receipted.")
        .arg(size())
        .arg(taken)
        .arg(money::text(takenTotal()))
        .arg(size() - taken - receipted)
        .arg(receipted);
}

} // namespace kv::accounts
