#pragma once
// A large demo data set for trying the program out and for timing it: rooms and beds, years
// of admissions with their rent schedules, receipts and settlements, notices of leaving,
// pre-bookings and birthdays, left exactly as the screens themselves leave the tables.

#include <QDate>

#include <cstdint>
#include <stdexcept>

namespace kv {
class Db;

// Ten admissions behind each bed: years of history in proportion to the house.
inline constexpr int kDemoAdmissionsPerBed = 10;

struct DemoOptions {
    int beds = 2000;
    int admissions = 2000 * kDemoAdmissionsPerBed;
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

inline constexpr int kDemoMaxBeds = 50000;
// The largest data set the generator writes.
inline constexpr int kDemoMaxAdmissions = kDemoMaxBeds * kDemoAdmissionsPerBed;
// Changes whenever the same options give other rows; copies of a data set kept for timing
// are told apart by it.
inline constexpr int kDemoGeneratorVersion = 1;

// The house of `beds` beds with its proportional history, as of `today`.
DemoOptions demoHouse(int beds, const QDate& today = QDate::currentDate());

// Fills an installation that holds no business data yet, all in one transaction. The same
// options (seed included) always give the same rows.
DemoSummary fillDemoData(Db& db, const DemoOptions& options);

} // namespace kv
