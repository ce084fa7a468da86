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

QString screen(const QDate& d)
{
    return d.isValid() ? english().toString(d, QStringLiteral("dd-MMM-yyyy")) : QString();
}

QString message(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QString(); }

QString fileStamp(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString(); }

QString iso(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); }

QDate fromIso(const QString& text) { return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd")); }

QString dayOfMonth(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd")) : QString(); }

QString monthName(const QDate& d)
{
    return d.isValid() ? english().toString(d, QStringLiteral("MMM")) : QString();
}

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
