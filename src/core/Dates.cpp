#include "Dates.h"

#include <QLocale>

namespace kv::dates {

QString screen(const QDate& d)
{
    static const QLocale english(QLocale::English);
    return d.isValid() ? english.toString(d, QStringLiteral("dd-MMM-yyyy")) : QString();
}

QString message(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("dd-MM-yyyy")) : QString(); }

QString fileStamp(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString(); }

QString iso(const QDate& d) { return d.isValid() ? d.toString(Qt::ISODate) : QString(); }

QDate fromIso(const QString& text) { return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd")); }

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
