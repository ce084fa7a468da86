#include "Birthdays.h"

#include "core/Db.h"
#include "core/SettingsSnapshot.h"
#include "core/SmsSender.h"

#include <QLocale>

#include <optional>

namespace kv::birthday {
namespace {

constexpr const char* kToday =
    "SELECT rowid AS RowKey, BdayName, BdayMobile, RunToday FROM BDayDetails "
    "WHERE BMonth = ? AND BDay = ? ORDER BY BdayName";
constexpr const char* kMarkGreeted = "UPDATE BDayDetails SET RunToday = ? WHERE rowid = ?";

Rows todaysPeople(Db& db, const QDate& today)
{
    // BMonth holds the English abbreviation whatever the machine's language.
    const QLocale english = QLocale::c();
    return db.query(kToday, {english.toString(today, QStringLiteral("MMM")),
                             today.toString(QStringLiteral("dd"))});
}

} // namespace

Ticker GetBdayRem(Db& db, const QDate& today)
{
    Ticker t;
    Rows rows;
    try {
        rows = todaysPeople(db, today);
    } catch (const DbError&) {
        return t;
    }
    for (const Row& r : rows)
        t.text += r.text(u"BdayName") + QLatin1Char(' ') + r.text(u"BdayMobile") + QStringLiteral(" | ");
    t.visible = !rows.empty();
    return t;
}

QString greetingText(const QString& name, const QString& businessName)
{
    return QStringLiteral("Dear ") + name
           + QStringLiteral(" Many Many Happy Returns of the day, Have Wonderful Year ahead... From ")
           + businessName;
}

int SendJoinSMS(Db& db, const QDate& today, const SettingsSnapshot& settings, SmsSender& sms)
{
    Rows rows;
    try {
        rows = todaysPeople(db, today);
    } catch (const DbError&) {
        return 0;
    }
    std::optional<Db::Transaction> tx;
    try {
        tx.emplace(db);
    } catch (const DbError&) {
    }
    int sent = 0;
    for (const Row& r : rows) {
        if (r.text(u"RunToday") != QLatin1String("No"))
            continue;
        sms.sendSms(r.text(u"BdayMobile"), greetingText(r.text(u"BdayName"), settings.businessName));
        ++sent;
        try {
            db.exec(kMarkGreeted, {QStringLiteral("Yes"), r.value(u"RowKey")});
        } catch (const DbError&) {
        }
    }
    if (tx) {
        try {
            tx->commit();
        } catch (const DbError&) {
        }
    }
    return sent;
}

} // namespace kv::birthday
