#include "Statement.h"

#include "io/SheetReader.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRegularExpression>

#include <cmath>

namespace kv::accounts {
namespace {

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
    Balance
};

QString headerKey(const QString& text)
{
    QString k;
    for (QChar c : text)
        if (c.isLetterOrNumber())
            k += c.toLower();
    return k;
}

Role roleOf(const QString& header)
{
    const QString k = headerKey(header);
    if (k.isEmpty())
        return Role::None;
    auto has = [&](const char* part) { return k.contains(QLatin1String(part)); };
    static const QStringList indicators = {"crdr",        "drcr",        "dc",           "cd",
                                           "type",        "txntype",     "trantype",     "transactiontype",
                                           "debitcredit", "creditdebit", "crdrindicator"};
    if (has("balance"))
        return Role::Balance;
    if (indicators.contains(k))
        return Role::Indicator;
    if (has("narration") || has("remark") || has("description") || has("particular") || has("details"))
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
    if (has("date") || k == QLatin1String("dt") || k.endsWith(QLatin1String("dt")))
        return has("value") ? Role::ValueDate : Role::Date;
    if (has("amount") || k == QLatin1String("amt") || k.endsWith(QLatin1String("amt")))
        return Role::Amount;
    return Role::None;
}

struct Columns {
    int date = -1;
    int narration = -1;
    int reference = -1;
    int withdrawal = -1;
    int deposit = -1;
    int amount = -1;
    int indicator = -1;
    bool hasDate() const { return date >= 0; }
    bool hasNarration() const { return narration >= 0; }
    bool hasCredit() const { return deposit >= 0 || amount >= 0; }
    int found() const { return int(hasDate()) + int(hasNarration()) + int(hasCredit()); }
};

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
            slot = &c.narration;
            break;
        case Role::Reference:
            slot = &c.reference;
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
        case Role::None:
            break;
        }
        if (slot && *slot < 0)
            *slot = i;
    }
    // The transaction date, or the value date when that is the only one.
    if (c.date < 0)
        c.date = valueDate;
    return c;
}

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

QString simplified(const QString& s) { return s.simplified(); }

const QRegularExpression& upiReference()
{
    static const QRegularExpression re(QStringLiteral("(?<![0-9])[0-9]{12}(?![0-9])"));
    return re;
}

int monthOf(const QString& word)
{
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString w = word.toLower();
    if (w.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i)
        if (w.startsWith(QLatin1String(names[i])))
            return i + 1;
    return 0;
}

int fullYear(const QString& y)
{
    const int n = y.toInt();
    return y.size() == 2 ? 2000 + n : n;
}

} // namespace

QDate statementDate(const QString& text)
{
    const QString t = text.trimmed();
    // Day, month (number or name), year, then anything (a time).
    static const QRegularExpression dmy(
        QStringLiteral("^(\\d{1,2})[-/. ]+([A-Za-z]{3,9}|\\d{1,2})[-/., ]+(\\d{4}|\\d{2})(?![0-9])"));
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?![0-9])"));
    static const QRegularExpression serial(QStringLiteral("^\\d{5}(\\.\\d+)?$"));
    QRegularExpressionMatch m = ymd.match(t);
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    m = dmy.match(t);
    if (m.hasMatch()) {
        const QString mon = m.captured(2);
        const int month = mon.at(0).isDigit() ? mon.toInt() : monthOf(mon);
        return QDate(fullYear(m.captured(3)), month, m.captured(1).toInt());
    }
    if (serial.match(t).hasMatch()) {
        const int days = int(std::floor(t.toDouble()));
        return QDate(1899, 12, 30).addDays(days);
    }
    return {};
}

std::optional<money::Paise> statementAmount(const QString& text, int* sign)
{
    QString t = text.trimmed();
    int s = 1;
    static const QRegularExpression crdr(QStringLiteral("^(cr|dr)\\.?\\s*|\\s*\\b(cr|dr)\\.?$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = crdr.match(t);
    if (m.hasMatch()) {
        const QString word = (m.captured(1) + m.captured(2)).toLower();
        if (word == QLatin1String("dr"))
            s = -1;
        t.remove(m.capturedStart(), m.capturedLength());
    }
    t.remove(QStringLiteral("INR"), Qt::CaseInsensitive);
    t.remove(QStringLiteral("Rs."), Qt::CaseInsensitive);
    t.remove(QStringLiteral("Rs"), Qt::CaseInsensitive);
    t.remove(QChar(0x20B9));
    t.remove(QLatin1Char(','));
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0xA0));
    if (t.startsWith(u'(') && t.endsWith(u')')) {
        s = -s;
        t = t.mid(1, t.size() - 2);
    }
    if (t.startsWith(u'-')) {
        s = -s;
        t.remove(0, 1);
    } else if (t.startsWith(u'+')) {
        t.remove(0, 1);
    } else if (t.endsWith(u'-')) {
        s = -s;
        t.chop(1);
    }
    if (t.isEmpty())
        return std::nullopt;
    std::optional<money::Paise> p = money::parse(t);
    if (!p) {
        // More than two decimals (1500.000): rounded to the paisa.
        static const QRegularExpression plain(QStringLiteral("^\\d+\\.\\d+$"));
        if (!plain.match(t).hasMatch())
            return std::nullopt;
        p = money::Paise(std::llround(t.toDouble() * 100.0));
    }
    if (sign)
        *sign = s;
    return p;
}

Statement parseStatement(const io::Sheet& sheet)
{
    Statement st;
    // The header row: the first row of the top of the sheet naming all three needed columns.
    int headerRow = -1;
    Columns cols;
    Columns best;
    const int scan = std::min<int>(int(sheet.size()), 200);
    for (int r = 0; r < scan; ++r) {
        const Columns c = columnsOf(sheet[size_t(r)]);
        if (c.found() == 3) {
            headerRow = r;
            cols = c;
            break;
        }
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

    struct Pending {
        StatementLine line;
        bool credit = false;
    };
    std::vector<Pending> lines;
    int current = -1; // the line a wrapped row continues, -1: none
    for (int r = headerRow + 1; r < int(sheet.size()); ++r) {
        const QStringList& row = sheet[size_t(r)];
        if (blank(row)) {
            current = -1;
            continue;
        }
        const QString dateText = io::cell(row, cols.date).trimmed();
        const QString narration = simplified(io::cell(row, cols.narration));
        const QString reference = io::cell(row, cols.reference).trimmed();
        const QString deposit = io::cell(row, cols.deposit).trimmed();
        const QString withdrawal = io::cell(row, cols.withdrawal).trimmed();
        const QString amount = io::cell(row, cols.amount).trimmed();
        const bool anyAmount = !deposit.isEmpty() || !withdrawal.isEmpty() || !amount.isEmpty();
        if (dateText.isEmpty()) {
            // The rest of the line above, wrapped onto a row of its own.
            if (current >= 0 && !anyAmount && (!narration.isEmpty() || !reference.isEmpty())) {
                StatementLine& l = lines[size_t(current)].line;
                if (!narration.isEmpty())
                    l.narration = l.narration.isEmpty() ? narration : l.narration + u' ' + narration;
                l.reference += reference;
            } else {
                ++st.skipped;
                current = -1;
            }
            continue;
        }
        const QDate date = statementDate(dateText);
        if (!date.isValid()) {
            // Opening or closing balance, totals, a second header.
            ++st.skipped;
            current = -1;
            continue;
        }
        Pending p;
        p.line.row = r + 1;
        p.line.date = date;
        p.line.narration = narration;
        p.line.reference = reference;
        bool readable = true;
        if (cols.deposit >= 0 || cols.withdrawal >= 0) {
            if (deposit.isEmpty() && withdrawal.isEmpty()) {
                // A dated balance row (opening balance): no money moved.
                ++st.skipped;
                current = -1;
                continue;
            }
            const auto in = deposit.isEmpty() ? std::optional<money::Paise>(0) : statementAmount(deposit);
            const auto out =
                withdrawal.isEmpty() ? std::optional<money::Paise>(0) : statementAmount(withdrawal);
            readable = in && out;
            if (readable && *in > 0) {
                p.credit = true;
                p.line.amount = *in;
            }
        } else {
            int sign = 1;
            const auto value = statementAmount(amount, &sign);
            readable = bool(value);
            if (readable) {
                const QString mark = io::cell(row, cols.indicator).trimmed().toLower();
                if (mark.startsWith(u'c'))
                    sign = 1;
                else if (mark.startsWith(u'd'))
                    sign = -1;
                p.credit = sign > 0 && *value > 0;
                p.line.amount = *value;
            }
        }
        if (!readable) {
            ++st.skipped;
            current = -1;
            continue;
        }
        if (!p.credit)
            ++st.debits;
        lines.push_back(p);
        current = int(lines.size()) - 1;
    }

    QHash<QByteArray, int> seen;
    for (Pending& p : lines) {
        if (!p.credit)
            continue;
        StatementLine& l = p.line;
        if (l.reference.isEmpty()) {
            const QRegularExpressionMatch m = upiReference().match(l.narration);
            if (m.hasMatch())
                l.reference = m.captured(0);
        }
        QString compact = l.narration.toUpper();
        compact.remove(QLatin1Char(' '));
        const QByteArray content = (l.date.toString(Qt::ISODate) + u'\x1f' + compact + u'\x1f'
                                    + l.reference.toUpper() + u'\x1f' + QString::number(l.amount))
                                       .toUtf8();
        const int n = seen[content]++;
        l.hash = QString::fromLatin1(
            QCryptographicHash::hash(content + '\x1f' + QByteArray::number(n), QCryptographicHash::Sha256)
                .toHex());
        st.credits.push_back(l);
    }
    st.ok = true;
    return st;
}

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
