/*
 * Supplies the pre-booking screen with bed details and captions, checks what was typed and writes
 * the booking to the bed row. AddDatatoSettels runs missingPreBookField before it opens a
 * transaction, so an incomplete request does not reach the database. Its outcome separates a
 * missing field, for which missingPreBookText has the wording, from a bed that does not exist.
 */
#include "PreBooking.h"

#include "BedLookup.h"
#include "BedRows.h"

#include "core/Dates.h"
#include "core/Db.h"

namespace kv::tenancy {

QStringList preBookBeds(Db& db) { return loadBedNumbers(db, BedList::All); }

PreBookBedInfo preBookBedInfo(Db& db, const QString& fullBedNo)
{
    PreBookBedInfo info;
    const std::optional<Row> bed = readBedRow(db, fullBedNo);
    if (!bed)
        return info;
    info.found = true;
    info.name = bed->text(u"StudentName");
    info.mobile = bed->text(u"Mobile");
    // Name, mobile and leaving day come from the bed row; the joining day needs the admission,
    // which is looked up with the name and mobile just read. Without a match joinedOn stays
    // invalid.
    info.leavingOn = bed->date(u"LeavingOn");
    // A vacant bed shows the joining day of its last occupant, as the bed's history has it.
    if (const std::optional<Row> admission =
            occupantAdmission(db, bedNumberOf(*bed), info.name, info.mobile, AdmissionFallback::FromBed))
        info.joinedOn = admission->date(u"DOJ");
    return info;
}

PreBookCaptions preBookCaptions(const PreBookBedInfo& info)
{
    // Adds a blank before a value that is present, on top of the one ending the label. The leaving
    // date is appended without it.
    const auto after = [](const QString& value) {
        return value.isEmpty() ? QString() : QStringLiteral(" ") + value;
    };
    PreBookCaptions c;
    c.name = QStringLiteral("Name: ") + after(info.name);
    c.mobile = QStringLiteral("Mobile: ") + after(info.mobile);
    c.leaving = QStringLiteral("Leaving on: ") + dates::message(info.leavingOn);
    c.joined = QStringLiteral("Joined On : ") + after(dates::message(info.joinedOn));
    return c;
}

PreBookField missingPreBookField(const PreBookRequest& r)
{
    // The bed text is parsed, so one without a room part counts as not chosen.
    if (bedKeyOf(r.bed).room.isEmpty())
        return PreBookField::Bed;
    if (r.name.trimmed().isEmpty())
        return PreBookField::Name;
    if (r.mobile.trimmed().isEmpty())
        return PreBookField::Mobile;
    // An amount of 0 is refused like an empty one.
    if (!(amountValue(r.amount) > 0))
        return PreBookField::Amount;
    return PreBookField::None;
}

QString missingPreBookText(PreBookField field)
{
    switch (field) {
    case PreBookField::Bed:
        return QStringLiteral("Please choose the Room No to pre-book. Nothing was saved.");
    case PreBookField::Name:
        return QStringLiteral("Please enter the Name. Nothing was saved.");
    case PreBookField::Mobile:
        return QStringLiteral("Please enter the Mobile. Nothing was saved.");
    case PreBookField::Amount:
        return QStringLiteral("Please enter the Amount Paid, more than 0. Nothing was saved.");
    case PreBookField::None:
        break;
    }
    return {};
}

PreBookOutcome AddDatatoSettels(Db& db, const PreBookRequest& request)
{
    PreBookOutcome out;
    out.missing = missingPreBookField(request);
    if (out.missing != PreBookField::None)
        return out;
    Db::Transaction tx(db);
    const QString bed = bedNumber(db, request.bed);
    const int changed = bed.isEmpty()
        ? 0
        : writePreBooking(db, bed, {request.name, request.mobile, request.amount, request.joining});
    // Covers both a number that resolves to no bed and an update that matched no row. It returns
    // before the commit, and missing stays None because the fields themselves were complete.
    if (changed == 0) {
        out.result = PreBookResult::NoSuchBed;
        return out;
    }
    tx.commit();
    out.result = PreBookResult::Saved;
    return out;
}

} // namespace kv::tenancy
