/*
 * Fills an empty database with an invented house whose rooms, tenants, schedules, receipts,
 * settlements and pre-bookings agree with one another. Generator first plans everything in memory
 * and then writes it, all within one transaction. The plan steps build on each other through
 * vectors that refer to one another by index, so their order in run() matters. Planning draws from
 * one seeded generator, so adding or removing a draw there shifts the data planned after it. The
 * tenant and settlement writers draw their extra details from generators of their own.
 */
#include "DemoData.h"

#include "accounts/AmountInWords.h"
#include "accounts/ReceiptNumbers.h"
#include "core/Dates.h"
#include "core/BedTotals.h"
#include "core/Db.h"
#include "core/Money.h"
#include "tenancy/RentSchedule.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <unordered_set>
#include <vector>

namespace kv {
namespace {

// The demo house's own settings; the data below follows them.
constexpr int kStartFormNo = 100;
// Both receipt series count up before a number is given, so the first advance receipt and the
// first rent receipt each get 101.
constexpr int kStartARNo = 100;
constexpr int kStartRRNo = 100;
// This and the next three values serve the planning and are also written to the settings row, so
// the invented dates follow the rules the house is configured with.
constexpr int kNoticeDays = 30;
// Days before the due date. reminderFlag tests the first reminder before the second, so this value
// must stay the larger of the two.
constexpr int kReminder1 = 5;
constexpr int kReminder2 = 2;
constexpr int kVacantShowDays = 7;
// Above 100, the numbers of neighbouring floors would run into each other, because a floor adds
// 100 to the room number.
constexpr int kRoomsPerFloor = 40;

// First names must be single words: the code splits a full name at its first blank to get the
// surname and the parts of the e-mail address.
const char* const kWomen[] = {"PRIYA",   "SNEHA",  "ANJALI",  "DIVYA",   "MEERA",  "LAKSHMI",   "POOJA",
                              "KAVYA",   "ANITHA", "DEEPA",   "NEHA",    "SHRUTI", "AISHWARYA", "RESHMA",
                              "NANDINI", "SWATHI", "AMRITHA", "FATHIMA", "SANIYA", "GAYATHRI",  "HARITHA",
                              "JYOTHI",  "MANASA", "RIYA",    "TANVI",   "ISHA"};
const char* const kMen[] = {"ARUN",   "RAHUL",   "VIKRAM", "KIRAN",    "SURESH", "ROHAN",     "NIKHIL",
                            "ARJUN",  "KARTHIK", "VISHNU", "AKHIL",    "ADITYA", "SANJAY",    "RAVI",
                            "MANOJ",  "IRFAN",   "JOEL",   "ABHISHEK", "PRANAV", "SIDDHARTH", "GOKUL",
                            "HARISH", "NAVEEN",  "TARUN",  "VARUN",    "YASH"};
const char* const kSurnames[] = {"KUMAR", "NAIR",   "SHARMA",   "REDDY", "MENON",  "IYER",
                                 "PATEL", "DAS",    "PILLAI",   "RAO",   "JOSEPH", "THOMAS",
                                 "GUPTA", "SINGH",  "VARGHESE", "KHAN",  "HEGDE",  "SHETTY",
                                 "BHAT",  "MISHRA", "JAIN",     "GOWDA", "CHOPRA", "MATHEW"};

// writeTenants completes the pin with three random digits, so 682 may become 682017. A prefix of
// another length would give a pin that is not six digits long.
struct City {
    const char* city;
    const char* state;
    int pin; // first three digits
};
const City kCities[] = {{"KOCHI", "KERALA", 682},          {"THRISSUR", "KERALA", 680},
                        {"CHENNAI", "TAMIL NADU", 600},    {"MADURAI", "TAMIL NADU", 625},
                        {"HYDERABAD", "TELANGANA", 500},   {"PUNE", "MAHARASHTRA", 411},
                        {"MUMBAI", "MAHARASHTRA", 400},    {"MYSURU", "KARNATAKA", 570},
                        {"MANGALURU", "KARNATAKA", 575},   {"PATNA", "BIHAR", 800},
                        {"LUCKNOW", "UTTAR PRADESH", 226}, {"JAIPUR", "RAJASTHAN", 302},
                        {"BHOPAL", "MADHYA PRADESH", 462}, {"GUWAHATI", "ASSAM", 781},
                        {"KOLKATA", "WEST BENGAL", 700},   {"VIJAYAWADA", "ANDHRA PRADESH", 520}};
const char* const kStreets[] = {"MG ROAD",          "GANDHI NAGAR",   "STATION ROAD", "TEMPLE STREET",
                                "NEHRU COLONY",     "LAKE VIEW ROAD", "MARKET ROAD",  "CHURCH STREET",
                                "HILL VIEW LAYOUT", "RAILWAY COLONY"};
const char* const kLocalAreas[] = {"KORAMANGALA", "JAYANAGAR",    "INDIRANAGAR", "BTM LAYOUT",
                                   "HSR LAYOUT",  "MALLESHWARAM", "WHITEFIELD",  "HEBBAL"};

struct Reference {
    const char* name;
    const char* mobile;
};
// A reference always comes with the same mobile, as the admission screen fills it.
const Reference kReferences[] = {{"RAMESH BABU", "9845011223"},
                                 {"SALIM AHMED", "9900122334"},
                                 {"LATHA MOHAN", "9886233445"},
                                 {"GEORGE KURIAN", "9740344556"},
                                 {"OLD TENANT", "9620455667"}};
const char* const kBookedBy[] = {"SELF", "WALK IN", "ONLINE", "OFFICE", "WARDEN"};
struct Insurer {
    const char* name;
    const char* contact;
};
const Insurer kInsurers[] = {{"STAR HEALTH", "18004252255"},
                             {"NIVA BUPA", "18001028787"},
                             {"CARE HEALTH", "18001024488"},
                             {"ICICI LOMBARD", "18002666"}};
// Repeated entries act as weights, since pick gives each slot the same share: three of the eight
// slots leave the remark empty.
const char* const kRemarks[] = {"",           "",      "", "STUDENT", "WORKING PROFESSIONAL", "NIGHT SHIFT",
                                "VEGETARIAN", "INTERN"};
// "by UPI" stands twice and so comes up in two of five draws.
const char* const kPaymentModes[] = {"in cash", "by UPI", "by UPI", "by bank transfer", "by cheque"};

// A small generator of our own so that a seed gives the same data on every platform.
class Random {
public:
    // The whole sequence follows from the seed. Two objects with the same seed would repeat each
    // other's draws, which is why the writers alter the seed for theirs.
    explicit Random(std::uint64_t seed) : m_gen(seed) {}
    // Inclusive at both ends.
    int between(int lo, int hi) { return lo + int(m_gen() % std::uint64_t(hi - lo + 1)); }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them to the range from
    // 0 up to but not including 1. A chance of 0 therefore never hits and a chance of 1 always
    // does.
    bool chance(double p) { return double(m_gen() >> 11) * 0x1.0p-53 < p; }
    template <typename T, std::size_t N>
    const T& pick(const T (&list)[N])
    {
        return list[m_gen() % N];
    }
    // Built as text because leading zeros count: a number would turn 017 into 17.
    QString digits(int count)
    {
        QString s;
        for (int i = 0; i < count; ++i)
            s += QChar(u'0' + between(0, 9));
        return s;
    }

private:
    // The C++ standard fixes the output of this engine but not that of the library's
    // distributions, so the methods above work on the raw values.
    std::mt19937_64 m_gen;
};

// One physical room, planned once. The database has no row for it as such: writeRooms repeats
// these facts for each of its beds.
struct Room {
    QString number;
    QString type;
    QString facilities;
    QString notes;
    int beds = 0;
    int rent = 0;
    int advance = 0;
    bool ladies = false;
    bool negotiable = false;
};

// The three states look different in the bed row: Never leaves the pre-booking columns unset,
// Booked fills them, and TakenUp writes "No" with blank texts and a zero amount.
enum class PreBooking { Never, Booked, TakenUp };

// room is an index into m_rooms and tenancies holds indexes into m_tenancies. When occupied is
// set, the last entry of tenancies is the present tenant; otherwise it is the one who left most
// recently, if there was any.
struct Bed {
    int room = 0;
    QString letter; // a blank and a capital letter
    QString full; // room number followed by the letter
    std::vector<int> tenancies; // oldest first
    bool occupied = false;
    PreBooking pre = PreBooking::Never;
    QString preName;
    QString preMobile;
    QDate willJoin;
    int preAmount = 0;
};

// amount is in whole rupees, as are the other amounts planned here.
struct ScheduleRow {
    bool advance = false;
    qint64 amount = 0;
    QDate due;
};

// Filled in stages: planTenancies sets dates, rent, form number and schedule, planPeople the
// person, planNotices the notice of present tenants, and planReceipts the payment fields. A step
// that reads a field has to run after the one that sets it.
struct Tenancy {
    int bed = 0;
    bool current = false;
    QDate formDate;
    QDate doj;
    int rent = 0;
    int deposit = 0;
    // Current tenants: the notice on the bed row (null when none). Settled tenants: the
    // intimation and leaving days the settlement used.
    QDate intimatedOn;
    // For a settled tenant this can lie after settledOn, because a short or missing notice is
    // still charged for the full notice period.
    QDate leavingOn;
    // Stays null for a present tenant, so code that needs an end date takes today instead when
    // current is set.
    QDate settledOn;
    QString formNo;
    int pgNo = 0;
    QString name;
    QString sex;
    QString mobile;
    QString email;
    QDate dob;
    std::vector<ScheduleRow> schedule;
    qint64 paid = 0; // all receipts of the tenancy
    // behind and partial are for present tenants and exclude each other: the latest rent due is
    // either not paid at all or paid by half. shortfall is for settled tenants and is taken off
    // their last rent receipt.
    bool behind = false;
    bool partial = false;
    qint64 shortfall = 0;
};

// tenancy is an index into m_tenancies. serial stays 0 until planReceipts has sorted the receipts
// by date, because the numbers have to rise with the dates.
struct Receipt {
    int tenancy = 0;
    bool advance = false;
    QDate date;
    qint64 amount = 0;
    QString narration;
    int serial = 0;
};

// Pads to five digits, so 101 becomes 00101. A longer number is kept whole, not cut.
QString zeroFilled(int number)
{
    const QString s = QString::number(number);
    return s.size() < 5 ? QString(5 - s.size(), u'0') + s : s;
}

QString lowerName(const QString& s) { return s.toLower().remove(u' '); }

// The first name of an upper-case full name, for the e-mail address.
QString firstWord(const QString& s) { return s.section(u' ', 0, 0); }

QVariant text(const QString& s) { return QVariant(s); }
// Binds the number as decimal text, not as an integer. The receipt serial is the one number
// written without this.
QVariant number(qint64 n) { return QVariant(QString::number(n)); }
QVariant yesNo(bool b) { return QVariant(b ? QStringLiteral("Yes") : QStringLiteral("No")); }

// Made for a single run(): the vectors and the summary counters are added to and never cleared.
// fillDemoData creates a new one for each call.
class Generator {
public:
    Generator(Db& db, const DemoOptions& o) : m_db(db), m_opt(o), m_rng(o.seed) {}
    DemoSummary run();

private:
    void checkEmpty();
    void planRooms();
    void planTenancies();
    void planPeople();
    void planNotices();
    void planBirthdaysToday();
    void planReceipts();
    void planPreBookings();
    std::vector<ScheduleRow> schedule(const Tenancy& t) const;
    QString reminderFlag(const Tenancy& t, const ScheduleRow& row) const;
    QString uniqueMobile();
    QString personName(bool woman);
    QString macAddress(Random& r) const;

    void writeSettings();
    void writeRooms();
    void writeTenants();
    void writeReceipts();
    void writeSettlements();

    Db& m_db;
    DemoOptions m_opt;
    Random m_rng;
    // Set in run() before any planning. Dates are counted from it, so a repeatable house needs a
    // fixed day as well as a fixed seed.
    QDate m_today;
    std::vector<Room> m_rooms;
    std::vector<Bed> m_beds;
    std::vector<Tenancy> m_tenancies; // in the order the forms were filled in
    std::vector<Receipt> m_receipts; // in number order
    // Numbers handed out to tenants and pre-bookers, so that no two of them share one. The parent
    // and guardian numbers made in writeTenants are not entered here.
    std::unordered_set<QString> m_mobiles;
    DemoSummary m_summary;
};

// Refuses the database as soon as one of these tables has a row. PGDetails is among them, so an
// installation with nothing but its business setup filled in is refused too.
void Generator::checkEmpty()
{
    struct Check {
        const char* table;
        const char* sql;
    };
    static const Check checks[] = {
        {"RoomGraph", "SELECT count(*) AS n FROM RoomGraph"},
        {"RoomBasics", "SELECT count(*) AS n FROM RoomBasics"},
        {"TenantDetails", "SELECT count(*) AS n FROM TenantDetails"},
        {"RepaymentSchedule", "SELECT count(*) AS n FROM RepaymentSchedule"},
        {"Reciepts", "SELECT count(*) AS n FROM Reciepts"},
        {"Settelements", "SELECT count(*) AS n FROM Settelements"},
        {"BDayDetails", "SELECT count(*) AS n FROM BDayDetails"},
        {"PGDetails", "SELECT count(*) AS n FROM PGDetails"},
    };
    for (const Check& c : checks) {
        const qlonglong n = m_db.first(c.sql).integer(u"n");
        if (n > 0)
            throw DemoDataError(QStringLiteral("This installation already holds data (%1 rows in %2); "
                                               "demo data goes only into a new, empty installation.")
                                    .arg(n)
                                    .arg(QLatin1String(c.table))
                                    .toStdString());
    }
}

// Adds rooms until the requested number of beds is used up. The last room takes what is left: with
// 2 beds to go, a draw of 5 still gives a room of 2.
void Generator::planRooms()
{
    // Room sizes weighted by repetition: of 20 slots, two give a single, five a double, five a
    // triple, four a room of 4, and two each a room of 5 or 6.
    static const int sizeWeights[] = {1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 6, 6, 1};
    // Indexed by the number of beds. Slot 0 is only a filler, since a room gets at least one bed,
    // and a size above 6 in sizeWeights would need a further entry here.
    static const int rentBySharing[] = {0, 14000, 10000, 8500, 7500, 6500, 6000};
    static const char* const facilities[] = {
        "Wi-Fi, attached bath, cupboard, study table", "Wi-Fi, common bath, cupboard",
        "Wi-Fi, attached bath, balcony, cupboard", "Wi-Fi, attached bath, geyser, cupboard, TV in hall"};
    static const char* const notes[] = {
        "", "", "", "Near the lift", "Facing the road", "Repainted last year", "Corner room, more light"};
    int left = m_opt.beds;
    while (left > 0) {
        Room r;
        const int index = int(m_rooms.size());
        // Index 0 gives room 101, index 39 gives 140, and index 40 starts the next floor with 201.
        r.number = QString::number((index / kRoomsPerFloor + 1) * 100 + index % kRoomsPerFloor + 1);
        r.beds = std::min(left, m_rng.pick(sizeWeights));
        left -= r.beds;
        const bool ac = m_rng.chance(0.2);
        int rent = rentBySharing[r.beds];
        // Half of the single rooms become Deluxe at 14000 + 3000. For these the ac draw adds to
        // the facilities only and changes neither type nor rent.
        if (r.beds == 1 && m_rng.chance(0.5)) {
            r.type = QStringLiteral("Deluxe");
            rent += 3000;
        } else {
            r.type = QStringLiteral("%1%2 Sharing").arg(ac ? QStringLiteral("AC ") : QString()).arg(r.beds);
            if (ac)
                rent += 2000;
        }
        // Varies the rent by up to 500 either way in steps of 250. An AC double starts at 10000 +
        // 2000 and ends between 11500 and 12500, with an advance of twice the result.
        r.rent = rent + 250 * m_rng.between(-2, 2);
        r.advance = r.rent * 2;
        r.ladies = m_rng.chance(0.4);
        r.negotiable = m_rng.chance(0.3);
        r.facilities = QString::fromLatin1(m_rng.pick(facilities));
        if (ac)
            r.facilities += QStringLiteral(", AC");
        r.notes = QString::fromLatin1(m_rng.pick(notes));
        for (int i = 0; i < r.beds; ++i) {
            Bed b;
            b.room = index;
            // The leading blank is part of the stored letter, so joining it to the number gives
            // "101 A". Six beds at most means letters A to F.
            b.letter = QStringLiteral(" ") + QChar(u'A' + i);
            b.full = r.number + b.letter;
            m_beds.push_back(std::move(b));
        }
        m_rooms.push_back(std::move(r));
    }
}

// Each bed's history is laid out backwards from today: the present tenant (if any), then
// earlier tenants who gave notice, left and were settled, with a few free days between.
void Generator::planTenancies()
{
    const int beds = int(m_beds.size());
    // An equal share for each bed first. With 10 admissions and 4 beds each gets 2, and the
    // remaining 2 go one each to the first two beds of the shuffled order. The test for zero beds
    // avoids a division by zero.
    std::vector<int> counts(beds, beds ? m_opt.admissions / beds : 0);
    std::vector<int> order(beds);
    for (int i = 0; i < beds; ++i)
        order[i] = i;
    // A Fisher-Yates shuffle written out with our own generator, because the result of
    // std::shuffle may differ from one standard library to the next.
    for (int i = beds - 1; i > 0; --i)
        std::swap(order[i], order[m_rng.between(0, i)]);
    for (int i = 0; i < (beds ? m_opt.admissions % beds : 0); ++i)
        ++counts[order[i]];
    // Moves one admission at a time, so the total stays as requested. A bed gives one away only
    // while it has more than one, so nobody's last tenancy is taken, while a bed without any can
    // gain its first.
    for (int i = 0; i < beds; ++i) { // some beds turn over faster than others
        const int from = m_rng.between(0, beds - 1);
        const int to = m_rng.between(0, beds - 1);
        if (counts[from] > 1) {
            --counts[from];
            ++counts[to];
        }
    }

    std::vector<Tenancy> all;
    for (int b = 0; b < beds; ++b) {
        const int n = counts[b];
        if (n == 0)
            continue;
        const Room& room = m_rooms[m_beds[b].room];
        std::vector<Tenancy> newestFirst;
        QDate nextJoin = m_today;
        int first = 0;
        // Only beds with at least one tenancy get here, so an occupied bed has a present tenant to
        // show. Beds without any were skipped above and stay vacant.
        m_beds[b].occupied = m_rng.chance(0.86);
        if (m_beds[b].occupied) {
            Tenancy t;
            t.current = true;
            t.doj = m_today.addDays(-m_rng.between(0, 300));
            nextJoin = t.doj;
            newestFirst.push_back(t);
            first = 1;
        }
        for (int i = first; i < n; ++i) {
            Tenancy t;
            // With i at 0 the bed is vacant now and its last tenant left up to 45 days ago.
            // Otherwise the bed stood free for up to 20 days before the next tenant joined; a gap
            // of 0 means both happened on one day.
            t.settledOn = nextJoin.addDays(-m_rng.between(0, i == 0 ? 45 : 20));
            // At least 45 days, so that a notice given up to 45 days before leaving cannot fall
            // before the joining day.
            const int stay = m_rng.between(45, 330);
            t.doj = t.settledOn.addDays(-stay);
            const int kind = m_rng.between(1, 100);
            if (kind <= 85) { // notice in time: leaves and settles on the leaving day
                t.leavingOn = t.settledOn;
                t.intimatedOn =
                    t.leavingOn.addDays(-kNoticeDays - m_rng.between(0, std::min(15, stay - kNoticeDays)));
            } else if (kind <= 93) { // short notice: the notice period is charged all the same
                // Settled on 20 June with notice given 10 days earlier means notice on 10 June and
                // a leaving day of 10 July. The rent is later counted up to that leaving day, not
                // to the settlement.
                t.intimatedOn = t.settledOn.addDays(-m_rng.between(7, kNoticeDays - 1));
                t.leavingOn = t.intimatedOn.addDays(kNoticeDays);
            } else { // no notice at all: settled that day, the notice period from then on
                t.intimatedOn = t.settledOn;
                t.leavingOn = t.settledOn.addDays(kNoticeDays);
            }
            // The next round places an older tenancy, which has to end on or before this joining
            // day. This keeps the stays in one bed from overlapping.
            nextJoin = t.doj;
            newestFirst.push_back(t);
        }
        for (auto it = newestFirst.rbegin(); it != newestFirst.rend(); ++it) {
            Tenancy t = *it;
            t.bed = b;
            // The form is filled in on the joining day or a few days before, within its month.
            t.formDate = t.doj.addDays(-m_rng.between(0, std::min(3, t.doj.day() - 1)));
            // Rents were lower in earlier years.
            const double factor = std::max(0.5, 1.0 - 0.05 * t.doj.daysTo(m_today) / 365.0);
            // For a room at 10000 and a joining day 730 days ago the factor is 0.9 and the rent
            // 9000, rounded to the nearest 100. The factor stops falling at 0.5, reached after ten
            // years.
            t.rent = int(std::lround(room.rent * factor / 100.0)) * 100;
            // The reduction applies to the rent alone; the deposit below is still worked out from
            // the room's advance.
            if (room.negotiable && m_rng.chance(0.3))
                t.rent -= 500;
            t.deposit = int(std::lround(room.advance * factor / 500.0)) * 500;
            t.sex = room.ladies ? QStringLiteral("F") : QStringLiteral("M");
            all.push_back(t);
        }
    }
    // Form numbers follow this order, so it has to be by form date. A stable sort settles full
    // ties by bed order instead of leaving them to the library.
    std::stable_sort(all.begin(), all.end(), [](const Tenancy& a, const Tenancy& b) {
        return a.formDate != b.formDate ? a.formDate < b.formDate : a.doj < b.doj;
    });
    m_tenancies = std::move(all);
    // Indexes are final only after the sort, so the beds' lists, the form numbers and the PG
    // numbers are made here. The first tenancy gets form 00101 and number 1.
    for (int i = 0; i < int(m_tenancies.size()); ++i) {
        Tenancy& t = m_tenancies[i];
        t.formNo = zeroFilled(kStartFormNo + 1 + i);
        t.pgNo = i + 1;
        // A later tenant of the same bed has a later form date, so appending in this order leaves
        // the newest tenancy at the back, which the later steps count on.
        m_beds[t.bed].tenancies.push_back(i);
        // Rent, deposit, joining day and form date must be settled by now, because the schedule is
        // not drafted again.
        t.schedule = schedule(t);
    }
}

// Draws ten digits starting with 6 to 9 and tries again when the number was handed out before;
// insert reports a duplicate through its second value.
QString Generator::uniqueMobile()
{
    for (;;) {
        const QString m = QString::number(m_rng.between(6, 9)) + m_rng.digits(9);
        if (m_mobiles.insert(m).second)
            return m;
    }
}

QString Generator::personName(bool woman)
{
    return QString::fromLatin1(woman ? m_rng.pick(kWomen) : m_rng.pick(kMen)) + u' '
        + QString::fromLatin1(m_rng.pick(kSurnames));
}

void Generator::planPeople()
{
    for (Tenancy& t : m_tenancies) {
        t.name = personName(t.sex == QLatin1String("F"));
        t.mobile = uniqueMobile();
        // The example.com domain is reserved for documentation, so mail to these addresses reaches
        // no real person. Unlike the mobile, the address is not checked for duplicates.
        t.email = lowerName(firstWord(t.name)) + u'.' + lowerName(t.name.section(u' ', 1))
            + QString::number(m_rng.between(1, 99)) + QStringLiteral("@example.com");
        // Aged 17 to 28 at admission; today's birthdays are handed out separately.
        t.dob = t.formDate.addDays(-m_rng.between(17 * 365, 28 * 365));
        // Moves a chance birthday away from today, for example from 14 March to 15 March.
        // Otherwise there would be more birthdays today than planBirthdaysToday counts in the
        // summary.
        if (t.dob.month() == m_today.month() && t.dob.day() == m_today.day())
            t.dob = t.dob.addDays(1);
    }
}

// Some present tenants have given notice, a few of them leaving within the days the board
// marks as soon vacant.
void Generator::planNotices()
{
    std::vector<int> current;
    for (int i = 0; i < int(m_tenancies.size()); ++i)
        if (m_tenancies[i].current)
            current.push_back(i);
    // Sets the leaving day and works the notice day back from it. A tenant who joined 100 days ago
    // and leaves in 10 days gave notice 20 to 30 days ago. The notice is never later than today
    // nor earlier than the joining day.
    auto give = [&](Tenancy& t, int leaveInDays) {
        t.leavingOn = m_today.addDays(leaveInDays);
        // Somebody who joined only recently could be given a leaving day on or before joining; a
        // full notice period after joining replaces it.
        if (t.leavingOn <= t.doj)
            t.leavingOn = t.doj.addDays(kNoticeDays);
        t.intimatedOn = std::min(m_today, t.leavingOn.addDays(-kNoticeDays - m_rng.between(0, 10)));
        // The joining day is applied last and so wins. Present tenants joined today or earlier, so
        // the notice day still does not pass today.
        t.intimatedOn = std::max(t.intimatedOn, t.doj);
    };
    int soon = 0;
    for (int i : current) {
        if (!m_rng.chance(0.10))
            continue;
        // A negative number is a leaving day already past while the tenant is still there, up to
        // three days. These count as soon vacant as well.
        give(m_tenancies[i], m_rng.between(-3, 40));
        if (m_tenancies[i].leavingOn <= m_today.addDays(kVacantShowDays))
            ++soon;
    }
    // One in fifty present tenants, but at least one: 200 tenants ask for 4. With no present
    // tenants it is 0, which also keeps the loop below from drawing out of an empty list.
    const int wanted = std::min(int(current.size()), std::max(1, int(current.size()) / 50));
    // The number of tries is limited because a draw may hit someone who already gave notice, or a
    // new tenant whose leaving day is moved beyond the window. A small house could otherwise loop
    // for ever.
    for (int tries = 0; soon < wanted && tries < 100 * wanted; ++tries) {
        Tenancy& t = m_tenancies[current[m_rng.between(0, int(current.size()) - 1)]];
        if (t.leavingOn.isValid())
            continue;
        give(t, m_rng.between(0, kVacantShowDays));
        if (t.leavingOn <= m_today.addDays(kVacantShowDays))
            ++soon;
    }
    // Counted at the end from the dates themselves, so both loops above are covered and nobody is
    // counted twice.
    for (int i : current)
        if (m_tenancies[i].leavingOn.isValid())
            ++m_summary.notices;
}

// A few people, most of them staying now, have their birthday today.
void Generator::planBirthdaysToday()
{
    std::vector<int> current;
    std::vector<int> former;
    for (int i = 0; i < int(m_tenancies.size()); ++i)
        (m_tenancies[i].current ? current : former).push_back(i);
    // Removes each person drawn from the list, so nobody is picked twice. When the list is shorter
    // than the count, fewer birthdays are given out.
    auto bornToday = [&](std::vector<int>& from, int count) {
        for (int k = 0; k < count && !from.empty(); ++k) {
            const int pos = m_rng.between(0, int(from.size()) - 1);
            Tenancy& t = m_tenancies[from[pos]];
            from.erase(from.begin() + pos);
            // Keeps the birth year where the date exists in it. When today is 29 February, a birth
            // year of 2003 goes back to 2000.
            int year = t.dob.year();
            while (!QDate::isValid(year, m_today.month(), m_today.day())) // born on 29 February
                --year;
            t.dob = QDate(year, m_today.month(), m_today.day());
            ++m_summary.birthdaysToday;
        }
    };
    bornToday(current, 4);
    bornToday(former, 1);
}

// The twelve rows the admission writes: the deposit, the part of the first month from the
// joining day, then ten monthly rents on the first of the months after the form's month.
std::vector<ScheduleRow> Generator::schedule(const Tenancy& t) const
{
    const tenancy::Schedule drafted =
        tenancy::DraftRepaySchedule(QString::number(t.deposit), QString::number(t.rent), t.doj, t.formDate);
    std::vector<ScheduleRow> rows;
    rows.reserve(drafted.size());
    // The drafted rents come back as text. The parsed value is divided by 100 to get the whole
    // rupees used in the plan.
    for (const tenancy::ScheduleRow& r : drafted)
        rows.push_back({r.advance, money::value(r.rent) / 100, r.due});
    return rows;
}

// The reminder state a row would have reached had the board been opened every day from
// the admission until yesterday (or until the settlement).
QString Generator::reminderFlag(const Tenancy& t, const ScheduleRow& row) const
{
    // The day of the settlement, or today, is not counted as opened: the day before it is the last
    // one that could have moved the state.
    const QDate lastLoad = (t.current ? m_today : t.settledOn).addDays(-1);
    // For rent due on 1 June the reminders fall on 27 May and 30 May. A last day up to 26 May
    // gives 0, 27 to 29 May gives 1, 30 and 31 May give 2, and 1 June or later gives 3.
    const QDate first = row.due.addDays(-kReminder1);
    // A first reminder day that had passed before the form was filled in leaves the row at 0,
    // however long ago it fell due.
    if (first < t.formDate || first > lastLoad)
        return QStringLiteral("0");
    if (row.due.addDays(-kReminder2) > lastLoad)
        return QStringLiteral("1");
    if (row.due > lastLoad)
        return QStringLiteral("2");
    return QStringLiteral("3");
}

// One advance receipt per admission and one receipt for each month's rent paid so far.
void Generator::planReceipts()
{
    // Works in three rounds: first which rents each tenancy paid, then the receipts themselves,
    // then their order and numbers. The schedules and settlement days have to be in place.
    const int n = int(m_tenancies.size());
    std::vector<std::vector<int>> payable(n); // rent rows each tenancy paid for
    for (int i = 0; i < n; ++i) {
        Tenancy& t = m_tenancies[i];
        const QDate until = t.current ? m_today : t.settledOn;
        // Starts at 1 because row 0 is the deposit, which gets its own receipt below. Only rents
        // due by today, or by the settlement, are paid.
        for (int r = 1; r < int(t.schedule.size()); ++r)
            if (t.schedule[r].due <= until)
                payable[i].push_back(r);
        if (t.current) {
            // Drops just the latest rent due, so a tenant who is behind owes one month and not
            // several.
            t.behind = !payable[i].empty() && m_rng.chance(0.12);
            if (t.behind)
                payable[i].pop_back();
            t.partial = !t.behind && !payable[i].empty() && m_rng.chance(0.05);
        } else if (m_rng.chance(0.05)) {
            t.shortfall = 100 * m_rng.between(1, 20);
        }
    }

    std::vector<Receipt> receipts;
    for (int i = 0; i < n; ++i) {
        Tenancy& t = m_tenancies[i];
        const QDate until = t.current ? m_today : t.settledOn;
        const QString mode = QString::fromLatin1(m_rng.pick(kPaymentModes));
        // The deposit is received on the day of the form. It is added before the tenancy's rents,
        // so it also comes first when a rent is paid on that same day.
        receipts.push_back({i, true, t.formDate, t.deposit, QStringLiteral("Security deposit ") + mode, 0});
        const int rows = int(payable[i].size());
        for (int g = 0; g < rows; ++g) {
            const ScheduleRow& due = t.schedule[payable[i][g]];
            qint64 amount = due.amount;
            // Only the last rent is reduced. Of 8500 a partial payer pays 4250, while a shortfall
            // of 1500 leaves 7000. The lower limit of 0 matters when the last rent is a small part
            // month below the shortfall.
            if (g == rows - 1) {
                if (t.partial)
                    amount -= due.amount / 2;
                amount = std::max<qint64>(0, amount - t.shortfall);
            }
            // Payment comes up to five days after the due date but not after the end date: due on
            // 1 June and drawn for 5 June, it moves to 3 June if the tenant settled then. The
            // clamp needs the form date to be no later than the end date, which holds because the
            // form never follows the joining day.
            const QDate day = std::clamp(due.due.addDays(m_rng.between(0, 5)), t.formDate, until);
            receipts.push_back({i, false, day, amount,
                                QStringLiteral("Rent ") + QString::fromLatin1(m_rng.pick(kPaymentModes)), 0});
        }
    }
    // Stable, so receipts of one day keep the order in which they were added and the numbers below
    // do not depend on the library's sort.
    std::stable_sort(receipts.begin(), receipts.end(),
                     [](const Receipt& a, const Receipt& b) { return a.date < b.date; });
    int ar = kStartARNo;
    int rr = kStartRRNo;
    for (Receipt& r : receipts) {
        // Two separate series: each kind counts on its own through the receipts sorted by date.
        r.serial = r.advance ? ++ar : ++rr;
        // Includes the deposit, so the settlement can set the whole sum against rent and
        // deductions.
        m_tenancies[r.tenancy].paid += r.amount;
    }
    m_summary.advanceReceipts = ar - kStartARNo;
    m_summary.rentReceipts = rr - kStartRRNo;
    m_receipts = std::move(receipts);
}

void Generator::planPreBookings()
{
    // Takes the name from the same lists as the room's tenants and the mobile from the shared set,
    // so a pre-booker never has a tenant's number.
    auto book = [&](Bed& b, const QDate& willJoin) {
        b.pre = PreBooking::Booked;
        b.preName = personName(m_rooms[b.room].ladies);
        b.preMobile = uniqueMobile();
        b.willJoin = willJoin;
        b.preAmount = 500 * m_rng.between(2, 10);
        ++m_summary.preBookings;
    };
    bool vacantBooked = false;
    bool occupiedBooked = false;
    for (Bed& b : m_beds) {
        // The pointer stays valid because m_tenancies does not change in this step. The notices
        // must already be planned, since the branches below look at the leaving day.
        const Tenancy* now = b.occupied ? &m_tenancies[b.tenancies.back()] : nullptr;
        // Each bed takes at most one branch. A vacant bed is booked from two days ago onwards, so
        // some pre-bookers are already late; a bed under notice is booked from its leaving day to
        // five days after.
        if (!now && m_rng.chance(0.15)) {
            book(b, m_today.addDays(m_rng.between(-2, 30)));
            vacantBooked = true;
        } else if (now && now->leavingOn.isValid() && m_rng.chance(0.3)) {
            book(b, now->leavingOn.addDays(m_rng.between(0, 5)));
            occupiedBooked = true;
        } else if (now && m_rng.chance(0.01)) {
            book(b, m_today.addDays(m_rng.between(20, 60)));
            occupiedBooked = true;
        } else if (!b.tenancies.empty() && m_rng.chance(0.12)) {
            b.pre = PreBooking::TakenUp; // an earlier pre-booker was admitted
        }
    }
    // At least one of each kind when the house has such beds.
    for (Bed& b : m_beds) {
        // Beds marked TakenUp are not skipped, so one of them may become Booked here. The two
        // flags stop the pass after one bed of each kind.
        if (b.pre == PreBooking::Booked)
            continue;
        if (!b.occupied && !vacantBooked) {
            book(b, m_today.addDays(m_rng.between(1, 30)));
            vacantBooked = true;
        } else if (b.occupied && !occupiedBooked && m_tenancies[b.tenancies.back()].leavingOn.isValid()) {
            // Only a bed whose tenant gave notice qualifies here; without one in the house, the
            // occupied kind can stay missing.
            book(b, m_tenancies[b.tenancies.back()].leavingOn.addDays(1));
            occupiedBooked = true;
        }
    }
}

// Takes the generator as a parameter so that the writer's own one is used and the plan's sequence
// is left alone.
QString Generator::macAddress(Random& r) const
{
    static const char hex[] = "0123456789ABCDEF";
    QString s;
    for (int i = 0; i < 6; ++i) {
        if (i)
            s += u':';
        s += QChar::fromLatin1(hex[r.between(0, 15)]);
        s += QChar::fromLatin1(hex[r.between(0, 15)]);
    }
    return s;
}

// Values are matched to columns by position alone, so a column added here needs a placeholder and
// a value at the same place in writeSettings. The column spellings are those the settings are read
// back by.
constexpr const char* kInsertSettings =
    "INSERT INTO PGDetails (PGName, PGAddress, PGCity, PGTel, PGMobile, PGFax, PGWeb, PGEmail, "
    "PGUsername, PGpassword, PGLogoName, SMSSend, SMSUserID, SMSPassword, SenderID, SMSCode, "
    "OwnerMobile, AccountManagerMobile, MaintananceManagerMobile, RoomReadyManagerMobile, "
    "OwnerEmail, AccountManagerEmail, MaintananceManagerEmail, RoomReadyManagerEmail, "
    "SentEmailDuration, EmailSent, Emailsenton, UpdateCheckon, BirthdayReminder, intimationdays, "
    "reminder1, reminder2, DefaultStay, VacantShowDays, BankName, AccountName, AccountNo, Branch, "
    "IFSCCode, StartFormNo, StartARNo, StartRRNo, PGSMTP, PGsmtpport, PGPOP, PGpopport) VALUES "
    "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Notice, reminder, vacancy and start number settings come from the constants the plan used. The
// start numbers are written as 100, not as the last number given out. The UPI columns are not part
// of the statement.
void Generator::writeSettings()
{
    // No mail account and no SMS gateway: the demo house sends nothing anywhere.
    m_db.exec(kInsertSettings,
              {text("Green Meadows Residency"),
               text("12, 4th Cross, Koramangala 5th Block"),
               text("Bengaluru 560095"),
               text("080 41234567"),
               text("+91984501234"),
               text(""),
               text("www.greenmeadows.example"),
               text(""),
               text(""),
               text(""),
               text(""),
               yesNo(false),
               text(""),
               text(""),
               text(""),
               text(""),
               text("9845012345"),
               text("9845023456"),
               text("9845034567"),
               text("9845045678"),
               text("owner@greenmeadows.example"),
               text("accounts@greenmeadows.example"),
               text("maintenance@greenmeadows.example"),
               text("rooms@greenmeadows.example"),
               text("1"),
               text("Ok"),
               dateValue(m_today),
               dateValue(m_today),
               yesNo(true),
               number(kNoticeDays),
               number(kReminder1),
               number(kReminder2),
               text("11"),
               number(kVacantShowDays),
               text("STATE BANK OF INDIA"),
               text("GREEN MEADOWS RESIDENCY"),
               text("30412345678"),
               text("KORAMANGALA"),
               text("SBIN0001234"),
               number(kStartFormNo),
               number(kStartARNo),
               number(kStartRRNo),
               text("SMTP"),
               text("25"),
               text("POp"),
               text("110")});
}

constexpr const char* kInsertRoomBasics =
    "INSERT INTO RoomBasics (MasterRoomNo, RoomNo, RoomType, Rent, Advance, Facilities, Notes, "
    "ImageNo, ReservedforLadies, Negotiable) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kInsertRoomGraph =
    "INSERT INTO RoomGraph (MasterRoomNo, RoomNo, RoomType, Rent, Advance, Reservedfor, Status, "
    "Vacant, StudentName, Mobile, DOB, SecurityDeposit, IntimatedOn, LeavingOn, PreBooked, "
    "PreName, PReMobile, WillJoin, Amount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?)";

// Writes one row in each of the two tables for every bed, not for every room, so beds of the same
// room repeat its facts. All tenancy changes have to be planned before this.
void Generator::writeRooms()
{
    for (const Bed& b : m_beds) {
        const Room& r = m_rooms[b.room];
        m_db.exec(kInsertRoomBasics,
                  {r.number, b.letter, r.type, number(r.rent), number(r.advance), r.facilities, r.notes,
                   text(""), yesNo(r.ladies), yesNo(r.negotiable)});
        // The bed row as admission, notice, settlement and pre-booking left it.
        QVariant name, mobile, dob, deposit, intimated, leaving;
        // A bed that was never let shows the room's rent. Otherwise the last tenant's rent stays
        // on it, even after that tenant has left.
        int rent = r.rent;
        if (!b.tenancies.empty()) {
            const Tenancy& last = m_tenancies[b.tenancies.back()];
            rent = last.rent;
            // Three outcomes: an occupied bed carries its tenant, with null dates when no notice
            // was given; a vacated bed gets empty texts and a deposit of 0; a bed never let leaves
            // all of these unset.
            if (b.occupied) {
                name = last.name;
                mobile = last.mobile;
                dob = dateValue(last.dob);
                deposit = number(last.deposit);
                intimated = dateValue(last.intimatedOn);
                leaving = dateValue(last.leavingOn);
            } else {
                name = text("");
                mobile = text("");
                deposit = text("0");
            }
        }
        QVariant preBooked, preName, preMobile, willJoin, amount;
        if (b.pre == PreBooking::Booked) {
            preBooked = yesNo(true);
            preName = b.preName;
            preMobile = b.preMobile;
            willJoin = dateValue(b.willJoin);
            amount = number(b.preAmount);
        } else if (b.pre == PreBooking::TakenUp) {
            preBooked = yesNo(false);
            preName = text(" ");
            preMobile = text(" ");
            amount = text("0");
        }
        // Vacant follows from the present tenant alone, so a pre-booked empty bed still says "Yes"
        // here.
        m_db.exec(kInsertRoomGraph,
                  {r.number, b.letter, r.type, number(rent), number(r.advance), yesNo(r.ladies),
                   text("Active"), yesNo(!b.occupied), name, mobile, dob, deposit, intimated, leaving,
                   preBooked, preName, preMobile, willJoin, amount});
    }
}

constexpr const char* kInsertTenant =
    "INSERT INTO TenantDetails (FormNo, FormDate, StudentName, Sex, Age, DOB, Nationality, Mobile, "
    "WhatsappMobile, Tele, EmailID, PerAddress, City, State, Pin, ParentName, Relationship, "
    "ParentMobileNo, ParentTele, ParentEmail, ParentAddress, ParentCity, ParentState, ParentPin, "
    "LocalGuardian, GuardianRelation, GuardinMobileNo, GuardianTele, GuardianEmail, GuardAddress, "
    "GuardianCity, GuardianState, GuardianPin, Reference, RefMobile, BookedBy, MedicalInsurance, "
    "MedicalInsuranceName, NameonCard, InsurancePolicyNo, InsuranceCompanyContact, MobileMACID, "
    "MobileMACID1, LaptopMacID, LaptopMacID1, PGNo, RoomNo, Rent, SecurityDeposit, DOJ, Remarks, "
    "Status, TenantPhoto, IDProof, IDProof1, ADDProof, Addproof1, InsurancePhot) VALUES (?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// Wished and RunToday are written as "No" for everybody, including those whose birthday is today.
constexpr const char* kInsertBirthday =
    "INSERT INTO BDayDetails (BdayName, BdayMobile, BDay, BMonth, Wished, RunToday) VALUES (?, ?, "
    "?, ?, ?, ?)";
constexpr const char* kInsertSchedule =
    "INSERT INTO RepaymentSchedule (RoomNo, StudentName, Mobile, Email, Type, Rent, DueDate, "
    "Status, SMSSent) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";

void Generator::writeTenants()
{
    // A sequence of its own, so changing these details does not shift the plan. The altered seed
    // keeps it from repeating the plan's draws.
    Random r(m_opt.seed ^ 0x9E3779B97F4A7C15ull); // details nobody else reads
    for (const Tenancy& t : m_tenancies) {
        const QString& bed = m_beds[t.bed].full;
        const City& home = r.pick(kCities);
        const QString address =
            QStringLiteral("%1, %2").arg(r.between(1, 250)).arg(QLatin1String(r.pick(kStreets)));
        const QString pin = QString::number(home.pin) + r.digits(3);
        // Everything after the first blank. The parent is given the same surname, and the tenant's
        // home address as well.
        const QString surname = t.name.section(u' ', 1);
        const bool mother = r.chance(0.3);
        const QString parent = QString::fromLatin1(mother ? r.pick(kWomen) : r.pick(kMen)) + u' ' + surname;
        const QString parentMobile = QString::number(r.between(6, 9)) + r.digits(9);
        const bool guardian = r.chance(0.4);
        const bool reference = r.chance(0.5);
        // The reference and the insurer are drawn even when the tenant has none; the flags then
        // blank the fields. The number of draws here does not depend on the flags.
        const Reference& ref = r.pick(kReferences);
        const bool insured = r.chance(0.35);
        const Insurer& insurer = r.pick(kInsurers);
        const bool laptop = r.chance(0.7);
        // The age on the day the form was filled in, not today's.
        const int age = dates::age(t.dob, t.formDate);
        // The nine guardian columns in the order of the statement, from LocalGuardian to
        // GuardianPin. Slots 3 and 4, telephone and e-mail, stay empty even when there is a
        // guardian.
        QVariant g[9];
        for (QVariant& v : g)
            v = text("");
        if (guardian) {
            g[0] = QString::fromLatin1(r.pick(kMen)) + u' ' + QString::fromLatin1(r.pick(kSurnames));
            g[1] = text(r.chance(0.5) ? "UNCLE" : "FAMILY FRIEND");
            g[2] = QString::number(r.between(7, 9)) + r.digits(9);
            g[5] = QStringLiteral("%1, %2").arg(r.between(1, 300)).arg(QLatin1String(r.pick(kLocalAreas)));
            g[6] = text("BENGALURU");
            g[7] = text("KARNATAKA");
            g[8] = QStringLiteral("560") + r.digits(3);
        }
        // C++ evaluates a braced list from left to right, so the draws inside it happen in column
        // order. Moving a value changes the details after it.
        m_db.exec(kInsertTenant,
                  {t.formNo,
                   dateValue(t.formDate),
                   t.name,
                   t.sex,
                   number(age),
                   dateValue(t.dob),
                   text("INDIAN"),
                   t.mobile,
                   t.mobile,
                   text(""),
                   t.email,
                   address,
                   QString::fromLatin1(home.city),
                   QString::fromLatin1(home.state),
                   pin,
                   parent,
                   text(mother ? "MOTHER" : "FATHER"),
                   parentMobile,
                   text(""),
                   lowerName(firstWord(parent)) + QStringLiteral(".") + lowerName(surname)
                       + QStringLiteral("@example.net"),
                   address,
                   QString::fromLatin1(home.city),
                   QString::fromLatin1(home.state),
                   pin,
                   g[0],
                   g[1],
                   g[2],
                   g[3],
                   g[4],
                   g[5],
                   g[6],
                   g[7],
                   g[8],
                   text(reference ? ref.name : ""),
                   text(reference ? ref.mobile : ""),
                   QString::fromLatin1(r.pick(kBookedBy)),
                   yesNo(insured),
                   text(insured ? insurer.name : ""),
                   insured ? t.name : text(""),
                   insured ? QStringLiteral("P") + r.digits(9) : text(""),
                   text(insured ? insurer.contact : ""),
                   macAddress(r),
                   r.chance(0.1) ? macAddress(r) : text(""),
                   laptop ? macAddress(r) : text(""),
                   text(""),
                   number(t.pgNo),
                   bed,
                   number(t.rent),
                   number(t.deposit),
                   dateValue(t.doj),
                   QString::fromLatin1(r.pick(kRemarks)),
                   text(t.current ? "Active" : "De-Activate"),
                   text(""),
                   text(""),
                   text(""),
                   text(""),
                   text(""),
                   text("")});
        // Written for former tenants too, with the same birth date as in the tenant row, which is
        // why today's birthdays must be handed out before any writing.
        m_db.exec(kInsertBirthday,
                  {t.name, t.mobile, dates::dayOfMonth(t.dob), dates::monthName(t.dob), yesNo(false),
                   yesNo(false)});
        // Status is "Yes" only while the tenant is present, so a settled tenant's rows are all
        // "No". The deposit row has no reminder state and leaves SMSSent unset.
        for (const ScheduleRow& row : t.schedule)
            m_db.exec(kInsertSchedule,
                      {bed, t.name, t.mobile, t.email, text(row.advance ? "Advance" : "Rent"),
                       number(row.amount), dateValue(row.due), yesNo(t.current),
                       row.advance ? QVariant() : QVariant(reminderFlag(t, row))});
    }
}

constexpr const char* kInsertReceipt =
    "INSERT INTO Reciepts (SerialNumber, SerialNo, Type, RoomNo, RecievedFrom, MobileNo, Amount, "
    "AmountinWords, PaymentDate, FortheMonth, Narration, Active) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?)";

// Goes through the receipts in date order, so the numbers of each series rise with the rows.
// FortheMonth is taken from the payment date, so a rent due in May and paid in June is labelled
// June.
void Generator::writeReceipts()
{
    for (const Receipt& rc : m_receipts) {
        const Tenancy& t = m_tenancies[rc.tenancy];
        const accounts::Series series = rc.advance ? accounts::Series::Advance : accounts::Series::Rent;
        m_db.exec(kInsertReceipt,
                  {rc.serial, accounts::serialText(series, rc.serial), accounts::seriesType(series),
                   m_beds[t.bed].full, t.name, t.mobile, number(rc.amount),
                   accounts::receiptWords(money::rupees(rc.amount)), dateValue(rc.date),
                   dates::monthYear(rc.date), rc.narration, yesNo(t.current)});
    }
}

constexpr const char* kInsertSettlement =
    "INSERT INTO Settelements (RoomNo, StudentName, Mobile, Email, JoingDate, Intimatedon, "
    "LeavingOn, TotalRent, SecurityDeposite, AmountPaid, Deduction, Deduction1, FinalPayout, "
    "ChequeNo, ChequeDate, ChequeAmount, BankName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?)";

// Works out each former tenant's final account. It needs the paid totals from planReceipts, which
// include the deposit.
void Generator::writeSettlements()
{
    std::vector<int> settled;
    for (int i = 0; i < int(m_tenancies.size()); ++i)
        if (!m_tenancies[i].current)
            settled.push_back(i);
    // Rows are written in the order of settlement; those settled on one day keep the order of
    // their forms.
    std::stable_sort(settled.begin(), settled.end(),
                     [&](int a, int b) { return m_tenancies[a].settledOn < m_tenancies[b].settledOn; });
    // Separate from both the plan's generator and the one in writeTenants, so neither affects the
    // amounts drawn here.
    Random r(m_opt.seed ^ 0xC2B2AE3D27D4EB4Full);
    for (int i : settled) {
        const Tenancy& t = m_tenancies[i];
        // The figures the settlement screen works out: rent due from joining to leaving
        // against everything received, less the deductions.
        qint64 totalRent = 0;
        // Both ends count. As the leaving day can follow the settlement, a rent due in between is
        // charged although no receipt was made for it.
        for (const ScheduleRow& row : t.schedule)
            if (!row.advance && row.due >= t.doj && row.due <= t.leavingOn)
                totalRent += row.amount;
        // Four in five are charged 1000, the others 1500 or 2000. The second deduction is mostly
        // 0, otherwise 100 to 1000.
        const qint64 deduction = r.chance(0.8) ? 1000 : 500 * r.between(3, 4);
        const qint64 deduction1 = r.chance(0.85) ? 0 : 100 * r.between(1, 10);
        // With a deposit of 20000 and two rents of 10000 paid, 40000 came in. Less 20000 rent and
        // a deduction of 1000, the payout is 19000. One more rent charged for the notice period
        // would leave 9000.
        const qint64 payout = t.paid - totalRent - deduction - deduction1;
        m_db.exec(kInsertSettlement,
                  {m_beds[t.bed].full, t.name, t.mobile, t.email, dateValue(t.doj), dateValue(t.intimatedOn),
                   dateValue(t.leavingOn), number(totalRent), number(t.deposit), number(t.paid),
                   number(deduction), number(deduction1), number(payout),
                   QString::number(r.between(100000, 999999)), dateValue(t.settledOn), number(payout),
                   text("STATE BANK OF INDIA")});
    }
    m_summary.settlements = int(settled.size());
}

// Checks the options before touching the database, then plans, writes and commits. Both limits are
// inclusive, and 0 admissions is allowed: it gives a house of beds that were never let.
DemoSummary Generator::run()
{
    if (m_opt.beds < 1 || m_opt.beds > kDemoMaxBeds)
        throw DemoDataError(
            QStringLiteral("The number of beds must lie between 1 and %1.").arg(kDemoMaxBeds).toStdString());
    if (m_opt.admissions < 0 || m_opt.admissions > kDemoMaxAdmissions)
        throw DemoDataError(QStringLiteral("The number of admissions must lie between 0 and %1.")
                                .arg(kDemoMaxAdmissions)
                                .toStdString());
    // An invalid date means today by the system clock.
    m_today = m_opt.today.isValid() ? m_opt.today : QDate::currentDate();

    Db::Transaction tx(m_db);
    checkEmpty();
    // Every bed's totals are made once at the end, not row by row as the house is written.
    bed_totals::dropTriggers(m_db);
    // The order is binding: tenancies need beds, birthdays replace birth dates set with the
    // people, and pre-bookings look at the notices. Receipts need only the tenancies, but moving a
    // step also changes the draws of the others.
    planRooms();
    planTenancies();
    planPeople();
    planNotices();
    planBirthdaysToday();
    planReceipts();
    planPreBookings();

    writeSettings();
    writeRooms();
    writeTenants();
    writeReceipts();
    writeSettlements();
    // Has to follow the last write, because no trigger kept the totals up to date meanwhile, and
    // to precede the commit, so that house and totals are stored together.
    bed_totals::rebuild(m_db, bed_totals::monthEnd(m_today));
    tx.commit();

    // The remaining counters were filled by the plan steps and by writeSettlements.
    m_summary.rooms = int(m_rooms.size());
    m_summary.beds = int(m_beds.size());
    m_summary.admissions = int(m_tenancies.size());
    for (const Tenancy& t : m_tenancies)
        m_summary.currentTenants += t.current ? 1 : 0;
    return m_summary;
}

} // namespace

// Admissions follow the number of beds. A bed count outside the limits gives 0 instead of a
// product that might overflow; run() then rejects the bed count itself. The seed keeps its
// default.
DemoOptions demoHouse(int beds, const QDate& today)
{
    DemoOptions o;
    o.beds = beds;
    o.admissions = beds > 0 && beds <= kDemoMaxBeds ? beds * kDemoAdmissionsPerBed : 0;
    o.today = today;
    return o;
}

// Lets DemoDataError through to the caller when the options are out of range or the database
// already holds data.
DemoSummary fillDemoData(Db& db, const DemoOptions& options) { return Generator(db, options).run(); }

} // namespace kv
