#pragma once
// A bank or UPI account statement read into its lines. The columns are found by their
// headers wherever the table starts (the bank's letterhead and account block above it are
// passed over): the date, the narration (remarks, description, particulars, a UPI app's
// payer and note), the reference (UTR, cheque number, UPI reference), and either withdrawal
// and deposit columns or one amount with a sign, a Cr/Dr mark or a type column; a status
// column when the export has one. A line the bank wrapped over two rows is joined again.
// Credits are kept for receipts; a credit that failed, is pending or was taken back by a
// debit of the same reference is set aside with the reason, and so is every line that
// cannot be read. Debits and balance rows are counted.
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
    // The payment's own reference (the 12-digit UPI reference or the UTR) wherever the line
    // carries it, else the reference cell as written.
    QString reference;
    money::Paise amount = 0; // the credit
    // Hex SHA-256 of what the payment itself carries: its date, amount and own reference; for
    // a line without one, the narration without blanks and the line's place among identical
    // lines of the statement. The same payment in another export, an overlapping statement or
    // a UPI app's history gives the same hash.
    QString hash;
    // Why the line is for the operator to decide: money coming back (a refund, a reversal),
    // a type column that says neither credit nor debit. Empty for a plain credit.
    QString doubt;
};

// A line of the statement that gives no receipt, with why ("the amount \"abc\" cannot be
// read", "the payment's status is FAILED", "taken back by the debit of row 14").
struct AsideLine {
    int row = 0;
    QString date; // as written
    QString amount; // as written
    QString narration;
    QString reason;
};

struct Statement {
    bool ok = false;
    QString error; // what made it unreadable, naming the missing column
    std::vector<StatementLine> credits;
    std::vector<AsideLine> aside; // in row order
    int debits = 0; // lines that took money out
    int skipped = 0; // rows under the header that are no transaction (totals, balances)
    QString dateNote; // how the dates' day/month order was taken, when the review should say
};

Statement parseStatement(const io::Sheet& sheet);
// Reads a CSV or .xlsx statement file.
Statement readStatement(const QString& path);

// The payment's own reference in a reference cell or a narration: a 12-digit UPI reference
// (also when a bank pads it with zeros to 16 digits), else a bank's UTR; empty when neither.
QString paymentReference(const QString& referenceCell, const QString& narration);

// The hash of a line with its own reference (see StatementLine::hash); empty without one.
QString paymentHash(const QDate& date, money::Paise amount, const QString& reference);

} // namespace kv::accounts
