/*
 * Judges a downloaded update list by its dates and count, and gathers its entries when there is
 * something to offer. The date checks come first and may force the count to zero, which then ends
 * as NoUpdates. Entries are filled for the Offer outcome alone.
 */
#include "UpdateList.h"

namespace kvu {

namespace {
QDate stamp(const QString& text) { return QDate::fromString(text.trimmed(), Qt::ISODate); }
} // namespace

ListCheck checkUpdateList(const IniFile& list, const QString& storedDate, const QDate& today)
{
    ListCheck r;
    QString count = list.value(QStringLiteral("List"), QStringLiteral("Count"));
    r.date = list.value(QStringLiteral("UpdateDate"), QStringLiteral("date"));
    r.expireDate = list.value(QStringLiteral("UpdateExpireDate"), QStringLiteral("date"));
    r.message = list.value(QStringLiteral("UpdateMessage"), QStringLiteral("Message"));

    // Two empty dates match too: a missing list with no stored date finds nothing.
    if (r.date == storedDate)
        count = QStringLiteral("0");
    const QDate expires = stamp(r.expireDate);
    // The expiry day itself still passes. This comes before the count is looked at, so an expired
    // list gives ServerNotFound even when its date equals the stored one.
    if (expires.isValid() && today.isValid() && expires < today) {
        r.refusal = QStringLiteral("the list expired on %1").arg(r.expireDate);
        r.outcome = ListOutcome::ServerNotFound;
        return r;
    }
    const QDate listDate = stamp(r.date), stored = stamp(storedDate);
    // A list without a Count is left out here, so that it ends as ServerNotFound below and not as
    // NoUpdates.
    if (listDate.isValid() && stored.isValid() && listDate <= stored && !count.isEmpty()) {
        r.refusal = QStringLiteral("the list of %1 is not newer than the installed list of %2")
                        .arg(r.date, storedDate);
        count = QStringLiteral("0");
    }

    if (count.isEmpty()) {
        r.outcome = ListOutcome::ServerNotFound;
        return r;
    }
    bool ok = false;
    const int n = count.toInt(&ok);
    if (!ok || n < 0 || n > kMaxUpdates) {
        r.outcome = ListOutcome::ServerNotFound; // not a valid list
        return r;
    }
    if (n == 0) {
        r.outcome = ListOutcome::NoUpdates;
        return r;
    }
    r.outcome = ListOutcome::Offer;
    // Keys count from 1: a Count of 2 reads "C:1" and "C:2" in each section. A missing key leaves
    // its field empty, and the entry is still added.
    for (int i = 1; i <= n; ++i) {
        const QString key = QStringLiteral("C:") + QString::number(i);
        UpdateEntry e;
        e.name = list.value(QStringLiteral("UpdateNAME"), key);
        e.description = list.value(QStringLiteral("UpdateDESCRIPTION"), key);
        e.location = list.value(QStringLiteral("UpdateLOCATION"), key);
        e.address = list.value(QStringLiteral("UpdateADDRESS"), key);
        e.processName = list.value(QStringLiteral("ProcessName"), key);
        e.sha256 = list.value(QStringLiteral("UpdateSHA256"), key);
        r.entries.append(e);
    }
    return r;
}

} // namespace kvu
