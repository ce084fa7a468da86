#pragma once
// Turning accepted statement lines into receipts: all of them in one transaction, through the
// receipt rule itself (saveReceipt), in date order so that the numbers follow the payment
// dates. Each line taken is stored with its receipt (StatementLines), so that the same line
// in a later statement is never receipted twice while that receipt stays active.

#include "Receipts.h"
#include "Statement.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace kv {
class Db;
struct SettingsSnapshot;
} // namespace kv

namespace kv::accounts {

struct AcceptedLine {
    StatementLine line;
    QString bed;
    Series kind = Series::Rent;
};

struct StatementSave {
    bool ok = false;
    QString error; // why nothing was saved
    std::vector<SavedReceipt> receipts; // in number order
    int alreadyTaken = 0; // lines another receipt took meanwhile, left out
};

// The narration of a receipt made from a statement line: "UPI <reference>", the reference
// in the letters, digits and blanks a narration holds (150 characters at most).
QString statementNarration(const StatementLine& line);

// Saves every accepted line as a receipt of its kind for its bed: amount as the statement
// has it, payment date from the statement, narration statementNarration(). All or nothing:
// when one line cannot be saved (a full number series, a bad amount) nothing is, and `error`
// says which line. Throws DbError (nothing written) when the database fails. `alongside` runs
// inside the same transaction with every receipt saved (their messages are stored there).
using AlongsideReceipts = std::function<void(const std::vector<SavedReceipt>&)>;
StatementSave saveStatementReceipts(Db& db, const std::vector<AcceptedLine>& lines,
                                    const SettingsSnapshot& settings, const QDate& today,
                                    const AlongsideReceipts& alongside = {});

} // namespace kv::accounts
