#pragma once
// A large demo data set for trying the program out and for timing it: rooms and beds, years
// of admissions with their rent schedules, receipts and settlements, notices of leaving,
// pre-bookings and birthdays, left exactly as the screens themselves leave the tables.

#include <QDate>

#include <cstdint>
#include <stdexcept>

namespace kv {
class Db;

struct DemoOptions {
    int beds = 2000;
    int admissions = 20000;
    QDate today = QDate::currentDate();
    std::uint64_t seed = 20240601;
};

// What was written, for the operator's message and for checks.
struct DemoSummary {
    int rooms = 0;
    int beds = 0;
    int admissions = 0;
    int currentTenants = 0;
    int settlements = 0;
    int advanceReceipts = 0;
    int rentReceipts = 0;
    int notices = 0;
    int preBookings = 0;
    int birthdaysToday = 0;
};

// The data set was not written: the installation already holds data or an option is out of range.
class DemoDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int kDemoMaxBeds = 10000;
// The largest data set the generator writes.
inline constexpr int kDemoMaxAdmissions = 30000;

// Fills an installation that holds no business data yet, all in one transaction. The same
// options (seed included) always give the same rows.
DemoSummary fillDemoData(Db& db, const DemoOptions& options);

} // namespace kv
