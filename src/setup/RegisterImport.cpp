#include "RegisterImport.h"

#include "RoomStore.h"

#include "accounts/Dues.h"
#include "accounts/Receipts.h"
#include "core/BedTotals.h"
#include "core/Db.h"
#include "core/IniFile.h"
#include "core/SettingsSnapshot.h"
#include "messaging/MessageText.h"
#include "tenancy/Admission.h"
#include "tenancy/BedRows.h"
#include "tenancy/RentSchedule.h"

#include <QCryptographicHash>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>
#include <cmath>
#include <tuple>

namespace kv::setup {

namespace {

using money::Paise;

struct FieldInfo {
    RegisterField field;
    const char* key;
    const char* caption;
    // Usual headers, written as normalised (lower case letters and digits only).
    std::vector<const char*> headers;
};

const std::vector<FieldInfo>& fieldTable()
{
    static const std::vector<FieldInfo> table = {
        {RegisterField::Ignore, "Ignore", "(not imported)", {}},
        {RegisterField::Room,
         "Room",
         "Room",
         {"room", "roomno", "roomnumber", "rm", "rmno", "roomnum", "flat"}},
        {RegisterField::Bed, "Bed", "Bed", {"bed", "bedno", "bednumber", "bedletter", "cot", "cotno"}},
        {RegisterField::Name,
         "Name",
         "Name",
         {"name", "tenant", "tenantname", "student", "studentname", "guest", "guestname", "fullname",
          "resident", "residentname", "occupant", "nameoftenant"}},
        {RegisterField::Mobile,
         "Mobile",
         "Mobile",
         {"mobile", "mobileno", "mobilenumber", "mob", "mobno", "phone", "phoneno", "phonenumber", "contact",
          "contactno", "contactnumber", "cell", "cellno"}},
        {RegisterField::WhatsApp,
         "WhatsApp",
         "WhatsApp",
         {"whatsapp", "whatsappno", "whatsappnumber", "whatsappmobile"}},
        {RegisterField::Email, "Email", "E-mail", {"email", "emailid", "emailaddress", "mail", "mailid"}},
        {RegisterField::DateOfBirth,
         "DOB",
         "Date of birth",
         {"dob", "dateofbirth", "birthdate", "birthday", "bday", "born"}},
        {RegisterField::Sex, "Sex", "Sex", {"sex", "gender", "mf"}},
        {RegisterField::Joining,
         "Joining",
         "Joining date",
         {"joiningdate", "joining", "doj", "dateofjoining", "joined", "joinedon", "joindate", "checkin",
          "checkindate", "admissiondate", "dateofadmission", "since"}},
        {RegisterField::Rent,
         "Rent",
         "Rent",
         {"rent", "monthlyrent", "rentpermonth", "rentpm", "rentrs", "rentamount", "monthlyrentrs"}},
        {RegisterField::Deposit,
         "Deposit",
         "Deposit",
         {"deposit", "securitydeposit", "depositrs", "advance", "advancedeposit", "caution", "cautiondeposit",
          "securityamount", "security"}},
        {RegisterField::PaidTill,
         "PaidTill",
         "Paid till",
         {"paidtill", "paidupto", "paiduntil", "paidto", "rentpaidtill", "rentpaidupto", "paidthrough"}},
        {RegisterField::Balance,
         "Balance",
         "Balance",
         {"balance", "balancers", "balancedue", "due", "dues", "duers", "outstanding", "pending", "amountdue",
          "arrears", "balanceamount"}},
        {RegisterField::Address,
         "Address",
         "Address",
         {"address", "permanentaddress", "peraddress", "homeaddress", "residentialaddress"}},
        {RegisterField::City, "City", "City", {"city", "town", "hometown", "native", "nativeplace"}},
        {RegisterField::State, "State", "State", {"state"}},
        {RegisterField::Pin, "Pin", "PIN code", {"pin", "pincode", "zip", "zipcode", "postalcode"}},
        {RegisterField::Guardian,
         "Guardian",
         "Guardian",
         {"guardian", "guardianname", "localguardian", "localguardianname"}},
        {RegisterField::GuardianMobile,
         "GuardianMobile",
         "Guardian's mobile",
         {"guardianmobile", "guardianphone", "guardiancontact", "guardianmobileno", "localguardianmobile"}},
        {RegisterField::Parent,
         "Parent",
         "Parent",
         {"parent", "parentname", "father", "fathername", "fathersname", "mother", "mothername"}},
        {RegisterField::ParentMobile,
         "ParentMobile",
         "Parent's mobile",
         {"parentmobile", "parentphone", "parentcontact", "fathermobile", "fatherphone", "fathersmobile",
          "parentmobileno"}},
        {RegisterField::Nationality, "Nationality", "Nationality", {"nationality"}},
        {RegisterField::Remarks,
         "Remarks",
         "Remarks",
         {"remarks", "remark", "notes", "note", "comments", "comment"}},
    };
    return table;
}

const FieldInfo& infoOf(RegisterField f)
{
    for (const FieldInfo& i : fieldTable())
        if (i.field == f)
            return i;
    return fieldTable().front();
}

QString normalisedHeader(const QString& header)
{
    QString out;
    for (const QChar c : header.toLower())
        if (c.isLetterOrNumber())
            out += c;
    return out;
}

// The admission column a plain text field fills.
const char* admissionColumn(RegisterField f)
{
    switch (f) {
    case RegisterField::Name:
        return "StudentName";
    case RegisterField::Email:
        return "EmailID";
    case RegisterField::Address:
        return "PerAddress";
    case RegisterField::City:
        return "City";
    case RegisterField::State:
        return "State";
    case RegisterField::Pin:
        return "Pin";
    case RegisterField::Guardian:
        return "LocalGuardian";
    case RegisterField::GuardianMobile:
        return "GuardinMobileNo";
    case RegisterField::Parent:
        return "ParentName";
    case RegisterField::ParentMobile:
        return "ParentMobileNo";
    case RegisterField::Nationality:
        return "Nationality";
    case RegisterField::Remarks:
        return "Remarks";
    default:
        return nullptr;
    }
}

const RegisterField kRequired[] = {RegisterField::Room, RegisterField::Name, RegisterField::Rent,
                                   RegisterField::Joining};

} // namespace

const std::vector<RegisterField>& registerFields()
{
    static const std::vector<RegisterField> fields = [] {
        std::vector<RegisterField> out;
        for (const FieldInfo& i : fieldTable())
            out.push_back(i.field);
        return out;
    }();
    return fields;
}

QString fieldCaption(RegisterField f) { return QString::fromUtf8(infoOf(f).caption); }
QString fieldKey(RegisterField f) { return QString::fromLatin1(infoOf(f).key); }

std::optional<RegisterField> fieldFromKey(const QString& key)
{
    for (const FieldInfo& i : fieldTable())
        if (key.compare(QLatin1String(i.key), Qt::CaseInsensitive) == 0)
            return i.field;
    return std::nullopt;
}

std::optional<RegisterField> fieldForHeader(const QString& header)
{
    const QString n = normalisedHeader(header);
    if (n.isEmpty())
        return std::nullopt;
    for (const FieldInfo& i : fieldTable())
        for (const char* h : i.headers)
            if (n == QLatin1String(h))
                return i.field;
    return std::nullopt;
}

std::vector<int> RegisterLayout::unplaced() const
{
    std::vector<int> out;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == RegisterField::Ignore)
            out.push_back(int(i));
    return out;
}

QString RegisterLayout::problem() const
{
    if (headerRow < 0)
        return QStringLiteral("No header row was found: the first ten lines name fewer than two of the "
                              "usual columns (Room, Bed, Name, Mobile, Joining date, Rent, ...).");
    QHash<RegisterField, int> seen;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == RegisterField::Ignore)
            continue;
        if (seen.contains(fields[i]))
            return QStringLiteral(
                       "\"%1\" is given to two columns (\"%2\" and \"%3\"). Please give it to one.")
                .arg(fieldCaption(fields[i]), headers.value(seen.value(fields[i])), headers.value(int(i)));
        seen.insert(fields[i], int(i));
    }
    if (seen.contains(RegisterField::Balance) && seen.contains(RegisterField::PaidTill))
        return QStringLiteral("The register has both a balance and a paid-till column. Please import only "
                              "one of them (set the other to \"%1\").")
            .arg(fieldCaption(RegisterField::Ignore));
    QStringList missing;
    for (RegisterField f : kRequired)
        if (!seen.contains(f))
            missing << fieldCaption(f);
    if (!missing.isEmpty())
        return QStringLiteral("No column holds: %1. Please assign the columns.")
            .arg(missing.join(QStringLiteral(", ")));
    return QString();
}

RegisterLayout guessLayout(const SheetRows& sheet)
{
    RegisterLayout layout;
    const int scan = int(std::min<size_t>(sheet.size(), 10));
    for (int r = 0; r < scan && layout.headerRow < 0; ++r) {
        int known = 0;
        for (const QString& cell : sheet[size_t(r)])
            if (fieldForHeader(cell))
                ++known;
        if (known >= 2)
            layout.headerRow = r;
    }
    if (layout.headerRow < 0)
        return layout;
    layout.headers = sheet[size_t(layout.headerRow)];
    QSet<RegisterField> taken;
    for (const QString& h : layout.headers) {
        const auto f = fieldForHeader(h);
        if (f && !taken.contains(*f)) {
            taken.insert(*f);
            layout.fields.push_back(*f);
        } else {
            layout.fields.push_back(RegisterField::Ignore);
        }
    }
    return layout;
}

QString layoutKey(const QStringList& headers)
{
    QStringList n;
    for (const QString& h : headers)
        n << normalisedHeader(h);
    return QString::fromLatin1(
        QCryptographicHash::hash(n.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256).toHex().left(20));
}

namespace {
QString layoutSection(const QStringList& headers) { return QStringLiteral("Layout ") + layoutKey(headers); }
} // namespace

bool recallLayout(const QString& iniPath, RegisterLayout& layout)
{
    if (layout.headerRow < 0)
        return false;
    const IniFile ini = IniFile::load(iniPath);
    const QString section = layoutSection(layout.headers);
    if (ini.value(section, QStringLiteral("Columns")).toInt() != layout.headers.size())
        return false;
    std::vector<RegisterField> fields;
    for (int i = 0; i < layout.headers.size(); ++i) {
        const auto f = fieldFromKey(ini.value(section, QStringLiteral("Column%1").arg(i + 1)));
        if (!f)
            return false;
        fields.push_back(*f);
    }
    layout.fields = std::move(fields);
    return true;
}

bool rememberLayout(const QString& iniPath, const RegisterLayout& layout, QString* error)
{
    if (layout.headerRow < 0)
        return false;
    IniFile ini = IniFile::load(iniPath);
    const QString section = layoutSection(layout.headers);
    ini.setValue(section, QStringLiteral("Columns"), QString::number(layout.headers.size()));
    for (int i = 0; i < layout.headers.size(); ++i)
        ini.setValue(section, QStringLiteral("Column%1").arg(i + 1), fieldKey(layout.fields.at(size_t(i))));
    return ini.save(iniPath, false, error);
}

// --- Reading the cells ------------------------------------------------------------------

QDate parseRegisterDate(const QString& text, const QDate& today)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // A spreadsheet's day number (days since 30-Dec-1899), as .xlsx keeps dates.
    static const QRegularExpression serial(QStringLiteral("^\\d{3,6}(\\.0+)?$"));
    if (serial.match(t).hasMatch()) {
        const int n = int(t.toDouble());
        if (n >= 1000 && n <= 200000)
            return QDate(1899, 12, 30).addDays(n);
        return {};
    }
    // A time after the day ("2024-01-15 00:00:00", "2024-01-15T00:00:00") is left out.
    static const QRegularExpression timePart(QStringLiteral("[ T]\\d{1,2}:\\d{2}(:\\d{2})?(\\.\\d+)?$"));
    t.remove(timePart);
    t = t.simplified();
    const QLocale c = QLocale::c();
    static const char* const fourDigit[] = {"yyyy-MM-dd",  "yyyy/MM/dd",  "d-M-yyyy",     "d/M/yyyy",
                                            "d.M.yyyy",    "d-MMM-yyyy",  "d MMM yyyy",   "d-MMMM-yyyy",
                                            "d MMMM yyyy", "MMM d, yyyy", "MMMM d, yyyy", "d MMM, yyyy",
                                            "yyyyMMdd"};
    for (const char* f : fourDigit) {
        const QDate d = c.toDate(t, QString::fromLatin1(f));
        if (d.isValid())
            return d;
    }
    static const char* const twoDigit[] = {"d-M-yy", "d/M/yy", "d.M.yy", "d-MMM-yy", "d MMM yy"};
    for (const char* f : twoDigit) {
        QDate d = c.toDate(t, QString::fromLatin1(f));
        if (!d.isValid())
            continue;
        // Qt reads "yy" in the 1900s: the later century when that is not after today.
        const QDate later = d.addYears(100);
        if (later <= today)
            d = later;
        return d;
    }
    return {};
}

std::optional<Paise> parseRegisterAmount(const QString& text)
{
    QString t = text.trimmed().toLower();
    if (t.isEmpty())
        return Paise(0);
    bool negative = false;
    if (t.startsWith(u'(') && t.endsWith(u')')) {
        negative = true;
        t = t.mid(1, t.size() - 2);
    }
    static const QRegularExpression advanceWord(QStringLiteral("\\b(advance|adv|cr)\\b\\.?"));
    if (t.contains(advanceWord)) {
        negative = true;
        t.remove(advanceWord);
    }
    static const QRegularExpression currency(QStringLiteral("(rs\\.?|inr|₹|/-)"));
    t.remove(currency);
    t.remove(u',');
    t = t.trimmed();
    if (t.startsWith(u'-')) {
        negative = !negative;
        t = t.mid(1).trimmed();
    } else if (t.startsWith(u'+')) {
        t = t.mid(1).trimmed();
    }
    std::optional<Paise> p = money::parse(t);
    if (!p) {
        // A spreadsheet's binary fraction ("1234.5600000001") rounds to paise when it is one.
        static const QRegularExpression plain(QStringLiteral("^\\d+\\.\\d+$"));
        if (!plain.match(t).hasMatch())
            return std::nullopt;
        const double v = t.toDouble() * 100;
        if (std::abs(v - std::round(v)) > 1e-4)
            return std::nullopt;
        p = Paise(std::llround(v));
    }
    return negative ? -*p : *p;
}

QString registerMobile(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    // A spreadsheet may have kept the number as "9876543210.0".
    if (text.trimmed().endsWith(QLatin1String(".0")) && digits.endsWith(u'0'))
        digits.chop(1);
    if (digits.size() == 12 && digits.startsWith(QLatin1String("91")))
        return digits.mid(2);
    if (digits.size() == 11 && digits.startsWith(u'0'))
        return digits.mid(1);
    return digits;
}

std::optional<QString> registerSex(const QString& text)
{
    const QString t = normalisedHeader(text);
    if (t.isEmpty())
        return QString();
    static const QStringList male = {"m", "male", "boy", "gents", "man", "gent"};
    static const QStringList female = {"f", "female", "girl", "ladies", "lady", "woman", "w"};
    if (male.contains(t))
        return QStringLiteral("M");
    if (female.contains(t))
        return QStringLiteral("F");
    return std::nullopt;
}

// --- Preview and import -----------------------------------------------------------------

QString RegisterLine::text() const
{
    QString head =
        QStringLiteral("Line %1: %2 %3").arg(line).arg(bed.isEmpty() ? QStringLiteral("?") : bed, name);
    if (!ok())
        return head + QStringLiteral(": PROBLEM: ") + problems.join(QStringLiteral("; "));
    QStringList parts;
    if (newRoom)
        parts << QStringLiteral("new room with %1 beds").arg(roomBeds);
    parts << QStringLiteral("admission %1").arg(formNo);
    parts << QStringLiteral("due %1").arg(money::text(due));
    parts << (opening > 0 ? QStringLiteral("opening balance receipt %1").arg(money::text(opening))
                          : QStringLiteral("no opening balance receipt"));
    parts << (balance < 0 ? QStringLiteral("advance %1").arg(money::text(-balance))
                          : QStringLiteral("balance %1").arg(money::text(balance)));
    return head + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

QStringList RegisterImportResult::previewLines() const
{
    QStringList out = layoutProblems;
    for (const RegisterLine& l : lines)
        out << l.text();
    if (!error.isEmpty())
        out << QStringLiteral("The database failed, nothing was stored: %1").arg(error);
    out << QStringLiteral("%1 rows, %2 with problems, %3 new rooms.%4")
               .arg(lines.size())
               .arg(problemRows)
               .arg(newRooms)
               .arg(committed ? QStringLiteral(" Imported.") : QStringLiteral(" Nothing was stored."));
    return out;
}

namespace {

struct ParsedRow {
    RegisterLine line;
    QString room; // as written in the register
    int bedIndex = 0; // 1 for bed A
    tenancy::Admission admission;
    std::optional<Paise> balance;
    QDate paidTill;
};

constexpr const char* kActiveMobiles = "SELECT Mobile FROM TenantDetails WHERE Status = 'Active'";

// "A".."Y" or "1".."25", with an optional word "Bed" in front; 0 when not understood.
int bedIndexOf(const QString& text)
{
    QString t = text.trimmed().toUpper();
    static const QRegularExpression word(QStringLiteral("^(BED|COT)[\\s\\-#:.]*"));
    t.remove(word);
    t = t.trimmed();
    if (t.size() == 1 && t[0] >= u'A' && t[0] < QChar(u'A' + kMaxBeds))
        return t[0].unicode() - u'A' + 1;
    bool number = false;
    const int n = t.toInt(&number);
    return number && n >= 1 && n <= kMaxBeds ? n : 0;
}

// A room cell that carries its bed as well ("101 A", "101-B", "101A"): the room and the bed.
std::pair<QString, int> splitRoomAndBed(const QString& text)
{
    static const QRegularExpression withBed(QStringLiteral("^(.*\\d)\\s*[\\s\\-/]?\\s*([A-Ya-y])$"));
    const QRegularExpressionMatch m = withBed.match(text.trimmed());
    if (m.hasMatch())
        return {m.captured(1).trimmed(), bedIndexOf(m.captured(2))};
    return {text.trimmed(), 0};
}

ParsedRow parseRow(const QStringList& cells, const RegisterLayout& layout, const QDate& today)
{
    ParsedRow p;
    tenancy::Admission& a = p.admission;
    QStringList& problems = p.line.problems;
    QHash<RegisterField, QString> v;
    for (size_t i = 0; i < layout.fields.size(); ++i)
        if (layout.fields[i] != RegisterField::Ignore)
            v.insert(layout.fields[i], cells.value(int(i)).trimmed());

    for (const FieldInfo& f : fieldTable())
        if (const char* column = admissionColumn(f.field))
            a.set(QString::fromLatin1(column), v.value(f.field));

    p.line.name = v.value(RegisterField::Name).toUpper();
    if (p.line.name.isEmpty())
        problems << QStringLiteral("name missing");

    // Room and bed.
    const QString roomCell = v.value(RegisterField::Room);
    const QString bedCell = v.value(RegisterField::Bed);
    p.room = roomCell;
    if (!bedCell.isEmpty()) {
        p.bedIndex = bedIndexOf(bedCell);
        if (!p.bedIndex)
            problems << QStringLiteral("bed \"%1\" not understood").arg(bedCell);
    } else {
        std::tie(p.room, p.bedIndex) = splitRoomAndBed(roomCell);
        if (!p.room.isEmpty() && !p.bedIndex)
            problems << QStringLiteral("bed missing");
    }
    if (isBlankRoomNumber(p.room))
        problems << QStringLiteral("room missing");
    else if (p.bedIndex)
        p.line.bed = roomKey(p.room) + bedLetter(p.bedIndex);

    // Mobile numbers.
    const QString mobile = registerMobile(v.value(RegisterField::Mobile));
    a.set(QStringLiteral("Mobile"), mobile);
    if (mobile.isEmpty())
        problems << QStringLiteral("mobile missing");
    a.set(QStringLiteral("WhatsappMobile"), registerMobile(v.value(RegisterField::WhatsApp)));
    a.set(QStringLiteral("GuardinMobileNo"), registerMobile(v.value(RegisterField::GuardianMobile)));
    a.set(QStringLiteral("ParentMobileNo"), registerMobile(v.value(RegisterField::ParentMobile)));

    const auto sex = registerSex(v.value(RegisterField::Sex));
    if (sex)
        a.set(QStringLiteral("Sex"), *sex);
    else
        problems << QStringLiteral("sex \"%1\" not understood").arg(v.value(RegisterField::Sex));

    // Dates.
    const QString joining = v.value(RegisterField::Joining);
    a.joining = parseRegisterDate(joining, today);
    if (joining.isEmpty())
        problems << QStringLiteral("joining date missing");
    else if (!a.joining.isValid())
        problems << QStringLiteral("joining date \"%1\" not understood").arg(joining);
    // The register's joining day stands for the day the form was filled.
    a.formDate = a.joining;
    const QString dob = v.value(RegisterField::DateOfBirth);
    a.dob = parseRegisterDate(dob, today);
    if (!dob.isEmpty() && (!a.dob.isValid() || a.dob > today))
        problems << QStringLiteral("date of birth \"%1\" not understood").arg(dob);
    const QString paidTill = v.value(RegisterField::PaidTill);
    p.paidTill = parseRegisterDate(paidTill, today);
    if (!paidTill.isEmpty() && !p.paidTill.isValid())
        problems << QStringLiteral("paid-till date \"%1\" not understood").arg(paidTill);

    // Amounts: stored in their plain form ("1250", "1250.50").
    const QString rent = v.value(RegisterField::Rent);
    const auto rentPaise = parseRegisterAmount(rent);
    if (rent.isEmpty())
        problems << QStringLiteral("rent missing");
    else if (!rentPaise || *rentPaise <= 0)
        problems << QStringLiteral("rent \"%1\" not understood").arg(rent);
    else
        a.set(QStringLiteral("Rent"), money::text(*rentPaise));
    const QString deposit = v.value(RegisterField::Deposit);
    const auto depositPaise = parseRegisterAmount(deposit);
    if (!depositPaise || *depositPaise < 0)
        problems << QStringLiteral("deposit \"%1\" not understood").arg(deposit);
    else
        a.set(QStringLiteral("SecurityDeposit"), money::text(*depositPaise));
    const QString balance = v.value(RegisterField::Balance);
    if (!balance.isEmpty()) {
        p.balance = parseRegisterAmount(balance);
        if (!p.balance)
            problems << QStringLiteral("balance \"%1\" not understood").arg(balance);
    }

    a.set(QStringLiteral("RoomNo"), p.line.bed);
    return p;
}

bool blankRow(const QStringList& cells)
{
    for (const QString& c : cells)
        if (!c.trimmed().isEmpty())
            return false;
    return true;
}

// The balance the register gives for the bed, from its balance or its paid-till day: paid
// are the deposit and the rent from the joining day to that day, as the schedule prorates it.
Paise targetBalance(const ParsedRow& p, Paise due)
{
    if (p.balance)
        return *p.balance;
    if (!p.paidTill.isValid())
        return 0;
    const tenancy::Admission& a = p.admission;
    Paise paid = money::value(a.deposit());
    if (p.paidTill >= a.joining)
        paid += money::rupees(
            tenancy::proratedFirstRent(money::value(a.rent()) / 100, a.joining, p.paidTill.addDays(1)));
    return due - paid;
}

} // namespace

RegisterImportResult importRegister(Db& db, const SettingsSnapshot& settings, const SheetRows& sheet,
                                    const RegisterLayout& layout, const RegisterImportOptions& options)
{
    RegisterImportResult result;
    const QString layoutProblem = layout.problem();
    if (!layoutProblem.isEmpty()) {
        result.layoutProblems << layoutProblem;
        result.layoutBlocks = true;
        return result;
    }
    for (int i : layout.unplaced())
        if (!layout.headers.value(i).trimmed().isEmpty())
            result.layoutProblems
                << QStringLiteral("Column \"%1\" is not imported.").arg(layout.headers.value(i));

    // Every row read first: the problems a row shows by itself and those of the register as a
    // whole (a bed or a mobile number twice).
    std::vector<ParsedRow> rows;
    QHash<QString, int> bedLines;
    QHash<QString, int> mobileLines;
    for (size_t r = size_t(layout.headerRow) + 1; r < sheet.size(); ++r) {
        if (blankRow(sheet[r]))
            continue;
        ParsedRow p = parseRow(sheet[r], layout, options.today);
        p.line.line = int(r) + 1;
        const QString bedKey = p.line.bed.toLower();
        if (!bedKey.isEmpty()) {
            if (bedLines.contains(bedKey))
                p.line.problems
                    << QStringLiteral("bed already occupied (line %1)").arg(bedLines.value(bedKey));
            else
                bedLines.insert(bedKey, p.line.line);
        }
        const QString mobile = p.admission.mobile();
        if (!mobile.isEmpty()) {
            if (mobileLines.contains(mobile))
                p.line.problems << QStringLiteral("mobile repeated (line %1)").arg(mobileLines.value(mobile));
            else
                mobileLines.insert(mobile, p.line.line);
        }
        rows.push_back(std::move(p));
    }

    // The rows are written in one transaction. A row found wrong only after its admission is
    // written must leave nothing behind while the others stay, which a savepoint per row
    // gives; but savepoints cost most of an import's time. So the import first runs as one
    // bulk, without them, and starts over with them only when such a row turns up.
    const std::vector<ParsedRow> parsed = rows;
    std::vector<tenancy::Admission> admitted;
    // False when the bulk run met a row that needs the run with savepoints.
    auto run = [&](bool bulk) -> bool {
        Db::Transaction tx(db);
        std::optional<Db::Bulk> bulkWork;
        if (bulk)
            bulkWork.emplace(db);
        // In a new installation (no rent rows yet) the beds' totals are made once, before the
        // commit, not by the triggers at every row written: a trigger makes each statement keep
        // a copy of the pages it changes. In a house already running the triggers keep them,
        // since making every bed's totals again costs more there than they do.
        const bool newHouse = db.query("SELECT 1 AS x FROM RepaymentSchedule LIMIT 1").empty();
        if (newHouse)
            bed_totals::dropTriggers(db);
        QSet<QString> activeMobiles;
        for (const Row& r : db.query(kActiveMobiles))
            activeMobiles.insert(r.text(u"Mobile"));

        // The rooms the register names that are not set up yet, with as many beds as its
        // highest bed and the rent and deposit of its first row.
        RoomStore rooms(db);
        QHash<QString, int> newRoomBeds; // room (lower case) -> beds
        QHash<QString, QString> storedRoom; // room (lower case) -> the number as stored
        for (const ParsedRow& p : rows) {
            if (p.room.trimmed().isEmpty() || !p.bedIndex)
                continue;
            const QString key = roomKey(p.room).toLower();
            if (storedRoom.contains(key)) {
                if (newRoomBeds.contains(key))
                    newRoomBeds[key] = std::max(newRoomBeds.value(key), p.bedIndex);
                continue;
            }
            const auto found = rooms.find(p.room);
            storedRoom.insert(key, found ? found->details.roomNo : roomKey(p.room));
            if (!found)
                newRoomBeds.insert(key, p.bedIndex);
        }
        QHash<QString, const ParsedRow*> firstOfRoom;
        for (const ParsedRow& p : rows) {
            const QString key = roomKey(p.room).toLower();
            if (newRoomBeds.contains(key) && !firstOfRoom.contains(key))
                firstOfRoom.insert(key, &p);
        }
        for (auto it = newRoomBeds.cbegin(); it != newRoomBeds.cend(); ++it) {
            const ParsedRow* first = firstOfRoom.value(it.key());
            RoomDetails d;
            d.roomNo = storedRoom.value(it.key());
            d.rent = first->admission.rent();
            d.advance = first->admission.deposit();
            if (rooms.save(d, QString::number(it.value()), false) != RoomSaveResult::Saved)
                throw DbError("the room " + d.roomNo.toStdString() + " could not be set up");
            ++result.newRooms;
        }

        qulonglong formNo = tenancy::proposeFormNo(db, settings.startFormNo).toULongLong();
        const int rrStart = accounts::startNumberFor(settings, accounts::Series::Rent);
        const int arStart = accounts::startNumberFor(settings, accounts::Series::Advance);
        int done = 0;
        for (ParsedRow& p : rows) {
            if (options.progress)
                options.progress(done++, int(rows.size()));
            RegisterLine& line = p.line;
            const QString key = roomKey(p.room).toLower();
            line.newRoom = newRoomBeds.contains(key);
            line.roomBeds = newRoomBeds.value(key);
            if (!line.bed.isEmpty()) {
                line.bed = storedRoom.value(key, roomKey(p.room)) + bedLetter(p.bedIndex);
                p.admission.set(QStringLiteral("RoomNo"), line.bed);
            }
            if (activeMobiles.contains(p.admission.mobile()))
                line.problems << QStringLiteral("mobile repeated (a current tenant has it)");
            if (!line.bed.isEmpty()) {
                const auto bed = tenancy::findBed(db, line.bed);
                if (!bed)
                    line.problems << QStringLiteral("room %1 has no bed %2")
                                         .arg(storedRoom.value(key), bedLetter(p.bedIndex).trimmed());
                else if (!bed->vacant)
                    line.problems << QStringLiteral("bed already occupied");
            }
            if (!line.problems.isEmpty()) {
                ++result.problemRows;
                continue;
            }

            // The row's own savepoint: a row with a problem leaves nothing behind, the others stay.
            std::optional<Db::Transaction> rowTx;
            if (!bulk)
                rowTx.emplace(db);
            p.admission.set(QStringLiteral("FormNo"), QString::number(formNo));
            const tenancy::SaveOutcome saved =
                tenancy::saveAdmission(db, p.admission, nullptr, options.today);
            if (saved.kind == tenancy::SaveOutcome::Failed)
                throw DbError(saved.message.toStdString());
            if (!saved.ok()) {
                if (bulk)
                    return false;
                line.problems << saved.message;
                ++result.problemRows;
                continue;
            }
            ++formNo;
            line.formNo = saved.saved.formNo();
            line.name = saved.saved.name();

            const accounts::BedDues dues = accounts::duesOfBed(db, line.bed, options.today);
            line.due = dues.due;
            line.balance = targetBalance(p, dues.due);
            line.opening = dues.due - dues.received - line.balance;
            if (line.opening < 0) {
                if (bulk)
                    return false;
                line.problems << QStringLiteral(
                                     "balance %1 is more than the %2 the rent schedule asks by now")
                                     .arg(money::text(line.balance), money::text(dues.due - dues.received));
                ++result.problemRows;
                continue;
            }
            // What was paid comes in as receipts of the kind it pays: the deposit's part as an
            // advance receipt (so the deposit reads as paid), the rest as a rent receipt.
            const money::Paise deposit = std::max<money::Paise>(0, money::value(p.admission.deposit()));
            const money::Paise advancePart = std::min(std::max<money::Paise>(0, line.opening), deposit);
            bool refused = false;
            for (const auto& [series, amount, start] :
                 {std::tuple{accounts::Series::Advance, advancePart, arStart},
                  std::tuple{accounts::Series::Rent, line.opening - advancePart, rrStart}}) {
                if (amount <= 0)
                    continue;
                accounts::ReceiptInput receipt;
                receipt.series = series;
                receipt.bed = line.bed;
                receipt.amount = money::text(amount);
                receipt.narration = QString::fromLatin1(kOpeningNarration);
                receipt.paymentDate = options.today;
                const auto r = accounts::saveReceipt(db, receipt, start, options.today);
                if (r.status == accounts::ReceiptStatus::SeriesFull) {
                    line.problems << accounts::seriesFullMessage(series);
                    refused = true;
                    break;
                }
                if (r.status != accounts::ReceiptStatus::Saved)
                    throw DbError("the opening balance receipt of " + line.bed.toStdString()
                                  + " was refused");
            }
            if (refused) {
                if (bulk)
                    return false;
                ++result.problemRows;
                continue;
            }
            if (bulk && bulkWork->broken())
                return false;
            if (rowTx)
                rowTx->commit();
            admitted.push_back(saved.saved);
        }
        if (options.progress)
            options.progress(done, int(rows.size()));
        if (bulk && bulkWork->broken())
            return false;
        if (options.commit && result.problemRows == 0 && !rows.empty()) {
            // Welcome messages only when asked for, stored in the outbox with the admissions.
            if (options.welcome) {
                const QString signature = signatureBlock(db);
                for (const tenancy::Admission& a : admitted) {
                    if (!a.email().trimmed().isEmpty())
                        result.outbox.mail(MailSender::Joining,
                                           automaticMail(settings, a.name(), a.email(),
                                                         tenancy::welcomeMailSubject(settings),
                                                         tenancy::welcomeMailBody(a, settings, signature)));
                    addTenantMessage(db, settings, result.outbox, tenancy::welcomeMessage(a, settings));
                }
                result.outbox.store(db);
            }
            if (newHouse)
                bed_totals::rebuild(db, bed_totals::monthEnd(options.today));
            tx.commit();
            result.committed = true;
        }
        return true;
    };
    try {
        if (!run(true)) {
            rows = parsed;
            admitted.clear();
            result.problemRows = 0;
            result.newRooms = 0;
            result.outbox = Outbox();
            run(false);
        }
    } catch (const std::exception& e) {
        result.error = QString::fromUtf8(e.what());
        result.committed = false;
        admitted.clear();
    }
    for (ParsedRow& p : rows)
        result.lines.push_back(std::move(p.line));

    return result;
}

} // namespace kv::setup
