#pragma once
// Taking over a house's existing register (a spreadsheet of rooms, tenants and balances): the
// columns found by their headers, the rows read into admissions, a preview of every row's
// outcome or problem, and the import itself in one transaction through the same room,
// admission and receipt rules the screens use.

#include "accounts/Receipts.h"
#include "core/Money.h"
#include "core/Outbox.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace kv {
class Db;
struct SettingsSnapshot;
} // namespace kv

namespace kv::setup {

// A sheet as the readers give it: rows of text cells.
using SheetRows = std::vector<QStringList>;

// What a column of the register holds.
enum class RegisterField {
    Ignore,
    Room,
    Bed,
    Name,
    Mobile,
    WhatsApp,
    Email,
    DateOfBirth,
    Sex,
    Joining,
    Rent,
    Deposit,
    PaidTill,
    Balance,
    Address,
    City,
    State,
    Pin,
    Guardian,
    GuardianMobile,
    Parent,
    ParentMobile,
    Nationality,
    Remarks,
};

// Every field in the order the mapping lists offer them (Ignore first).
const std::vector<RegisterField>& registerFields();
// The field's caption ("Joining date") and the key a remembered layout stores ("Joining").
QString fieldCaption(RegisterField f);
QString fieldKey(RegisterField f);
std::optional<RegisterField> fieldFromKey(const QString& key);
// The field a header names in the table of usual names; nullopt for an unknown header.
std::optional<RegisterField> fieldForHeader(const QString& header);

// Which field each column holds, and where the header row is.
struct RegisterLayout {
    int headerRow = -1; // index into the sheet; -1: no header row found
    QStringList headers;
    std::vector<RegisterField> fields; // one per header
    // Columns the table of usual names could not place (they are ignored until assigned).
    std::vector<int> unplaced() const;
    // A field given to two columns, or a required field (Room, Name, Rent, Joining date)
    // without a column: the operator's message; empty when the layout can be used.
    QString problem() const;
};

// The header row is the first of the first ten rows in which at least two cells are usual
// names; each field goes to the first column that names it.
RegisterLayout guessLayout(const SheetRows& sheet);
// The key a layout is remembered by: its header row, blanks and case aside.
QString layoutKey(const QStringList& headers);
// The columns assigned for this header row at an earlier import, from `iniPath`; a layout
// never seen keeps its guess. Returns true when a remembered mapping was applied.
bool recallLayout(const QString& iniPath, RegisterLayout& layout);
bool rememberLayout(const QString& iniPath, const RegisterLayout& layout, QString* error = nullptr);

// --- Reading the cells ------------------------------------------------------------------
// Dates and mobile numbers are read by the readers of io/Values.h (dates with the day/month
// order of their whole column). An amount as registers write it: "1,500", "Rs. 1500", "-500",
// "(500)", "500 Cr", "500 Adv" or "Adv 500" (paid ahead counts negative). nullopt when not
// understood.
std::optional<money::Paise> parseRegisterAmount(const QString& text);
// "M", "F" or empty for a blank cell; nullopt when not understood.
std::optional<QString> registerSex(const QString& text);

// --- Preview and import -----------------------------------------------------------------
struct RegisterLine {
    int line = 0; // 1-based line of the sheet
    QString bed; // full bed number ("101 A")
    QString name;
    QString formNo; // the admission's form number
    bool newRoom = false; // this row's room is created by the import
    int roomBeds = 0; // beds of a new room
    money::Paise due = 0; // what the schedule asks by the end of this month
    money::Paise opening = 0; // the opening-balance receipt
    money::Paise balance = 0; // the bed's balance afterwards (negative: advance)
    QStringList problems;
    bool ok() const { return problems.isEmpty(); }
    // One line of the preview.
    QString text() const;
};

struct RegisterImportOptions {
    QDate today;
    bool commit = false; // false: everything is rolled back (the preview)
    bool welcome = false; // welcome e-mail and SMS for each imported tenant
    // Called after each row with the rows done and the rows in all.
    std::function<void(int done, int total)> progress;
};

struct RegisterImportResult {
    std::vector<RegisterLine> lines;
    QStringList layoutProblems; // the layout's own problems and its ignored columns
    int problemRows = 0;
    int newRooms = 0;
    bool committed = false;
    QString error; // the database failed: nothing was stored
    Outbox outbox; // welcome messages stored with the import, when asked for
    bool ok() const { return problemRows == 0 && error.isEmpty() && !layoutBlocks; }
    bool layoutBlocks = false;
    // Every line of the preview, with a summary line at the end.
    QStringList previewLines() const;
};

using accounts::kOpeningNarration;

// "1 new room", "3 new rooms".
QString newRoomsText(int rooms);

// Reads every row after the header, creates the missing rooms, makes each admission and its
// opening-balance receipt, all inside one transaction. With `commit` the transaction is kept
// only when no row has a problem; otherwise (and always for a preview) it is rolled back, so
// the preview shows exactly what the import would store.
RegisterImportResult importRegister(Db& db, const SettingsSnapshot& settings, const SheetRows& sheet,
                                    const RegisterLayout& layout, const RegisterImportOptions& options);

} // namespace kv::setup
