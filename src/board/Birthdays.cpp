/*
 * Finds the people whose birthday is today, for a ticker line and for greetings. Both take their
 * rows from the same query, so they agree on who is meant. Greetings are built one person at a
 * time, then stored together with the marks in one transaction, and reach the caller's outbox only
 * after the commit.
 */
#include "Birthdays.h"

#include "core/Dates.h"
#include "core/Db.h"
#include "core/SettingsSnapshot.h"
#include "core/MessageRouting.h"
#include "core/Outbox.h"

namespace kv::board {
namespace {

// The rowid is fetched as the key for the mark, so two people with the same name and number are
// still told apart.
constexpr const char* kToday = "SELECT rowid AS RowKey, BdayName, BdayMobile, RunToday FROM BDayDetails "
                               "WHERE BMonth = ? AND BDay = ? ORDER BY BdayName";
constexpr const char* kMarkGreeted = "UPDATE BDayDetails SET RunToday = ? WHERE rowid = ?";

Rows todaysPeople(Db& db, const QDate& today)
{
    return db.query(kToday, {dates::monthName(today), dates::dayOfMonth(today)});
}

} // namespace

BirthdayTicker birthdayTicker(Db& db, const QDate& today)
{
    BirthdayTicker t;
    Rows rows;
    try {
        rows = todaysPeople(db, today);
    } catch (const DbError&) {
        return t;
    }
    // Each person ends with the separator, the last one too: two people give "A 1 | B 2 | ".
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

int sendGreetings(Db& db, const QDate& today, const SettingsSnapshot& settings, Outbox& outbox)
{
    // Collects in a private outbox, so a failure leaves the caller's one untouched.
    Outbox greetings(outbox.at());
    try {
        const Rows rows = todaysPeople(db, today);
        Db::Transaction tx(db);
        for (const Row& r : rows) {
            // Only the exact text "No" is greeted; an empty or any other value is passed over.
            if (r.text(u"RunToday") != QLatin1String("No"))
                continue;
            TenantMessage m;
            m.kind = MessageKind::Birthday;
            m.name = r.text(u"BdayName");
            m.mobile = r.text(u"BdayMobile");
            m.text = greetingText(m.name, settings.businessName);
            m.parameters = {m.name, settings.businessName};
            // A separate outbox for each person shows whether any channel took the message. A chat
            // offer alone counts as taken.
            Outbox one(outbox.at());
            addTenantMessage(db, settings, one, m);
            if (one.empty() && one.chatOffers().empty())
                continue; // no channel takes it today: not marked, greeted when one does
            try {
                db.exec(kMarkGreeted, {QStringLiteral("Yes"), r.value(u"RowKey")});
            } catch (const DbError&) {
                continue; // not marked: greeted at a later load
            }
            // Added only after the mark has worked, so a failed mark drops that greeting while the
            // others go on.
            greetings.append(one);
        }
        greetings.store(db); // with the marks: a person is never marked greeted for a lost message
        tx.commit();
    } catch (const DbError&) {
        return 0; // nothing marked, nothing sent
    }
    const int n = greetings.size();
    outbox.append(greetings);
    return n;
}

} // namespace kv::board
