/*
 * Reads the amounts, debit or credit words, dates and mobile numbers found in the cells of a
 * sheet. Each reader first normalises the text, then takes only forms that match as a whole, so
 * doubtful text is reported as unreadable, unmarked or an invalid date rather than guessed. Dates
 * written as two numbers and a year need an order from outside: DateColumn works it out from a
 * whole column, and its note explains the choice to the operator. readDate is then called with
 * that order for each cell.
 */
#include "Values.h"

#include "XlsxReader.h"

#include <QRegularExpression>

#include <cmath>

namespace kv::io {
namespace {

// Expects text already simplified and in lower case; the empty string counts as a placeholder too.
bool placeholder(const QString& lower)
{
    static const QStringList words = {"",    "-",   "--",   "---", "\u2013", "\u2014", "nil", "null",
                                      "na",  "n/a", "n.a.", "none", "nan",   "...",    ".",   "*"};
    return words.contains(lower);
}

// Unmarked gives way to the other side. When both are marked and differ, the first is returned and
// the flag raised; the flag is never lowered, so one conflict in a chain of calls sticks.
Side combine(Side a, Side b, bool* conflict)
{
    if (a == Side::Unmarked)
        return b;
    if (b != Side::Unmarked && b != a)
        *conflict = true;
    return a;
}

// The digits of an amount with its thousands commas (Indian or western grouping).
std::optional<money::Paise> plainNumber(QString t)
{
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression grouped(QStringLiteral("^\\d{1,3}(,\\d{2,3})*(\\.\\d+)?$"));
    if (t.contains(u',')) {
        // "12,34,567.50" and "1,234,567.50" both pass and lose their commas; "1,2" fails, as a
        // group after a comma needs two or three digits.
        if (!grouped.match(t).hasMatch())
            return std::nullopt;
        t.remove(u',');
    }
    if (std::optional<money::Paise> p = money::parse(t); p && !t.startsWith(u'-'))
        return p;
    // For figures written with three or more decimals that money::parse did not take: they pass
    // only when nothing below a paisa is lost. "1500.0000" becomes 150000, while "12.345" would be
    // 1234.5 and is refused.
    static const QRegularExpression longFraction(QStringLiteral("^\\d+\\.\\d{3,}$"));
    if (!longFraction.match(t).hasMatch())
        return std::nullopt;
    const double v = t.toDouble() * 100.0;
    // The tolerance absorbs the binary rounding of the double; up to 1e15 a double still holds
    // every whole number exactly.
    if (std::abs(v - std::round(v)) > 1e-4 || v > 1e15)
        return std::nullopt;
    return money::Paise(std::llround(v));
}

// Any beginning of at least three letters will do, as three already tell the months apart: "jun"
// is 6, "jul" is 7. 0 means no month.
int monthOf(const QString& word)
{
    static const char* const names[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
    const QString w = word.toLower();
    if (w.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i) {
        const QLatin1String name(names[i]);
        if (name.startsWith(w) || (w == QLatin1String("sept") && i == 8))
            return i + 1;
    }
    return 0;
}

// Two digits mean 20xx unless that day lies after `latest`: with a latest of 2026-12-31, "98"
// becomes 2098 and then 1998. Without a valid `latest` the year stays in the 2000s. An impossible
// day or month gives an invalid date.
QDate withYear(const QString& yearText, int month, int day, const QDate& latest)
{
    int year = yearText.toInt();
    if (yearText.size() == 2) {
        year += 2000;
        const QDate d(year, month, day);
        if (latest.isValid() && d.isValid() && d > latest)
            year -= 100;
    }
    return QDate(year, month, day);
}

// "15/12/2026" and the like: the two leading numbers and the year.
const QRegularExpression& numericForm()
{
    // Shared by readDate and DateColumn, so the order is judged on the same texts it is later
    // applied to.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})[-/. ](\\d{1,2})[-/. ](\\d{4}|\\d{2})$"));
    return re;
}

// Cuts a time from the end only: "15/12/2026 10:30 PM" leaves "15/12/2026". The colon is required,
// so the blanks of "15 12 2026" are not mistaken for the start of a time.
QString withoutTime(const QString& text)
{
    static const QRegularExpression time(
        QStringLiteral("(,?\\s+|T)\\d{1,2}:\\d{2}(:\\d{2}(\\.\\d+)?)?\\s*([ap]\\.?m\\.?)?(\\s*(ist|utc|gmt)"
                       "([+-]\\d{2}:?\\d{2})?)?$"),
        QRegularExpression::CaseInsensitiveOption);
    QString t = text.simplified();
    t.remove(time);
    return t;
}

} // namespace

bool isBlank(const QString& text) { return placeholder(text.simplified().toLower()); }

Amount readAmount(const QString& text)
{
    Amount a;
    QString t = text.simplified().toLower();
    if (placeholder(t))
        return a;
    // Every early return from here on means unreadable; only the end of the method turns it into a
    // value.
    a.kind = Amount::Kind::Unreadable;
    bool conflict = false;
    Side side = Side::Unmarked;
    // A Cr/Dr word at either end, glued to the figure or apart, in brackets or with a dot.
    static const QRegularExpression lead(QStringLiteral("^\\(?\\s*(cr|dr|credit|debit)\\b\\.?\\s*\\)?\\s*"));
    static const QRegularExpression trail(QStringLiteral("\\s*\\(?\\s*(cr|dr|credit|debit)\\.?\\s*\\)?$"));
    for (const QRegularExpression* re : {&lead, &trail}) {
        const QRegularExpressionMatch m = re->match(t);
        if (!m.hasMatch())
            continue;
        side = combine(side, m.captured(1).startsWith(u'c') ? Side::Credit : Side::Debit, &conflict);
        // What the words alone say, kept apart from `side`, into which the sign is merged further
        // down.
        a.word = side;
        t.remove(m.capturedStart(), m.capturedLength());
    }
    // Has to go before the signs are read: the dash of "500/-" would otherwise make the amount
    // negative.
    if (t.endsWith(QLatin1String("/-")))
        t.chop(2);
    // The dot belongs to the match, so "rs.500" leaves "500" and not ".500".
    static const QRegularExpression currency(QStringLiteral("inr|rs\\.?|\u20b9"));
    t.remove(currency);
    t.remove(u' ');
    bool negative = false;
    bool positive = false;
    // Signs and brackets around the figure, in any order the exports write them.
    for (bool again = true; again && !t.isEmpty();) {
        // Each round strips one mark and asks for another: "(-500)" becomes "-500", then "500".
        // Two negative marks do not cancel out; the amount is simply negative.
        again = false;
        if (t.startsWith(u'(') && t.endsWith(u')')) {
            negative = true;
            t = t.mid(1, t.size() - 2);
            again = true;
        } else if (t.startsWith(u'-') || t.startsWith(u'\u2212')) {
            negative = true;
            t.remove(0, 1);
            again = true;
        } else if (t.startsWith(u'+')) {
            positive = true;
            t.remove(0, 1);
            again = true;
        } else if (t.endsWith(u'-')) {
            negative = true;
            t.chop(1);
            again = true;
        }
    }
    if (negative && positive)
        return a;
    // A minus stands for debit and a plus for credit, and a word must agree: "-500 dr" is a debit,
    // "-500 cr" is a conflict and stays unreadable.
    if (negative)
        side = combine(Side::Debit, side, &conflict);
    else if (positive)
        side = combine(Side::Credit, side, &conflict);
    if (conflict)
        return a;
    const std::optional<money::Paise> p = plainNumber(t);
    if (!p)
        return a;
    a.kind = Amount::Kind::Value;
    a.paise = *p;
    a.side = side;
    // The sign is that of the figure itself: "500 dr" has the side Debit but the sign 0.
    a.sign = negative ? -1 : positive ? 1 : 0;
    return a;
}

// Drops all but the letters and compares the whole rest, so "Cr." and "(CR)" are credit, while
// "paid to" becomes "paidto" and stays unmarked.
Side sideWord(const QString& text)
{
    QString w;
    for (QChar c : text)
        if (c.isLetter())
            w += c.toLower();
    static const QStringList credit = {"c", "cr", "credit", "credited", "received", "receive", "deposit", "in"};
    static const QStringList debit = {"d",    "dr",   "debit", "debited",    "paid",
                                      "sent", "send", "out",   "withdrawal", "withdrawn"};
    if (credit.contains(w))
        return Side::Credit;
    if (debit.contains(w))
        return Side::Debit;
    return Side::Unmarked;
}

// `order` matters only for the all-number day and month form; year-first dates and month names
// speak for themselves. An invalid QDate is the answer for text of no known form and for
// impossible days such as 31/02/2026.
QDate readDate(const QString& text, DayMonthOrder order, const QDate& latest)
{
    const QString t = withoutTime(text);
    if (t.isEmpty())
        return {};
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression serial(QStringLiteral("^\\d{5}(\\.\\d+)?$"));
    static const QRegularExpression dayName(QStringLiteral(
        "^(\\d{1,2})(?:st|nd|rd|th)?[-/., ]+([A-Za-z]{3,9})\\.?[-/., ]+(\\d{4}|\\d{2})$"));
    static const QRegularExpression nameDay(QStringLiteral(
        "^([A-Za-z]{3,9})\\.?[-/. ]+(\\d{1,2})(?:st|nd|rd|th)?,?[-/. ]+(\\d{4}|\\d{2})$"));
    QRegularExpressionMatch m = iso.match(t);
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if ((m = numericForm().match(t)).hasMatch()) {
        int day = m.captured(1).toInt();
        int month = m.captured(2).toInt();
        // There is no second try the other way round: "15/12/2026" read month first asks for month
        // 15 and comes back invalid.
        if (order == DayMonthOrder::MonthFirst)
            std::swap(day, month);
        return withYear(m.captured(3), month, day, latest);
    }
    if ((m = dayName.match(t)).hasMatch()) {
        const int month = monthOf(m.captured(2));
        return month ? withYear(m.captured(3), month, m.captured(1).toInt(), latest) : QDate();
    }
    if ((m = nameDay.match(t)).hasMatch()) {
        const int month = monthOf(m.captured(1));
        return month ? withYear(m.captured(3), month, m.captured(2).toInt(), latest) : QDate();
    }
    if ((m = compact.match(t)).hasMatch()) {
        const int year = m.captured(1).toInt();
        // Keeps other eight-digit numbers from passing as dates: "98765432" would be the year
        // 9876.
        return year >= 1900 && year <= 2200
            ? QDate(year, m.captured(2).toInt(), m.captured(3).toInt())
            : QDate();
    }
    // Only exactly five digits, with or without a fraction, are taken as a spreadsheet's day
    // number.
    if (serial.match(t).hasMatch())
        return excelSerialDate(t.toDouble());
    return {};
}

// A number above 12 can only be a day, so such lines decide: 15/12 speaks for day first, 12/15 for
// month first. 05/06 fits both, and the first of these becomes the example; 06/06 is the same date
// either way and is passed over.
DateColumn::DateColumn(const QStringList& texts)
{
    int dayFirst = 0, monthFirst = 0;
    for (const QString& text : texts) {
        const QString t = withoutTime(text);
        const QRegularExpressionMatch m = numericForm().match(t);
        if (!m.hasMatch())
            continue;
        const int a = m.captured(1).toInt();
        const int b = m.captured(2).toInt();
        if (a > 12 && b <= 12)
            ++dayFirst;
        else if (b > 12 && a <= 12)
            ++monthFirst;
        else if (a != b && a >= 1 && b >= 1 && m_example.isEmpty())
            m_example = t;
    }
    // Votes for both sides leave the order at its initial value; only an undisputed month-first
    // column changes it.
    m_mixed = dayFirst > 0 && monthFirst > 0;
    if (monthFirst > 0 && dayFirst == 0)
        m_order = DayMonthOrder::MonthFirst;
    m_assumed = dayFirst == 0 && monthFirst == 0 && !m_example.isEmpty();
}

// Empty when there is nothing to tell, as when the file itself proves day first or holds no such
// dates. A mixed column is answered first, ahead of the single-order cases.
QString DateColumn::note() const
{
    const auto shown = [this](DayMonthOrder o) {
        return readDate(m_example, o).toString(QStringLiteral("dd-MMM-yyyy"));
    };
    if (m_mixed)
        return QStringLiteral("Some dates of the file can only be day/month and others only month/day: "
                              "they were read as day/month, and the lines that do not fit are listed as "
                              "unreadable.");
    if (m_assumed)
        return QStringLiteral("Dates such as %1 were read as day/month (%2): no line of the file says otherwise.")
            .arg(m_example, shown(DayMonthOrder::DayFirst));
    if (m_order == DayMonthOrder::MonthFirst)
        return m_example.isEmpty()
            ? QStringLiteral("Dates were read as month/day, as the file writes them.")
            : QStringLiteral("Dates were read as month/day, as the file writes them (%1 is %2).")
                  .arg(m_example, shown(DayMonthOrder::MonthFirst));
    return {};
}

// Gives the ten bare digits. Blank text returns early with no digits and without being marked as
// wrong; text that is no single number sets ok to false.
Mobile readMobile(const QString& text)
{
    Mobile m;
    QString t = text.trimmed();
    if (t.isEmpty())
        return m;
    // A spreadsheet may keep the number as "9876543210.0".
    static const QRegularExpression asNumber(QStringLiteral("^\\d+\\.0+$"));
    // Cut off before the loop, which skips dots: the final 0 would otherwise count as an eleventh
    // digit.
    if (asNumber.match(t).hasMatch())
        t = t.left(t.indexOf(u'.'));
    QString digits;
    bool plus = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c.isDigit()) {
            digits += c;
        } else if (c == u'+' && digits.isEmpty() && !plus) {
            plus = true;
        } else if (!(c.isSpace() || c == u'-' || c == u'(' || c == u')' || c == u'.')) {
            m.ok = false; // a second number after "/" or ",", a word, an extension
            return m;
        }
    }
    // "+91 98765 43210" has 12 digits and loses the 91; "098765 43210" has 11 and loses the 0. A
    // ten-digit number that itself begins with 91 is left whole, because the length is tested
    // first.
    if (digits.size() == 12 && digits.startsWith(QLatin1String("91")))
        digits = digits.mid(2);
    else if (!plus && digits.size() == 11 && digits.startsWith(u'0'))
        digits = digits.mid(1);
    else if (plus)
        digits.clear(); // "+" with anything but 91 and ten digits
    if (digits.size() != 10) {
        m.ok = false;
        return m;
    }
    m.digits = digits;
    return m;
}

} // namespace kv::io
