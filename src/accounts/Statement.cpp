/*
 * Turns the rows of a bank or UPI statement into credits for receipts, lines set aside with a
 * reason, and counts of the rest. readStatement loads the sheet and parseStatement finds the
 * header row, maps its columns by role and reads the rows below. Dated lines that move money wait
 * in one list, credits and debits together, because a wrapped row may still add to them and a
 * debit may take back a credit. References are settled next, then reversals are paired with
 * credits, and last the credits are checked and hashed; each step uses the results of the one
 * before.
 */
#include "Statement.h"

#include "Receipts.h"

#include "core/Dates.h"
#include "io/SheetReader.h"
#include "io/Values.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>

namespace kv::accounts {
namespace {

// The part a column plays, judged from its header text alone. ValueDate is separate from Date so
// that it can give way to a transaction date, and Indicator marks a column that may tell the
// direction of an Amount.
enum class Role {
    None,
    Date,
    ValueDate,
    Narration,
    Reference,
    Withdrawal,
    Deposit,
    Amount,
    Indicator,
    Status,
    Balance
};

// Reduces a header to lower-case letters and digits, so that spacing, dots and slashes make no
// difference: "Txn. Date" becomes "txndate" and "Cr/Dr" becomes "crdr". The words roleOf compares
// with must be written in this form.
QString headerKey(const QString& text)
{
    QString k;
    for (QChar c : text)
        if (c.isLetterOrNumber())
            k += c.toLower();
    return k;
}

// The first test that matches wins, so the order of the tests matters. "Debit Amount" must meet
// the debit test before the amount test, or it would become an Amount column and lose its
// direction.
Role roleOf(const QString& header)
{
    const QString k = headerKey(header);
    if (k.isEmpty())
        return Role::None;
    auto has = [&](const char* part) { return k.contains(QLatin1String(part)); };
    // Compared as whole keys and ahead of the substring tests: "Debit/Credit" gives "debitcredit",
    // which would otherwise pass for a withdrawal column because it contains "debit".
    static const QStringList indicators = {"crdr",        "drcr",        "dc",           "cd",
                                           "type",        "txntype",     "trantype",     "transactiontype",
                                           "debitcredit", "creditdebit", "crdrindicator"};
    if (has("balance"))
        return Role::Balance;
    if (indicators.contains(k))
        return Role::Indicator;
    if (k == QLatin1String("status") || k == QLatin1String("txnstatus") || k == QLatin1String("transactionstatus")
        || k == QLatin1String("paymentstatus"))
        return Role::Status;
    // A UPI app names the other party ("Paid By / Received From", "Paid To") and the note.
    if (has("narration") || has("remark") || has("description") || has("particular") || has("details")
        || has("receivedfrom") || has("paidby") || has("paidto") || k == QLatin1String("note")
        || k == QLatin1String("notes") || k == QLatin1String("message") || k == QLatin1String("name"))
        return Role::Narration;
    if (has("ref") || has("utr") || has("cheque") || has("chq") || has("transactionid") || has("txnid")
        || has("tranid"))
        return Role::Reference;
    if (has("withdraw") || has("debit") || k == QLatin1String("dr") || k.startsWith(QLatin1String("dramount"))
        || has("paidout") || has("moneyout"))
        return Role::Withdrawal;
    if (has("deposit") || has("credit") || k == QLatin1String("cr") || k.startsWith(QLatin1String("cramount"))
        || has("paidin") || has("moneyin"))
        return Role::Deposit;
    // "Value Dt" gives "valuedt", which ends in "dt" and contains "value", so it is a ValueDate;
    // "Txn Dt" is a Date.
    if (has("date") || k == QLatin1String("dt") || k.endsWith(QLatin1String("dt")))
        return has("value") ? Role::ValueDate : Role::Date;
    if (has("amount") || k == QLatin1String("amt") || k.endsWith(QLatin1String("amt")))
        return Role::Amount;
    return Role::None;
}

// Column indexes by role, counted from 0, with -1 or an empty list for a role that no header took.
struct Columns {
    int date = -1;
    QList<int> narration; // every narration column, joined in order
    QList<int> reference; // every reference column; the payment's own reference wins
    int status = -1;
    int balance = -1;
    int withdrawal = -1;
    int deposit = -1;
    int amount = -1;
    int indicator = -1;
    bool hasDate() const { return date >= 0; }
    bool hasNarration() const { return !narration.isEmpty(); }
    // A single Amount column is enough to find credits; a withdrawal column alone is not.
    bool hasCredit() const { return deposit >= 0 || amount >= 0; }
    // Counts the needed kinds of column, 0 to 3. parseStatement takes a row as the header at 3 and
    // uses lower counts to choose the best error message.
    int found() const { return int(hasDate()) + int(hasNarration()) + int(hasCredit()); }
};

// Reads any row as if it were the header row. Cells that match no role are passed over, so a
// letterhead row simply ends up with a low found().
Columns columnsOf(const QStringList& row)
{
    Columns c;
    int valueDate = -1;
    for (int i = 0; i < row.size(); ++i) {
        int* slot = nullptr;
        switch (roleOf(row.at(i))) {
        case Role::Date:
            slot = &c.date;
            break;
        case Role::ValueDate:
            slot = &valueDate;
            break;
        case Role::Narration:
            c.narration << i;
            break;
        case Role::Reference:
            c.reference << i;
            break;
        case Role::Status:
            slot = &c.status;
            break;
        case Role::Withdrawal:
            slot = &c.withdrawal;
            break;
        case Role::Deposit:
            slot = &c.deposit;
            break;
        case Role::Amount:
            slot = &c.amount;
            break;
        case Role::Indicator:
            slot = &c.indicator;
            break;
        case Role::Balance:
            slot = &c.balance;
            break;
        case Role::None:
            break;
        }
        // The first column of a role keeps its place and later ones are ignored. Narration and
        // reference leave slot null, since their columns are collected in lists instead.
        if (slot && *slot < 0)
            *slot = i;
    }
    // The transaction date, or the value date when that is the only one.
    if (c.date < 0)
        c.date = valueDate;
    return c;
}

// Names the first missing column in the order date, narration, deposit. The last message needs no
// test of its own, because the caller comes here only when at least one of the three is missing.
QString missingMessage(const Columns& c)
{
    if (!c.hasDate())
        return QStringLiteral("The statement cannot be read: it has no date column (a header such as "
                              "\"Date\", \"Txn Date\" or \"Transaction Date\").");
    if (!c.hasNarration())
        return QStringLiteral("The statement cannot be read: it has no narration column (a header such as "
                              "\"Narration\", \"Remarks\" or \"Description\").");
    return QStringLiteral("The statement cannot be read: it has no deposit column (a header such as "
                          "\"Deposit\" or \"Credit\", or one \"Amount\" with a \"Cr/Dr\" column).");
}

bool blank(const QStringList& row)
{
    for (const QString& c : row)
        if (!c.trimmed().isEmpty())
            return false;
    return true;
}


// Joins the non-blank cells of the given columns in header order, each with its inner whitespace
// reduced to single blanks. The result is empty when none of them holds text.
QString joined(const QStringList& row, const QList<int>& columns)
{
    QStringList parts;
    for (int c : columns) {
        const QString t = io::cell(row, c).simplified();
        if (!io::isBlank(t))
            parts << t;
    }
    // Apart, so that a payer's name in a column of its own stays a field of its own.
    return parts.join(QStringLiteral(" / "));
}

// Money coming back to the account: not a tenant's payment unless the operator says so.
bool comesBack(const QString& narration)
{
    // The word boundaries keep a short mark such as REV from matching inside a longer word:
    // "REV/1234" matches, "REVIEW" does not.
    static const QRegularExpression words(
        QStringLiteral("\\b(REV|REVERSAL|REVERSED|RVSL|RETURN|RETURNED|RTN|REFUND|REFUNDED|CHARGEBACK)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return narration.contains(words);
}

// An empty status passes, so a statement without a status column loses nothing. Any other word has
// to be in the list exactly, so "pending", "failed" and words not foreseen here all count as not
// succeeded.
bool succeeded(const QString& status)
{
    static const QStringList done = {"success", "successful", "succeeded", "completed", "complete",
                                     "credited", "settled", "done", "ok", "paid", "received", "approved"};
    const QString s = status.trimmed().toLower();
    return s.isEmpty() || done.contains(s);
}

// A type column only when it writes credit/debit words: a "Type" column of UPI, NEFT and
// IMPS says how the money came, not which way.
bool sideColumn(const io::Sheet& sheet, int headerRow, int column)
{
    if (column < 0)
        return false;
    // One side word anywhere below the header is enough for the whole column. Cells with other
    // words are then treated as doubtful by readSignedAmount.
    for (size_t r = size_t(headerRow) + 1; r < sheet.size(); ++r)
        if (io::sideWord(io::cell(sheet[r], column)) != io::Side::Unmarked)
            return true;
    return false;
}

QString quoted(const QString& t) { return QLatin1Char('"') + t + QLatin1Char('"'); }

// What a row does to the account. Balance stands for a row in which no amount moves, and Aside for
// one whose direction or amount cannot be settled.
enum class Way { Credit, Debit, Balance, Aside };

// The outcome of reading one row's amount cells. It starts as Balance, so a reader that finds
// nothing moving can return it untouched.
struct Reading {
    Way way = Way::Balance;
    money::Paise amount = 0;
    QString text; // the amount as written
    QString why; // Aside: the reason; Credit: a doubt
};

// Reads a row of a sheet with separate columns. The checks run from unreadable to contradictory to
// plain, so an amount is taken only when both cells can be read and just one of them moves money.
Reading readDepositWithdrawal(const QString& deposit, const QString& withdrawal)
{
    Reading r;
    const io::Amount in = io::readAmount(deposit);
    const io::Amount out = io::readAmount(withdrawal);
    r.text = in.moves() ? deposit : withdrawal;
    if (!in.readable() || !out.readable()) {
        r.way = Way::Aside;
        // Quotes the cell at fault; when neither can be read, the deposit is the one shown.
        r.text = in.readable() ? withdrawal : deposit;
        r.why = QStringLiteral("the amount %1 cannot be read").arg(quoted(r.text.simplified()));
        return r;
    }
    if (in.moves() && out.moves()) {
        r.way = Way::Aside;
        r.text = deposit + QStringLiteral(" / ") + withdrawal;
        r.why = QStringLiteral("it has both a withdrawal and a deposit");
        return r;
    }
    if (in.moves()) {
        r.amount = in.paise;
        // A mark inside the cell outranks the column it stands in: a deposit marked as a debit
        // counts as money going out.
        r.way = in.side == io::Side::Debit ? Way::Debit : Way::Credit;
        return r;
    }
    if (out.moves()) {
        r.amount = out.paise;
        r.way = Way::Debit;
        // The opposite case is not turned into a credit. It goes to the operator, so no receipt
        // comes from a withdrawal column.
        if (out.side == io::Side::Credit) {
            r.way = Way::Aside;
            r.why = QStringLiteral("the withdrawal %1 is marked as a credit").arg(quoted(withdrawal.simplified()));
        }
    }
    return r;
}

// Reads a row of a sheet with one amount column. The direction comes from the type cell if it
// holds a side word, else from the amount's own mark, and an amount with neither is a credit.
Reading readSignedAmount(const QString& amount, const QString& type, bool typeIsSide)
{
    Reading r;
    r.text = amount;
    const io::Amount a = io::readAmount(amount);
    if (!a.readable()) {
        r.way = Way::Aside;
        r.why = QStringLiteral("the amount %1 cannot be read").arg(quoted(amount.simplified()));
        return r;
    }
    if (!a.moves())
        return r;
    r.amount = a.paise;
    io::Side side = a.side;
    const QString t = type.simplified();
    if (typeIsSide && !t.isEmpty()) {
        const io::Side said = io::sideWord(t);
        // Two marks that contradict each other settle nothing: an amount marked as a debit beside
        // a type of "CR" is set aside rather than letting either win.
        if (said != io::Side::Unmarked && side != io::Side::Unmarked && said != side) {
            r.way = Way::Aside;
            r.why = QStringLiteral("the type %1 and the amount's sign disagree").arg(quoted(t));
            return r;
        }
        // The line stays a credit but carries the doubt, which parseStatement copies to
        // StatementLine::doubt. An amount already marked as a debit needs no doubt, because it
        // gives no receipt.
        if (said == io::Side::Unmarked && side != io::Side::Debit)
            r.why = QStringLiteral("the type column says %1, which is neither credit nor debit").arg(quoted(t));
        if (said != io::Side::Unmarked)
            side = said;
    }
    r.way = side == io::Side::Debit ? Way::Debit : Way::Credit;
    return r;
}

// Finds a run of exactly 12 digits. The lookarounds bar further digits but not letters, so
// "UPI634512345678" matches while a run of 13 or 16 digits does not.
const QRegularExpression& upiReference()
{
    static const QRegularExpression re(QStringLiteral("(?<![0-9])[0-9]{12}(?![0-9])"));
    return re;
}

QString sha(const QByteArray& content)
{
    return QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

} // namespace

// Tries the reference cell first and the narration only when the cell yields nothing. In each text
// the padded form is tried, then a run of 12 digits, then a UTR. A reference it returned gives the
// same result when passed in again, which parseStatement relies on.
QString paymentReference(const QString& referenceCell, const QString& narration)
{
    for (const QString& text : {referenceCell, narration}) {
        const QString t = text.trimmed();
        // A bank that pads the UPI reference with zeros ("0000634512345678").
        static const QRegularExpression padded(QStringLiteral("^0+([1-9][0-9]{11})$"));
        // "0000634512345678" has 16 digits, so upiReference would refuse it; here the four zeros
        // are dropped and 634512345678 is returned. The whole trimmed text must have this form.
        if (const QRegularExpressionMatch m = padded.match(t); m.hasMatch())
            return m.captured(1);
        if (const QRegularExpressionMatch m = upiReference().match(t); m.hasMatch())
            return m.captured(0);
        // A UTR of NEFT or RTGS: the bank's four letters, then letters and digits.
        static const QRegularExpression utr(QStringLiteral("(?<![A-Z0-9])[A-Z]{4}[A-Z0-9]{12,18}(?![A-Z0-9])"));
        const QRegularExpressionMatch u = utr.match(t.toUpper());
        if (u.hasMatch()) {
            const QString code = u.captured(0);
            int digits = 0;
            for (QChar c : code)
                digits += c.isDigit() ? 1 : 0;
            // Without this test a long word could pass for a UTR: "TRANSFERREDTOSAVINGS" has 20
            // letters and fits the pattern, but has no digits. Only the first match in the text is
            // tested.
            if (digits >= 8)
                return code;
        }
    }
    return {};
}

// Returns an empty hash when the reference is empty or the date is invalid, which parseStatement
// takes as the sign to hash the line's text instead.
QString paymentHash(const QDate& date, money::Paise amount, const QString& reference)
{
    if (reference.isEmpty() || !date.isValid())
        return {};
    // The separator keeps neighbouring fields from running together, and the leading word keeps
    // these hashes apart from those of lines without a reference. Changing the fields, their order
    // or their form would give the same payment a different hash.
    return sha((QStringLiteral("payment\x1f") + date.toString(Qt::ISODate) + u'\x1f' + QString::number(amount)
                + u'\x1f' + reference.toUpper())
                   .toUtf8());
}

// If no header row is found, ok stays false and error says why. Otherwise ok becomes true even
// when no credit is left, so callers must look at the lists and counts as well.
Statement parseStatement(const io::Sheet& sheet)
{
    Statement st;
    // The header row: the first row of the top of the sheet naming all three needed columns.
    int headerRow = -1;
    Columns cols;
    Columns best;
    // The search stops after 200 rows, so a table whose header stands lower is reported as having
    // none.
    const int scan = std::min<int>(int(sheet.size()), 200);
    for (int r = 0; r < scan; ++r) {
        const Columns c = columnsOf(sheet[size_t(r)]);
        if (c.found() == 3) {
            headerRow = r;
            cols = c;
            break;
        }
        // Keeps the row that came closest, and the earlier one on a tie, so that the error can
        // name the column missing from the likeliest header.
        if (c.found() > best.found())
            best = c;
    }
    if (headerRow < 0) {
        st.error = best.found() == 0
            ? QStringLiteral("The statement cannot be read: no row names its columns "
                             "(\"Date\", \"Narration\", \"Deposit\" or \"Amount\").")
            : missingMessage(best);
        return st;
    }
    // Separate columns take precedence: with either of them present, an Amount column is no longer
    // used to decide the direction.
    const bool depositWithdrawal = cols.deposit >= 0 || cols.withdrawal >= 0;
    const bool typeIsSide = sideColumn(sheet, headerRow, cols.indicator);
    QStringList dateTexts;
    // The date texts of all rows below the header are handed over together, before any single date
    // is read.
    for (size_t r = size_t(headerRow) + 1; r < sheet.size(); ++r)
        dateTexts << io::cell(sheet[r], cols.date);
    const io::DateColumn dateColumn(dateTexts);
    st.dateNote = dateColumn.note();

    struct Pending {
        StatementLine line;
        Way way = Way::Credit;
        QString status;
    };
    // Debits stay here beside the credits because the later passes look up what they take back.
    // Only credits leave this list as results.
    std::vector<Pending> lines;
    const auto setAside = [&st](int row, const QString& date, const QString& amount, const QString& narration,
                                const QString& why) {
        st.aside.push_back({row, date.trimmed(), amount.trimmed(), narration, why});
    };
    // An index and not a pointer, since adding to lines may move its elements.
    int current = -1; // the line a wrapped row continues, -1: none
    for (int r = headerRow + 1; r < int(sheet.size()); ++r) {
        const QStringList& row = sheet[size_t(r)];
        if (blank(row)) {
            current = -1;
            continue;
        }
        const QString dateText = io::cell(row, cols.date).trimmed();
        const QString narration = joined(row, cols.narration);
        const QString deposit = io::cell(row, cols.deposit);
        const QString withdrawal = io::cell(row, cols.withdrawal);
        const QString amount = io::cell(row, cols.amount);
        const bool anyAmount = !io::isBlank(deposit) || !io::isBlank(withdrawal) || !io::isBlank(amount);
        if (io::isBlank(dateText)) {
            // The rest of the line above, wrapped onto a row of its own.
            const QString reference = joined(row, cols.reference);
            // A row with a balance of its own is a total, not the rest of a line.
            const bool balance = !io::isBlank(io::cell(row, cols.balance));
            // A continuation needs an open line above, text of its own and no figures. For
            // example, "UPI/RENT" followed by an undated row "APRIL" becomes "UPI/RENT APRIL". The
            // line stays open, so a third row can continue it too.
            if (current >= 0 && !anyAmount && !balance && (!narration.isEmpty() || !reference.isEmpty())) {
                StatementLine& l = lines[size_t(current)].line;
                if (!narration.isEmpty())
                    l.narration = l.narration.isEmpty() ? narration : l.narration + u' ' + narration;
                // A reference cut in two is put together without a blank: "63451234" and "5678"
                // give 634512345678. Once the cell holds a complete reference, further text is
                // left out so that it cannot spoil it.
                if (paymentReference(l.reference, QString()).isEmpty())
                    l.reference += reference;
            } else {
                ++st.skipped;
                current = -1;
            }
            continue;
        }
        // Closes the previous line at once. If this row is then skipped or set aside, an undated
        // row after it is not attached to an older line.
        current = -1;
        // Read before the date is checked, because a row without a valid date is judged by whether
        // it moves money.
        const Reading reading = depositWithdrawal
            ? readDepositWithdrawal(deposit, withdrawal)
            : readSignedAmount(amount, io::cell(row, cols.indicator), typeIsSide);
        const QDate date = dateColumn.read(dateText);
        if (!date.isValid()) {
            // Opening or closing balance, totals and footers have no figures of a line, or no
            // digits where the date goes; anything else is a line whose date cannot be read.
            bool digits = false;
            for (QChar c : dateText)
                digits = digits || c.isDigit();
            const bool figure = io::readAmount(dateText).kind == io::Amount::Kind::Value; // a summary's total
            if (reading.way == Way::Balance || !digits || figure)
                ++st.skipped;
            else
                setAside(r + 1, dateText, reading.text, narration,
                         QStringLiteral("the date %1 cannot be read").arg(quoted(dateText)));
            continue;
        }
        if (reading.way == Way::Balance) {
            // A dated balance row (opening balance): no money moved.
            ++st.skipped;
            continue;
        }
        if (reading.way == Way::Aside) {
            setAside(r + 1, dateText, reading.text, narration, reading.why);
            continue;
        }
        Pending p;
        p.way = reading.way;
        p.status = io::cell(row, cols.status).simplified();
        p.line.row = r + 1;
        p.line.date = date;
        p.line.narration = narration;
        p.line.amount = reading.amount;
        p.line.doubt = reading.why;
        p.line.reference = joined(row, cols.reference); // settled below, with the wrapped rows
        // Counted whatever its status says; the status matters only when the debit is to take back
        // a credit.
        if (p.way == Way::Debit)
            ++st.debits;
        lines.push_back(p);
        current = int(lines.size()) - 1;
    }

    // The payment's own reference, once every wrapped row is joined.
    QHash<QString, int> debitByReference; // reference -> row of the debit taking it back
    for (Pending& p : lines) {
        StatementLine& l = p.line;
        // Must wait until the wrapped rows are joined, since the reference may stand in a later
        // part of the narration. Storing it in l.reference lets the passes below find it without
        // the narration.
        const QString own = paymentReference(l.reference, l.narration);
        if (!own.isEmpty())
            l.reference = own;
        // A debit that did not succeed takes nothing back. If several debits carry one reference,
        // the last row is the one named.
        if (p.way == Way::Debit && !own.isEmpty() && succeeded(p.status))
            debitByReference.insert(own, l.row);
    }
    // A reversal that names no reference takes back the nearest credit of its amount above it.
    QHash<int, int> reversedBy; // row of the credit -> row of the debit taking it back
    for (size_t d = 0; d < lines.size(); ++d) {
        const Pending& debit = lines[d];
        // Debits with a reference of their own are left to debitByReference; pairing them by
        // amount as well could take back an unrelated credit.
        if (debit.way != Way::Debit || !comesBack(debit.line.narration) || !succeeded(debit.status)
            || !paymentReference(debit.line.reference, QString()).isEmpty())
            continue;
        // Counts down without an unsigned index going below zero: d = 3 visits 2, 1 and 0, and d =
        // 0 visits nothing.
        for (size_t c = d; c-- > 0;) {
            const Pending& credit = lines[c];
            // A credit is taken back once at most, so two reversals of 5,000 pair with two
            // different credits of 5,000.
            if (credit.way == Way::Credit && credit.line.amount == debit.line.amount
                && credit.line.date <= debit.line.date && !reversedBy.contains(credit.line.row)) {
                reversedBy.insert(credit.line.row, debit.line.row);
                break;
            }
        }
    }

    QHash<QByteArray, int> seen;
    QHash<QString, int> rowOfHash;
    for (Pending& p : lines) {
        if (p.way != Way::Credit)
            continue;
        StatementLine& l = p.line;
        // Read lines are listed as the review shows its credits.
        const QString dateText = dates::screen(l.date);
        const QString amountText = money::text(l.amount);
        if (!succeeded(p.status)) {
            setAside(l.row, dateText, amountText, l.narration,
                     QStringLiteral("the payment's status is %1").arg(p.status.toUpper()));
            continue;
        }
        // Empty when the line has only a cell text such as a short cheque number, which is too
        // weak to match a debit or to prove a duplicate.
        const QString own = paymentReference(l.reference, QString());
        if (const auto it = debitByReference.constFind(own); !own.isEmpty() && it != debitByReference.cend()) {
            setAside(l.row, dateText, amountText, l.narration,
                     QStringLiteral("taken back by the debit of row %1 with the same reference %2")
                         .arg(*it)
                         .arg(own));
            continue;
        }
        if (const auto it = reversedBy.constFind(l.row); it != reversedBy.cend()) {
            setAside(l.row, dateText, amountText, l.narration,
                     QStringLiteral("taken back by the reversal of the same amount in row %1").arg(*it));
            continue;
        }
        if (typedAmountWords(money::text(l.amount)).isEmpty()) {
            setAside(l.row, dateText, amountText, l.narration,
                     QStringLiteral("the amount %1 is more than any receipt can carry").arg(money::text(l.amount)));
            continue;
        }
        // A doubt from the type column is kept rather than replaced. The line still goes to
        // credits, and the doubt leaves the decision to the operator.
        if (l.doubt.isEmpty() && comesBack(l.narration))
            l.doubt = QStringLiteral("the narration says the money comes back (a refund or a reversal), "
                                     "which is not a tenant's payment unless you say so");
        l.hash = paymentHash(l.date, l.amount, own);
        // The date is valid here, so an empty hash means the line has no reference of its own.
        if (l.hash.isEmpty()) {
            QString compact = l.narration.toUpper();
            // Blanks may differ with the place where a narration was wrapped. joined has already
            // turned other whitespace into blanks, so removing these is enough.
            compact.remove(QLatin1Char(' '));
            const QByteArray content =
                (l.date.toString(Qt::ISODate) + u'\x1f' + compact + u'\x1f' + l.reference.toUpper() + u'\x1f' + QString::number(l.amount))
                    .toUtf8();
            // Numbers equal lines from 0, so two identical cash deposits on one day get different
            // hashes and both stay credits.
            const int n = seen[content]++;
            l.hash = sha(content + '\x1f' + QByteArray::number(n));
        } else if (const auto it = rowOfHash.constFind(l.hash); it != rowOfHash.cend()) {
            // Only lines with their own reference get here. The upper row is kept and each repeat
            // is set aside, so one payment cannot give two receipts.
            setAside(l.row, dateText, amountText, l.narration,
                     QStringLiteral("the same payment as row %1 (reference %2)").arg(*it).arg(own));
            continue;
        }
        rowOfHash.insert(l.hash, l.row);
        st.credits.push_back(l);
    }
    // Both the row loop and the credit loop add to this list, so its rows are not in order until
    // now.
    std::stable_sort(st.aside.begin(), st.aside.end(),
                     [](const AsideLine& a, const AsideLine& b) { return a.row < b.row; });
    st.ok = true;
    return st;
}

// A file that cannot be read gives a Statement with ok false and the reader's own error, so
// callers have one place to check.
Statement readStatement(const QString& path)
{
    const io::SheetResult sheet = io::readSheetFile(path);
    if (!sheet.ok) {
        Statement st;
        st.error = sheet.error;
        return st;
    }
    return parseStatement(sheet.rows);
}

} // namespace kv::accounts
