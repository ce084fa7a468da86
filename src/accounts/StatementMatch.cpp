/*
 * Reads the occupied beds, their tenants, dues and deposits once, in the matcher's constructor,
 * into lookup tables whose values are indexes into m_beds, then judges statement lines against
 * those tables. match() goes from certain to doubtful: a line already receipted, a line the
 * statement doubts, the words of the narration, and last the amount. Both sides of a text lookup
 * are reduced to capitals, letters and digits, so spacing and punctuation do not matter.
 * matchAll() then decides the kinds of the strong proposals together, because they draw on the
 * same deposits. The tables are not refreshed after construction, so receipts saved later are seen
 * only by a new matcher.
 */
#include "StatementMatch.h"

#include "Dues.h"

#include "core/Dates.h"
#include "core/Db.h"
#include "io/Values.h"

#include <QMap>
#include <QSet>

#include <algorithm>

namespace kv::accounts {
namespace {

// This order becomes the index of each bed in m_beds, and so the order in which candidates are
// listed.
constexpr const char* kOccupied = "SELECT MasterRoomNo, RoomNo, StudentName, Mobile FROM RoomGraph "
                                  "WHERE Vacant = 'No' ORDER BY MasterRoomNo, RoomNo";
constexpr const char* kActiveTenants =
    "SELECT FormNo, StudentName, Mobile, WhatsappMobile, RoomNo FROM TenantDetails WHERE Status = 'Active'";
constexpr const char* kDeposits =
    "SELECT RoomNo, Rent FROM RepaymentSchedule WHERE Status = 'Yes' AND Type = 'Advance'";
constexpr const char* kAdvancesPaid =
    "SELECT RoomNo, Amount FROM Reciepts WHERE Active = 'Yes' AND Type = 'Advance'";
// The inner join drops a line whose receipt is no longer active, so that line can be proposed and
// receipted again.
constexpr const char* kTakenLines =
    "SELECT s.LineHash, s.SerialNo, s.LineDate, s.Amount, s.Reference, s.Narration, r.RoomNo, r.RecievedFrom "
    "FROM StatementLines s INNER JOIN Reciepts r "
    "ON r.Type = s.ReceiptType AND r.SerialNumber = s.SerialNumber WHERE r.Active = 'Yes'";

// Bed numbers, names and narration words compared as capitals, letters and digits only.
QString compactKey(const QString& text, bool lettersOnly = false)
{
    // "101 A" and "101-a" both give "101A"; with lettersOnly, "Ravi Kumar 2" gives "RAVIKUMAR".
    QString k;
    k.reserve(text.size());
    for (QChar c : text) {
        if (c.isLetter() || (!lettersOnly && c.isDigit()))
            k += c.toUpper();
    }
    return k;
}

// Words a narration puts before a payer's name.
bool honorific(const QString& word)
{
    static const QStringList words = {"MR", "MRS", "MS", "MISS", "SHRI", "SRI", "SMT", "KUM", "KUMARI", "DR"};
    return words.contains(word);
}

// The fields of a narration as banks and UPI apps separate them ("UPI-RAVI KUMAR-ravi@okaxis-
// ...", "BY TRANSFER/UPI/CR/.../ANIL SHARMA/..."), each as its words in capitals.
QList<QStringList> fieldsOf(const QString& narration)
{
    // A blank or full stop ends a word, any other sign ends the field as well. "UPI-RAVI
    // KUMAR-ravi.k@okaxis" gives [UPI], [RAVI, KUMAR], [RAVI, K], [OKAXIS], so a dotted UPI ID
    // still reads as one name.
    QList<QStringList> fields;
    QStringList words;
    QString w;
    const auto endWord = [&] {
        if (!w.isEmpty())
            words << w;
        w.clear();
    };
    for (QChar c : narration) {
        if (c.isLetterOrNumber()) {
            w += c.toUpper();
        } else if (c.isSpace() || c == u'.') {
            endWord();
        } else {
            endWord();
            if (!words.isEmpty())
                fields << words;
            words.clear();
        }
    }
    // The last word and field have no separator after them and would be lost without this.
    endWord();
    if (!words.isEmpty())
        fields << words;
    return fields;
}

// Unlike fieldsOf(), this forgets the field borders: "101-A" becomes 101 and A, which match() can
// join again into a bed key.
QStringList wordsOf(const QString& narration)
{
    QStringList words;
    QString w;
    for (QChar c : narration) {
        if (c.isLetterOrNumber()) {
            w += c.toUpper();
        } else if (!w.isEmpty()) {
            words << w;
            w.clear();
        }
    }
    if (!w.isEmpty())
        words << w;
    return words;
}

bool allDigits(const QString& w)
{
    for (QChar c : w)
        if (!c.isDigit())
            return false;
    return !w.isEmpty();
}

bool allLetters(const QString& w)
{
    for (QChar c : w)
        if (!c.isLetter())
            return false;
    return !w.isEmpty();
}

bool hasDigit(const QString& w)
{
    for (QChar c : w)
        if (c.isDigit())
            return true;
    return false;
}

// The last digit is kept even when it is zero: "0012" gives "12" and "000" gives "0".
QString withoutLeadingZeros(const QString& digits)
{
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits.at(i) == u'0')
        ++i;
    return digits.mid(i);
}

// The same name or mobile reaches a bed from several tables. Listed twice, it would look shared,
// because match() takes a list of exactly one bed as belonging to one tenant.
void addUnique(QList<int>& list, int bed)
{
    if (!list.contains(bed))
        list << bed;
}

} // namespace

QHash<QString, TakenLine> receiptedLines(Db& db)
{
    QHash<QString, TakenLine> taken;
    for (const Row& r : db.query(kTakenLines)) {
        const TakenLine t{r.text(u"SerialNo"), r.text(u"RoomNo"), r.text(u"RecievedFrom")};
        taken.insert(r.text(u"LineHash"), t);
        const QString own = paymentReference(r.text(u"Reference"), r.text(u"Narration"));
        const QString byPayment = paymentHash(dates::fromIso(r.text(u"LineDate")), r.paise(u"Amount"), own);
        // Most lookups may hit either key, the stored hash or this one. An empty hash is left out,
        // since unrelated lines would otherwise share one entry.
        if (!byPayment.isEmpty())
            taken.insert(byPayment, t);
    }
    return taken;
}

StatementMatcher::StatementMatcher(Db& db, const QDate& today)
{
    std::vector<QString> beds;
    QHash<QString, int> byBed; // compact bed key -> index
    for (const Row& r : db.query(kOccupied)) {
        BedFacts f;
        f.bed = r.text(u"MasterRoomNo") + r.text(u"RoomNo");
        f.tenant = r.text(u"StudentName");
        f.mobile = r.text(u"Mobile");
        const QString key = compactKey(f.bed);
        // The first row of a bed wins. A skipped row must add to none of the lists, because beds,
        // m_beds and the indexes in byBed have to stay in step.
        if (key.isEmpty() || byBed.contains(key))
            continue;
        byBed.insert(key, int(m_beds.size()));
        beds.push_back(f.bed);
        m_bedOrder << f.bed;
        m_beds.push_back(f);
    }
    m_bedByKey = byBed;

    // The results are read by position: dues[i] is taken as the dues of m_beds[i].
    const std::vector<BedDues> dues = duesOfBeds(db, beds, today);
    for (size_t i = 0; i < dues.size(); ++i) {
        BedFacts& f = m_beds[i];
        f.balance = dues[i].balance();
        // A name on the due replaces the room graph's name as the tenant shown for the bed, while
        // the mobiles of both are indexed.
        if (dues[i].hasDue && !dues[i].name.isEmpty()) {
            addName(dues[i].name, int(i));
            addMobile(dues[i].mobile, int(i));
            f.tenant = dues[i].name;
        }
        // Beds that owe nothing are not indexed, so the amount rule can never propose them.
        if (f.balance > 0)
            m_bedsByBalance[f.balance] << int(i);
        addName(f.tenant, int(i));
        addMobile(f.mobile, int(i));
    }

    // Tenants whose bed is not among the occupied ones are passed over; the others add more names
    // and mobiles, and their form numbers, to the same bed.
    for (const Row& r : db.query(kActiveTenants)) {
        const auto it = byBed.constFind(compactKey(r.text(u"RoomNo")));
        if (it == byBed.cend())
            continue;
        addName(r.text(u"StudentName"), *it);
        addMobile(r.text(u"Mobile"), *it);
        addMobile(r.text(u"WhatsappMobile"), *it);
        const QString form = r.text(u"FormNo").trimmed();
        if (allDigits(form))
            addUnique(m_bedsByForm[withoutLeadingZeros(form)], *it);
        else if (!form.isEmpty())
            addUnique(m_bedsByForm[compactKey(form)], *it);
    }

    // Deposit still open per bed: the scheduled advances less the active advance receipts. With
    // 10,000 scheduled and 6,000 received, 4,000 is left; with 12,000 received the result is held
    // at 0. A bed with no rows here keeps its default of 0, which makes its payments Rent.
    QHash<int, money::Paise> deposit;
    for (const Row& r : db.query(kDeposits)) {
        const auto it = byBed.constFind(compactKey(r.text(u"RoomNo")));
        if (it != byBed.cend())
            deposit[*it] += r.paise(u"Rent");
    }
    for (const Row& r : db.query(kAdvancesPaid)) {
        const auto it = byBed.constFind(compactKey(r.text(u"RoomNo")));
        if (it != byBed.cend())
            deposit[*it] -= r.paise(u"Amount");
    }
    for (auto it = deposit.cbegin(); it != deposit.cend(); ++it)
        m_beds[size_t(it.key())].depositLeft = std::max<money::Paise>(0, it.value());

    m_taken = receiptedLines(db);
}

void StatementMatcher::addName(const QString& name, int bed)
{
    // One word ("PRIYA") is shared by too many payers to pick a tenant by, and so is a name
    // shorter than five letters.
    const QString key = compactKey(name, true);
    // "RAVI K" passes with five letters in two words; "A. ROY" has only four letters and is not
    // indexed.
    if (key.size() >= 5 && wordsOf(name).size() >= 2)
        addUnique(m_bedsByName[key], bed);
}

void StatementMatcher::addMobile(const QString& mobile, int bed)
{
    // A mobile that cannot be read, or is blank, is not indexed and so matches nothing.
    const io::Mobile m = io::readMobile(mobile);
    if (m.ok && !m.digits.isEmpty())
        addUnique(m_bedsByMobile[m.digits], bed);
}

// Accepts any spacing of the bed number and gives null for a bed that is not occupied. The pointer
// leads into m_beds, so it must not outlive the matcher.
const BedFacts* StatementMatcher::facts(const QString& bed) const
{
    const auto it = m_bedByKey.constFind(compactKey(bed));
    return it == m_bedByKey.cend() ? nullptr : &m_beds[size_t(*it)];
}

// Judges one payment against the deposit as it was loaded, without counting other payments of the
// statement; kindsInOrder() does that. A payment is never split: with 4,000 left, 4,000 is Advance
// and 4,001 is Rent.
Series StatementMatcher::kindFor(const QString& bed, money::Paise amount) const
{
    const BedFacts* f = facts(bed);
    return f && f->depositLeft > 0 && amount <= f->depositLeft ? Series::Advance : Series::Rent;
}

std::vector<Series> StatementMatcher::kindsInOrder(const std::vector<Payment>& payments) const
{
    // Positions are sorted instead of the payments, so the kinds come back in the order the caller
    // passed them. The stable sort keeps payments of one day in their given order.
    std::vector<size_t> order(payments.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return payments[a].date < payments[b].date; });
    std::vector<Series> kinds(payments.size(), Series::Rent);
    QHash<QString, money::Paise> left; // what is left of each bed's deposit
    for (size_t i : order) {
        const Payment& p = payments[i];
        const BedFacts* f = facts(p.bed);
        if (!f)
            continue;
        // Keyed by the bed as m_beds writes it, so "101A" and "101 A" draw on one deposit.
        auto it = left.find(f->bed);
        if (it == left.end())
            it = left.insert(f->bed, f->depositLeft);
        // With 10,000 left, payments of 6,000, 5,000 and 4,000 become Advance, Rent and Advance:
        // the second exceeds the 4,000 remaining and uses none of it, and the third fills it
        // exactly.
        Series kind = p.fixed ? *p.fixed : (*it > 0 && p.amount <= *it ? Series::Advance : Series::Rent);
        // A kind fixed as Advance may exceed what is left, so the remainder is held at zero.
        if (kind == Series::Advance)
            *it = std::max<money::Paise>(0, *it - p.amount);
        kinds[i] = kind;
    }
    return kinds;
}

Proposal StatementMatcher::match(const StatementLine& line) const
{
    Proposal p;
    p.line = line;
    // This comes before all other rules, so a receipted line shows its receipt's bed even if the
    // narration would now point elsewhere.
    if (const auto it = m_taken.constFind(line.hash); it != m_taken.cend()) {
        p.state = MatchState::AlreadyReceipted;
        p.receipt = it->serialNo;
        p.bed = it->bed;
        p.tenant = it->tenant;
        p.reason = QStringLiteral("already receipted as ") + it->serialNo;
        return p;
    }
    // The state stays LeftForOperator and no bed is suggested, whatever the narration says.
    if (!line.doubt.isEmpty()) {
        p.reason = line.doubt;
        return p;
    }

    // Every strong rule's beds, each with the rules that named it, in the order found. A bed,
    // a form number or a mobile names one tenancy, and so does a name only one tenant has; a
    // name several tenants share (two RAHUL SHARMAs) points at none of them, so its beds give
    // way when the narration also names a bed outright.
    QMap<int, QStringList> found;
    QSet<int> named; // beds with a bed, form number, mobile or unshared name of their own
    QSet<int> sure; // beds found by more than a name among other words
    bool specific = false; // a bed, form number or mobile was found
    // Records one rule's beds. "outright" is for a bed, form number or mobile and makes every bed
    // in the list named; a name does so only when a single bed has it. "hint" keeps the bed out of
    // sure, so that rule alone gives no more than a weak match.
    auto note = [&](const QList<int>& beds, const QString& why, bool outright, bool hint = false) {
        specific = specific || outright;
        for (int b : beds) {
            if (!found[b].contains(why))
                found[b] << why;
            if (outright || beds.size() == 1)
                named.insert(b);
            if (!hint)
                sure.insert(b);
        }
    };
    const QStringList words = wordsOf(line.narration);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words.at(i);
        if (hasDigit(w)) {
            // Covers "101A" written as one word; the next test joins "101" with a following single
            // letter. A number without a letter never names a bed.
            if (w.size() >= 2 && w.back().isLetter())
                if (const auto it = m_bedByKey.constFind(w); it != m_bedByKey.cend())
                    note({*it}, QStringLiteral("the narration names bed ") + m_beds[size_t(*it)].bed, true);
            if (i + 1 < words.size() && words.at(i + 1).size() == 1 && words.at(i + 1).front().isLetter())
                if (const auto it = m_bedByKey.constFind(w + words.at(i + 1)); it != m_bedByKey.cend())
                    note({*it}, QStringLiteral("the narration names bed ") + m_beds[size_t(*it)].bed, true);
        }
        // Only a word of exactly ten digits is looked up. A mobile shared by tenants of two beds
        // names both, and the line then goes to the operator.
        if (w.size() == 10 && allDigits(w))
            if (const auto it = m_bedsByMobile.constFind(w); it != m_bedsByMobile.cend())
                note(*it, QStringLiteral("the payer's mobile ") + w + QStringLiteral(" is the tenant's"),
                     true);
        // "FORM 1023", "FORM NO 1023", "FORMNO1023", "FORM1023".
        if (w.startsWith(QLatin1String("FORM"))) {
            // "FORM1023" leaves 1023 at once. "FORM NO 1023" leaves nothing, so NO is stepped over
            // and the following word is taken. "FORMAT" leaves AT, which is not a number and gives
            // no key.
            QString number = w.mid(4);
            if (number.startsWith(QLatin1String("NO")))
                number = number.mid(2);
            qsizetype next = i + 1;
            if (number.isEmpty() && next < words.size()
                && (words.at(next) == u"NO" || words.at(next) == u"NUMBER"))
                ++next;
            if (number.isEmpty() && next < words.size())
                number = words.at(next);
            const QString key = allDigits(number) ? withoutLeadingZeros(number) : QString();
            if (!key.isEmpty())
                if (const auto it = m_bedsByForm.constFind(key); it != m_bedsByForm.cend())
                    note(*it, QStringLiteral("the narration names form number ") + number, true);
        }
        // A tenant's name among other words of a field ("RAVI KUMAR FOR 102B") may be the
        // payer's or not: it points at the bed, and stands against another bed the narration
        // names, but never makes a strong match by itself.
        QString run;
        // Tries the joined words from here, up to four: RAVI, RAVIKUMAR, RAVIKUMARFOR and so on,
        // ending at a word that is not all letters. The keys of m_bedsByName have no blanks
        // either, so a run matches however the name was spaced.
        for (qsizetype j = i; j < words.size() && j < i + 4 && allLetters(words.at(j)); ++j) {
            run += words.at(j);
            if (const auto it = m_bedsByName.constFind(run); it != m_bedsByName.cend())
                note(*it, QStringLiteral("the tenant's name is among the narration's words"), false, true);
        }
    }
    // The payer's name: a whole field of the narration (a title before it aside), or the
    // name of a UPI ID, is the whole of a tenant's name.
    for (const QStringList& field : fieldsOf(line.narration)) {
        QString name;
        bool letters = true;
        for (const QString& w : field) {
            // Titles are dropped only before the name begins: "MR RAVI KUMAR" gives RAVIKUMAR. One
            // later in the field stays part of the name.
            if (name.isEmpty() && honorific(w))
                continue;
            letters = letters && allLetters(w);
            name += w;
        }
        // A field with digits in it is not taken as a name. A UPI ID such as ravikumar@okaxis
        // gives the field RAVIKUMAR, which equals the key of "Ravi Kumar".
        if (letters)
            if (const auto it = m_bedsByName.constFind(name); it != m_bedsByName.cend())
                note(*it, QStringLiteral("the payer's name is the tenant's"), false);
    }

    // A whole-field name is usually found by the word run too; only the stronger reason is kept
    // for display.
    for (QStringList& why : found)
        if (why.contains(QStringLiteral("the payer's name is the tenant's")))
            why.removeAll(QStringLiteral("the tenant's name is among the narration's words"));
    // Say RAHUL SHARMA lives in both 101A and 102B: "RAHUL SHARMA 102B" finds both, only 102B is
    // named, and 101A is dropped. Were he the tenant of 101A alone, both beds would be named and
    // the conflict left to the operator.
    if (specific) {
        for (auto it = found.begin(); it != found.end();)
            it = named.contains(it.key()) ? std::next(it) : found.erase(it);
    }
    // Several rules agreeing on one bed still count as one find; one rule beyond the hint is
    // enough to make it strong.
    if (found.size() == 1) {
        const int b = found.firstKey();
        p.state = MatchState::Proposed;
        p.strength = sure.contains(b) ? MatchStrength::Strong : MatchStrength::Weak;
        p.bed = m_beds[size_t(b)].bed;
        p.tenant = m_beds[size_t(b)].tenant;
        p.kind = kindFor(p.bed, line.amount);
        p.reason = found.first().join(QStringLiteral("; "));
        return p;
    }
    // The state stays LeftForOperator, with the candidates in board order because the map is
    // sorted by bed index.
    if (found.size() > 1) {
        QStringList parts;
        for (auto it = found.cbegin(); it != found.cend(); ++it) {
            p.candidates << m_beds[size_t(it.key())].bed;
            parts << it.value().join(QStringLiteral(", "));
        }
        p.reason = QStringLiteral("several beds fit (") + p.candidates.join(QStringLiteral(", "))
            + QStringLiteral("): ") + parts.join(QStringLiteral("; "));
        return p;
    }

    // Reached only when the narration pointed at no bed. The amount must equal the balance to the
    // paisa, and the match is weak even when one bed alone fits.
    const QList<int> byAmount = m_bedsByBalance.value(line.amount);
    if (byAmount.size() == 1) {
        const BedFacts& f = m_beds[size_t(byAmount.front())];
        p.state = MatchState::Proposed;
        p.strength = MatchStrength::Weak;
        p.bed = f.bed;
        p.tenant = f.tenant;
        p.kind = kindFor(p.bed, line.amount);
        p.reason = QStringLiteral("the amount is the balance due of this bed only");
        return p;
    }
    if (byAmount.size() > 1) {
        for (int b : byAmount)
            p.candidates << m_beds[size_t(b)].bed;
        p.reason = QStringLiteral("the amount is the balance due of %1 beds").arg(byAmount.size());
        return p;
    }
    p.reason = QStringLiteral("no bed, tenant or balance due fits");
    return p;
}

// match() sets each kind as if the payment stood alone. Strong proposals are then decided again
// together, so they share out each deposit; weak ones keep their first kind and use up nothing
// here.
std::vector<Proposal> StatementMatcher::matchAll(const std::vector<StatementLine>& lines) const
{
    std::vector<Proposal> out;
    out.reserve(lines.size());
    std::vector<Payment> payments;
    std::vector<size_t> proposed;
    for (const StatementLine& l : lines) {
        out.push_back(match(l));
        if (out.back().state == MatchState::Proposed && out.back().strength == MatchStrength::Strong) {
            proposed.push_back(out.size() - 1);
            payments.push_back({out.back().bed, l.date, l.amount, std::nullopt});
        }
    }
    const std::vector<Series> kinds = kindsInOrder(payments);
    for (size_t i = 0; i < proposed.size(); ++i)
        out[proposed[i]].kind = kinds[i];
    return out;
}

} // namespace kv::accounts
