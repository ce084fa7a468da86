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
    if (year < 1000 || year > 9999)
        return monthName ? english().toString(d, QStringLiteral("dd-MMM-yyyy"))
                         : d.toString(QStringLiteral("dd-MM-yyyy"));
    QString s(monthName ? 11 : 10, Qt::Uninitialized);
    QChar* p = s.data();
    auto two = [&p](int n) {
        *p++ = QLatin1Char(char('0' + n / 10));
        *p++ = QLatin1Char(char('0' + n % 10));
    };
    two(day);
    *p++ = u'-';
    if (monthName) {
        for (const char* m = kShortMonths[month - 1]; *m; ++m)
            *p++ = QLatin1Char(*m);
    } else {
        two(month);
    }
    *p++ = u'-';
    two(year / 100);
    two(year % 100);
    return s;
}
} // namespace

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
    if (!birth.isValid() || !day.isValid() || day < birth)
        return 0;
    int years = day.year() - birth.year();
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day()))
        --years;
    return years;
}

} // namespace kv::dates
