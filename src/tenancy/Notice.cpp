/*
 * Corrects the dates of a notice of leaving, writes the notice to the bed row and builds the
 * confirmation. checkNotice changes no data: it returns the corrected intimation date with the
 * notes to show, and saveNotice does not run these rules itself, so the caller has to pass the
 * corrected date on. saveNotice reads the row back inside its transaction, and both the message
 * text and the template parameters come from that stored row rather than from the arguments.
 */
#include "Notice.h"

#include "BedLookup.h"
#include "BedRows.h"

#include "core/Dates.h"
#include "core/Db.h"
#include "core/SettingsSnapshot.h"

#include <cstdlib>

namespace kv::tenancy {
namespace {

constexpr const char* kLatestIntimation = "SELECT MAX(IntimatedOn) AS Latest FROM RoomGraph";

} // namespace

QString noticeDaysSetting(Db& db) { return settingsRow(db).text(u"intimationdays"); }

// The trimmed text must be a number as a whole: " 30 " gives 30, while "30 days" gives nullopt.
// This keeps an unset period apart from a period of 0.
std::optional<int> noticeDays(const QString& setting)
{
    bool ok = false;
    const int days = setting.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return days;
}

QDate LoadLastIntimationdate(Db& db, const QDate& today)
{
    // MAX over rows without any date still yields one row, holding NULL, so the test is on the
    // date and not on the row.
    const QDate latest = db.first(kLatestIntimation).date(u"Latest");
    return latest.isValid() ? latest : today.addDays(-8);
}

QDate proposedLeavingDay(const QDate& intimation, const QString& setting, const QDate& current)
{
    const std::optional<int> days = noticeDays(setting);
    return days ? intimation.addDays(*days) : current;
}

std::optional<QDate> backDatingCorrection(Db& db, const QDate& intimation, const QDate& today)
{
    const QDate latest = LoadLastIntimationdate(db, today);
    // A notice on the same day as the latest one stands; just an earlier day is corrected.
    if (!(latest > intimation))
        return std::nullopt;
    return std::max(today, latest);
}

bool outsideIntimationWindow(const QDate& intimation, const QDate& today)
{
    return std::abs(today.daysTo(intimation)) >= kIntimationWindowDays;
}

bool isLateNotice(const QDate& intimation, const QDate& leaving, int days)
{
    // With 30 days from 1 June the limit is 1 July: leaving on 30 June is late, leaving on 1 July
    // is not.
    return leaving < intimation.addDays(days);
}

NoticeBed noticeBed(Db& db, const QString& fullBedNo)
{
    NoticeBed b;
    const std::optional<Row> row = readBedRow(db, fullBedNo);
    if (!row)
        return b;
    b.found = true;
    b.bed = bedNumberOf(*row);
    b.name = row->text(u"StudentName");
    b.mobile = row->text(u"Mobile");
    b.recordedIntimation = row->date(u"IntimatedOn");
    b.recordedLeaving = row->date(u"LeavingOn");
    if (const std::optional<Row> admission =
            occupantAdmission(db, b.bed, b.name, b.mobile, AdmissionFallback::ByOccupant))
        b.email = admission->text(u"EmailID");
    return b;
}

NoticeCheck checkNotice(Db& db, const QDate& today, const NoticeRequest& request)
{
    NoticeCheck c;
    c.intimation = request.intimation;
    if (!request.keepsRecordedDay) {
        if (outsideIntimationWindow(c.intimation, today)) {
            c.intimation = today;
            c.notes.push_back({PromptIcon::Information, QLatin1String(kChangedToToday)});
        }
        // This must follow the window rule, whose result it may change again. With today 10 June
        // and a latest notice of 12 June, a typed 1 June is 9 days off and becomes 10 June, then
        // 12 June, with one note for each step.
        if (const std::optional<QDate> corrected = backDatingCorrection(db, c.intimation, today)) {
            c.intimation = *corrected;
            c.notes.push_back({PromptIcon::Critical, QLatin1String(kBackDated)});
        }
    }
    const std::optional<int> days = noticeDays(request.noticeDaysSetting);
    if (!days) {
        c.notes.push_back({PromptIcon::Information, QLatin1String(kNoticePeriodMissing)});
    } else if (isLateNotice(c.intimation, request.leaving, *days)) {
        c.notes.push_back({PromptIcon::Warning, QLatin1String(kLateNotice)});
        c.notes.push_back({PromptIcon::Information, QLatin1String(kLateDeduction)});
    }
    return c;
}

TenantMessage intimationTenantMessage(const SavedNotice& saved)
{
    TenantMessage m;
    m.kind = MessageKind::Intimation;
    m.name = saved.bed.name;
    m.mobile = saved.bed.mobile;
    m.bed = saved.bed.bed;
    m.text = saved.message;
    m.parameters = {saved.bed.bed, dates::message(saved.bed.recordedIntimation)};
    return m;
}

QString intimationMessage(const QString& fullBedNo, const QDate& intimation)
{
    return QStringLiteral("We confirmed to have your intimation for room no ") + fullBedNo
        + QStringLiteral(" Dt. ") + dates::message(intimation) + QStringLiteral(" Thank You.");
}

std::optional<SavedNotice> saveNotice(Db& db, const QString& fullBedNo, const QDate& intimation,
                                      const QDate& leaving)
{
    Db::Transaction tx(db);
    const QString bed = bedNumber(db, fullBedNo);
    if (bed.isEmpty() || writeNotice(db, bed, intimation, leaving) == 0)
        return std::nullopt;
    SavedNotice saved;
    // Read before the commit, so a database error here still leaves the notice unwritten.
    saved.bed = noticeBed(db, bed);
    tx.commit();
    saved.message = intimationMessage(saved.bed.bed, saved.bed.recordedIntimation);
    return saved;
}

} // namespace kv::tenancy
