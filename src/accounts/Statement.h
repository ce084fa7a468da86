#pragma once
// A bank or UPI account statement read into its credit lines. The columns are found by their
// headers wherever the table starts (the bank's letterhead and account block above it are
// passed over): the date, the narration (remarks, description, particulars), the reference
// (UTR, cheque number), and either withdrawal and deposit columns or one amount with a Cr/Dr
// column or sign. A line the bank wrapped over two rows is joined again. Only credits are
// kept; debits and balance rows are counted and left aside.

#include "core/Money.h"
#include "io/Sheet.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace kv::accounts {

struct StatementLine {
    int row = 0; // the sheet row (1 = first) where the line starts
    QDate date;
    QString narration; // a wrapped narration joined with one blank
    QString reference; // the reference column, else the 12-digit UPI reference in the narration
    money::Paise amount = 0; // the credit
    // Hex SHA-256 of the date, the narration without blanks, the reference and the amount,
    // with the line's place among identical lines of the statement: the same line in another
    // export or an overlapping statement gives the same hash.
    QString hash;
};

struct Statement {
    bool ok = false;
    QString error; // what made it unreadable, naming the missing column
    std::vector<StatementLine> credits;
    int debits = 0; // lines that took money out
    int skipped = 0; // rows under the header that are no transaction (totals, balances)
};

Statement parseStatement(const io::Sheet& sheet);
// Reads a CSV or .xlsx statement file.
Statement readStatement(const QString& path);

// "05/12/2026", "05-12-26", "05-Dec-2026", "5 Dec 2026", "2026-12-05", each with or without a
// time after it; a bare workbook serial (46361) too. Invalid for anything else.
QDate statementDate(const QString& text);

// An amount as statements write it: thousands commas, "Rs."/"INR"/"₹", a sign, parentheses
// or a "Cr"/"Dr" word before or after. `sign` gets +1 (credit or no mark) or -1 (debit).
std::optional<money::Paise> statementAmount(const QString& text, int* sign = nullptr);

} // namespace kv::accounts
