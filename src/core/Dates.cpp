/*
 * Turns dates into the program's text forms and back. Reading stored text and writing
 * day-month-year both take a direct path over the characters first and leave what it cannot handle
 * to Qt. An invalid date becomes empty text and unreadable text an invalid QDate, so failure
 * passes through as a value and callers check isValid() or emptiness.
 */
#include "Dates.h"

#include <QLocale>

namespace kv::dates {
namespace {
const QLocale& english()
{
    static const QLocale locale(QLocale::English);
    return locale;
}
} // namespace

namespace {
constexpr const char* kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "dd-MMM-yyyy" or "dd-MM-yyyy" put together directly: the lists and the board write tens of
// thousands of dates at a time, and a formatted toString() parses its pattern at every call.
// Years outside four digits go through Qt's own formatting.
QString dayMonthYear(const QDate& d, bool monthName)
{
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day); // one conversion for the three
    // Eleven characters fit the longer form exactly; there is no terminator, so the length n must
    // go along.
    char16_t chars[11];
    if (const int n = writeDayMonthYear(chars, year, month, day, monthName))
        return QString(reinterpret_cast<const QChar*>(chars), n);
    return monthName ? english().toString(d, QStringLiteral("dd-MMM-yyyy")) : d.toString(QStringLiteral("dd-MM-yyyy"));
}
} // namespace

bool storedParts(QByteArrayView t, int& year, int& month, int& day)
{
    const auto digit = [&t](int i) { return t[i] >= '0' && t[i] <= '9'; };
    // The size is tested first, so the fixed positions after it exist. "2026-02-18 10:30" gives
    // 2026, 2, 18, and "2026-13-40" also passes, with 13 and 40: callers must check the parts.
    if (t.size() < 10 || t[4] != '-' || t[7] != '-' || !digit(0) || !digit(1) || !digit(2) || !digit(3)
        || !digit(5) || !digit(6) || !digit(8) || !digit(9))
        return false;
    const auto number = [&t](int from, int count) {
        int n = 0;
        for (int i = from; i < from + count; ++i)
            n = n * 10 + (t[i] - '0');
        return n;
    };
    year = number(0, 4);
    month = number(5, 2);
    day = number(8, 2);
    return true;
}

QDate fromStored(QByteArrayView stored)
{
    if (stored.isEmpty())
        return {};
    if (int y, m, d; storedParts(stored, y, m, d))
        return QDate(y, m, d);
    return QDate::fromString(QLatin1String(stored.data(), std::min<qsizetype>(stored.size(), 10)), Qt::ISODate);
}

int writeDayMonthYear(char16_t* out, int year, int month, int day, bool monthName)
{
    // Besides refusing bad dates, this keeps the month within 1 to 12 for the kShortMonths lookup
    // and both halves of the year within the two digits that two() can write.
    if (year < 1000 || year > 9999 || !QDate::isValid(year, month, day))
        return 0;
    char16_t* p = out;
    auto two = [&p](int n) {
        *p++ = char16_t('0' + n / 10);
        *p++ = char16_t('0' + n % 10);
    };
    two(day);
    *p++ = u'-';
    if (monthName) {
        for (const char* m = kShortMonths[month - 1]; *m; ++m)
            *p++ = char16_t(*m);
    } else {
        two(month);
    }
    *p++ = u'-';
    // The year goes out in halves: 2026 is 20, then 26.
    two(year / 100);
    two(year % 100);
    return int(p - out);
}

QString screen(const QDate& d) { return d.isValid() ? dayMonthYear(d, true) : QString(); }

QString message(const QDate& d) { return d.isValid() ? dayMonthYear(d, false) : QString(); }

QString fileStamp(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString(); }

QString iso(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); }

QDate fromIso(const QString& text) { return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd")); }

namespace {
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "15-Dec-2026" read directly: lists show every date this way, and a long export reads
// tens of thousands of them.
QDate fromScreen(QStringView t)
{
    // The length and both dashes fix where each part stands: day at 0, month at 3, year at 7.
    if (t.size() != 11 || t[2] != u'-' || t[6] != u'-')
        return {};
    bool okDay = false, okYear = false;
    const int day = t.mid(0, 2).toInt(&okDay);
    const int year = t.mid(7, 4).toInt(&okYear);
    if (!okDay || !okYear)
        return {};
    for (int m = 0; m < 12; ++m)
        if (t.mid(3, 3).compare(QLatin1String(kMonthNames[m]), Qt::CaseInsensitive) == 0)
            return QDate(year, m + 1, day);
    return {};
}
} // namespace

QDate fromAnyForm(QStringView text)
{
    const QStringView t = text.trimmed();
    // The form shown on screens is tried first because it is read without parsing a pattern.
    // "18-02-2026" has 10 characters, so it fails there, fails as year first, and is read by the
    // last form.
    QDate d = fromScreen(t);
    if (!d.isValid())
        d = QDate::fromString(t.toString(), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(t.toString(), QStringLiteral("dd-MM-yyyy"));
    return d;
}

QString monthName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromLatin1(kMonthNames[month - 1]) : QString();
}

QString dayOfMonth(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd")) : QString(); }

QString monthName(const QDate& d) { return d.isValid() ? monthName(d.month()) : QString(); }

QString monthYear(const QDate& d)
{
    return d.isValid() ? english().toString(d, QStringLiteral("MMM-yyyy")) : QString();
}

int age(const QDate& birth, const QDate& day)
{
    // 0 stands for an unknown or future birth date as well as for a child under one year.
    if (!birth.isValid() || !day.isValid() || day < birth)
        return 0;
    int years = day.year() - birth.year();
    // Takes off the year whose birthday is still to come: born 15-Dec-2000, the age on 14-Dec-2026
    // is 26 - 1 = 25, and 26 a day later. A birth on 29 February counts from 1 March in a common
    // year.
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
        --years;
    return years;
}

} // namespace kv::dates
