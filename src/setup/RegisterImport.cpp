/*
 * Turns a sheet of cells into rooms, admissions and opening receipts, or into a preview of them.
 * guessLayout() finds the header row and gives the columns their fields, and recallLayout() may
 * replace these with the ones remembered for the same headers. importRegister() parses the rows
 * without the database, compares them with each other and then writes them in one transaction. It
 * is committed only when that is wanted and no row has a problem, so a preview makes the same
 * writes and gives them up. Faults of a row are collected as text, while a database failure ends
 * the whole import.
 */
#include "RegisterImport.h"

#include "RoomStore.h"

#include "accounts/Dues.h"
#include "accounts/Receipts.h"
#include "core/BedTotals.h"
#include "core/Db.h"
#include "core/IniFile.h"
#include "core/SettingsSnapshot.h"
#include "io/Values.h"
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

// Ties a field to its stored key, its caption in messages and the headers it is recognised by.
struct FieldInfo {
    RegisterField field;
    // Written to the layouts file by rememberLayout() and read back by fieldFromKey(). A changed
    // key makes recallLayout() turn down the layouts stored with the old one.
    const char* key;
    const char* caption;
    // Usual headers, written as normalised (lower case letters and digits only).
    std::vector<const char*> headers;
};

// Built at the first call and shared by the lookups below. The order matters: infoOf() falls back
// on the first entry, so Ignore has to stay there, and fieldForHeader() takes the first entry that
// lists a header, so repeating it under a later field has no effect. Ignore lists no headers,
// which keeps fieldForHeader() from returning it.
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

// A field without an entry is treated as Ignore, so the caller gets a usable reference in either
// case. It points into the static table and stays valid.
const FieldInfo& infoOf(RegisterField f)
{
    for (const FieldInfo& i : fieldTable())
        if (i.field == f)
            return i;
    return fieldTable().front();
}

// Drops everything but letters and digits, so spacing and punctuation make no difference: "Rent
// (Rs.)" becomes "rentrs" and "Mobile No." becomes "mobileno". Text made of signs alone comes out
// empty. registerSex() uses it on cell values too.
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
    // Gives nullptr for fields that parseRow() has to interpret first, such as dates, amounts, the
    // bed and the tenant's own mobile number.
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

// Without these problem() refuses the layout. Bed is not among them because the room cell may
// carry it, as in "101-B". Mobile is not either, yet parseRow() reports a row without a mobile
// number.
const RegisterField kRequired[] = {RegisterField::Room, RegisterField::Name, RegisterField::Rent,
                                   RegisterField::Joining};

} // namespace

const std::vector<RegisterField>& registerFields()
{
    // Filled once from the table and in its order, so a field added there appears here without
    // further work.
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

// An unknown key gives nullopt and not Ignore, so recallLayout() can tell an entry it cannot use
// from a column that was left out on purpose.
std::optional<RegisterField> fieldFromKey(const QString& key)
{
    for (const FieldInfo& i : fieldTable())
        if (key.compare(QLatin1String(i.key), Qt::CaseInsensitive) == 0)
            return i.field;
    return std::nullopt;
}

// The whole normalised header has to equal a listed one. "Rent due" becomes "rentdue", which no
// field lists, so the result is nullopt and guessLayout() sets the column to Ignore.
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

// Gives column positions counted from 0, which importRegister() uses to name the columns it leaves
// out.
std::vector<int> RegisterLayout::unplaced() const
{
    std::vector<int> out;
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == RegisterField::Ignore)
            out.push_back(int(i));
    return out;
}

// Returns the first fault found, or an empty string when importRegister() may go on. parseRow()
// depends on this check: it keeps the cells in a hash by field, where two columns of one field
// would overwrite each other.
QString RegisterLayout::problem() const
{
    if (headerRow < 0)
        return QStringLiteral("No header row was found: the first ten lines name fewer than two of the "
                              "usual columns (Room, Bed, Name, Mobile, Joining date, Rent, ...).");
    // Maps a field to the first column that has it, so the message about a second one can quote
    // both headers.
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
    // targetBalance() stops at a balance and would pass over the paid-till day without a word, so
    // the two are not accepted together.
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

// Takes the first of up to ten rows with at least two known headers, which lets title lines stand
// above it: "Hostel register" has none, while "Room", "Name" and "Rent" make three. If no row
// qualifies, the layout comes back without columns and its negative headerRow makes problem()
// report it.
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
    // A field goes to the first column that names it and a later one becomes Ignore: with the
    // headers "Mobile" and "Phone", only "Mobile" is taken. An entry is added for each header in
    // either case, so fields and headers stay the same length and share their positions.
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

// Two sheets share a key when their normalised headers agree in text and order, so "Mobile No."
// and "mobile no" count as the same. The separator is no letter or digit and cannot occur in a
// normalised header, which keeps "ab", "c" apart from "a", "bc". The first 20 hex digits of the
// hash serve as the section's name.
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

// Replaces the guessed fields with the ones stored for the same headers. The list is built aside
// and moved in at the end, so a missing section, another column count or an unknown key returns
// false and leaves the layout as it was.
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

// Stores one key per column, numbered from 1, along with the count that recallLayout() checks
// first. The layout needs a field for each header, since at() throws when the list is shorter. A
// layout without a header row is not stored.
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

std::optional<Paise> parseRegisterAmount(const QString& text)
{
    // "500 Adv", "Advance 500": the tenant has paid ahead, a negative balance.
    static const QRegularExpression advanceWord(QStringLiteral("\\b(advance|adv)\\b\\.?"),
                                                QRegularExpression::CaseInsensitiveOption);
    // The word is taken out before the figure is read, and its presence is kept in a flag: "500
    // Adv" is read as 500 and comes back as -50000 paise.
    QString t = text;
    const bool advance = t.contains(advanceWord);
    t.remove(advanceWord);
    const io::Amount a = io::readAmount(t);
    // An empty cell means 0, but "Adv" without a figure has no amount to give. A caller for whom
    // an empty cell is a fault has to test for it separately, as parseRow() does with the rent.
    if (a.blank())
        return advance ? std::nullopt : std::optional<Paise>(0);
    // A sign beside the advance word, as in "Adv -500", could be meant either way and is refused.
    if (!a.readable() || (advance && a.sign != 0))
        return std::nullopt;
    // A minus, brackets or "Cr" (the tenant's credit) mean paid ahead; "Dr" means owed.
    const bool ahead = advance || a.sign < 0 || a.word == io::Side::Credit;
    return ahead ? -a.paise : a.paise;
}

// Has three outcomes: "M" or "F" for a known word, an empty string for an empty cell, and nullopt
// for text it does not know, which parseRow() reports as a problem.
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

QString newRoomsText(int rooms)
{
    return rooms == 1 ? QStringLiteral("1 new room") : QStringLiteral("%1 new rooms").arg(rooms);
}

// A row with problems shows those alone, because its form number and amounts may not have been
// worked out. A bed that was not understood appears as "?".
QString RegisterLine::text() const
{
    QString head =
        QStringLiteral("Line %1: %2 %3").arg(line).arg(bed.isEmpty() ? QStringLiteral("?") : bed, name);
    if (!ok())
        return head + QStringLiteral(": PROBLEM: ") + problems.join(QStringLiteral("; "));
    QStringList parts;
    if (newRoom)
        parts << (roomBeds == 1 ? QStringLiteral("new room with 1 bed")
                                : QStringLiteral("new room with %1 beds").arg(roomBeds));
    parts << QStringLiteral("admission %1").arg(formNo);
    parts << QStringLiteral("due by today %1").arg(money::text(due));
    parts << (opening > 0 ? QStringLiteral("paid before %1 (an opening balance receipt)").arg(money::text(opening))
                          : QStringLiteral("nothing paid before"));
    // A balance below zero is money paid ahead and is printed without its sign: -50000 paise reads
    // as an advance of 500 rupees.
    parts << (balance < 0 ? QStringLiteral("advance %1").arg(money::text(-balance))
                          : QStringLiteral("balance %1").arg(money::text(balance)));
    return head + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

// The notes on the layout come first, then the rows in sheet order, then a database error, and
// last the counts with a word on whether anything was stored.
QStringList RegisterImportResult::previewLines() const
{
    QStringList out = layoutProblems;
    for (const RegisterLine& l : lines)
        out << l.text();
    if (!error.isEmpty())
        out << QStringLiteral("The database failed, nothing was stored: %1").arg(error);
    out << QStringLiteral("%1 rows, %2 with problems, %3.%4")
               .arg(lines.size())
               .arg(problemRows)
               .arg(newRoomsText(newRooms))
               .arg(committed ? QStringLiteral(" Imported.") : QStringLiteral(" Nothing was stored."));
    return out;
}

namespace {

// Carries one row from parsing to writing: line is what the preview shows, admission is what gets
// saved, and the other members serve to place the bed and work out the opening balance.
struct ParsedRow {
    RegisterLine line;
    QString room; // as written in the register
    int bedIndex = 0; // 1 for bed A
    tenancy::Admission admission;
    // Unset when the register gives no balance, which sends targetBalance() on to the paid-till
    // day. A written 0 is set and counts.
    std::optional<Paise> balance;
    QDate paidTill;
};

constexpr const char* kActiveMobiles = "SELECT Mobile FROM TenantDetails WHERE Status = 'Active'";

// "A".."Y" or "1".."25", with an optional word "Bed" in front; 0 when not understood.
int bedIndexOf(const QString& text)
{
    // The leading word goes first, then a single letter or a number is accepted: "Bed-B" becomes
    // "B" and gives 2, and "cot 3" gives 3. Anything beyond kMaxBeds gives 0.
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
    // The room part has to end in a digit before the letter. "101-B" gives room "101" and bed 2,
    // while "101" and "Annexe" stay whole with bed 0.
    static const QRegularExpression withBed(QStringLiteral("^(.*\\d)\\s*[\\s\\-/]?\\s*([A-Ya-y])$"));
    const QRegularExpressionMatch m = withBed.match(text.trimmed());
    if (m.hasMatch())
        return {m.captured(1).trimmed(), bedIndexOf(m.captured(2))};
    return {text.trimmed(), 0};
}

// The day/month order of each date column, decided over the whole register.
struct DateColumns {
    io::DateColumn joining;
    io::DateColumn birth;
    io::DateColumn paidTill;
};

// Has to run before the first row is parsed, because one cell alone may not show which number is
// the day. A field without a column gets an empty DateColumn. The returned values follow the order
// of the struct's members; swapping two would still compile, as they have the same type.
DateColumns dateColumnsOf(const SheetRows& sheet, const RegisterLayout& layout)
{
    const auto column = [&](RegisterField f) {
        QStringList texts;
        const auto it = std::find(layout.fields.begin(), layout.fields.end(), f);
        if (it == layout.fields.end())
            return io::DateColumn();
        const int c = int(it - layout.fields.begin());
        // value() gives an empty text where a row is shorter than the header, so uneven rows do no
        // harm.
        for (size_t r = size_t(layout.headerRow) + 1; r < sheet.size(); ++r)
            texts << sheet[r].value(c);
        return io::DateColumn(texts);
    };
    return {column(RegisterField::Joining), column(RegisterField::DateOfBirth), column(RegisterField::PaidTill)};
}

// A mobile cell: its ten digits, or a problem naming the cell.
QString mobileOf(const QString& text, const char* cellName, QStringList& problems)
{
    const io::Mobile m = io::readMobile(text);
    if (!m.ok)
        problems << QStringLiteral("%1 \"%2\" is not one mobile number (ten digits, with +91 or 0 before "
                                   "them or not)")
                        .arg(QLatin1String(cellName), text.simplified());
    return m.digits;
}

// Works on the row alone, without the database, and carries on after a problem so that the preview
// can list the row's faults together. The row is returned even then, with the parts that were
// understood.
ParsedRow parseRow(const QStringList& cells, const RegisterLayout& layout, const DateColumns& dateColumns,
                   const QDate& today)
{
    ParsedRow p;
    tenancy::Admission& a = p.admission;
    QStringList& problems = p.line.problems;
    // Looking up a field without a column gives an empty string, so a column the register lacks
    // and an empty cell are handled alike below.
    QHash<RegisterField, QString> v;
    for (size_t i = 0; i < layout.fields.size(); ++i)
        if (layout.fields[i] != RegisterField::Ignore)
            v.insert(layout.fields[i], cells.value(int(i)).trimmed());

    // Plain texts go in as written. The mobile numbers of guardian and parent are put in here too,
    // but are replaced by their digits further down, so that step has to come after this one.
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
    // A filled bed cell decides, and the room cell is then taken as it stands: "101A" with bed "B"
    // means bed B of a room called 101A. The room cell is split only when the bed cell is empty.
    if (!bedCell.isEmpty()) {
        p.bedIndex = bedIndexOf(bedCell);
        if (!p.bedIndex)
            problems << QStringLiteral("bed \"%1\" not understood").arg(bedCell);
    } else {
        std::tie(p.room, p.bedIndex) = splitRoomAndBed(roomCell);
        if (!p.room.isEmpty() && !p.bedIndex)
            problems << QStringLiteral("bed missing");
    }
    // line.bed is filled only when room and bed are both understood. The later steps take an empty
    // one as the sign to leave out their bed checks.
    if (isBlankRoomNumber(p.room))
        problems << QStringLiteral("room missing");
    else if (p.bedIndex)
        p.line.bed = roomKey(p.room) + bedLetter(p.bedIndex);

    // Mobile numbers.
    const QString mobileCell = v.value(RegisterField::Mobile);
    const QString mobile = mobileOf(mobileCell, "mobile", problems);
    a.set(QStringLiteral("Mobile"), mobile);
    if (io::isBlank(mobileCell))
        problems << QStringLiteral("mobile missing");
    a.set(QStringLiteral("WhatsappMobile"), mobileOf(v.value(RegisterField::WhatsApp), "WhatsApp", problems));
    a.set(QStringLiteral("GuardinMobileNo"),
          mobileOf(v.value(RegisterField::GuardianMobile), "guardian's mobile", problems));
    a.set(QStringLiteral("ParentMobileNo"), mobileOf(v.value(RegisterField::ParentMobile), "parent's mobile", problems));

    const auto sex = registerSex(v.value(RegisterField::Sex));
    if (sex)
        a.set(QStringLiteral("Sex"), *sex);
    else
        problems << QStringLiteral("sex \"%1\" not understood").arg(v.value(RegisterField::Sex));

    // Dates.
    const QString joining = v.value(RegisterField::Joining);
    // A date that can be read must still lie between 1950 and one year from today. The message
    // shows the date as it was read, so a swapped day and month can be noticed.
    a.joining = dateColumns.joining.read(joining);
    if (joining.isEmpty())
        problems << QStringLiteral("joining date missing");
    else if (!a.joining.isValid())
        problems << QStringLiteral("joining date \"%1\" not understood").arg(joining);
    else if (a.joining.year() < 1950 || a.joining > today.addYears(1))
        problems << QStringLiteral("joining date \"%1\" read as %2, before 1950 or more than a year ahead")
                        .arg(joining, a.joining.toString(QStringLiteral("dd-MMM-yyyy")));
    // The register's joining day stands for the day the form was filled.
    a.formDate = a.joining;
    const QString dob = v.value(RegisterField::DateOfBirth);
    // A two-digit year of birth after today is of the last century.
    a.dob = dateColumns.birth.read(dob, today);
    if (!dob.isEmpty() && (!a.dob.isValid() || a.dob > today))
        problems << QStringLiteral("date of birth \"%1\" not understood").arg(dob);
    const QString paidTill = v.value(RegisterField::PaidTill);
    // Rent may be paid well ahead, so this day may lie up to two years after today, against one
    // year for the joining date.
    p.paidTill = dateColumns.paidTill.read(paidTill);
    if (!paidTill.isEmpty() && !p.paidTill.isValid())
        problems << QStringLiteral("paid-till date \"%1\" not understood").arg(paidTill);
    else if (p.paidTill.isValid() && (p.paidTill.year() < 1950 || p.paidTill > today.addYears(2)))
        problems << QStringLiteral("paid-till date \"%1\" read as %2, too far from today")
                        .arg(paidTill, p.paidTill.toString(QStringLiteral("dd-MMM-yyyy")));

    // Amounts: stored in their plain form ("1250", "1250.50").
    const QString rent = v.value(RegisterField::Rent);
    // An empty cell reads as 0, so the missing rent is tested before the value. Zero is refused,
    // as is an amount marked as paid ahead, which comes out negative.
    const auto rentPaise = parseRegisterAmount(rent);
    if (rent.isEmpty())
        problems << QStringLiteral("rent missing");
    else if (!rentPaise || *rentPaise <= 0)
        problems << QStringLiteral("rent \"%1\" not understood").arg(rent);
    else
        a.set(QStringLiteral("Rent"), money::text(*rentPaise));
    const QString deposit = v.value(RegisterField::Deposit);
    // Unlike the rent, an empty deposit is accepted and stored as 0.
    const auto depositPaise = parseRegisterAmount(deposit);
    if (!depositPaise || *depositPaise < 0)
        problems << QStringLiteral("deposit \"%1\" not understood").arg(deposit);
    else
        a.set(QStringLiteral("SecurityDeposit"), money::text(*depositPaise));
    const QString balance = v.value(RegisterField::Balance);
    // Tested here because parseRegisterAmount() turns an empty cell into 0, and that would hide
    // the paid-till day from targetBalance().
    if (!balance.isEmpty()) {
        p.balance = parseRegisterAmount(balance);
        if (!p.balance)
            problems << QStringLiteral("balance \"%1\" not understood").arg(balance);
    }

    // The RoomNo column holds the room together with its bed letter, not the room alone. It stays
    // empty when the bed was not understood.
    a.set(QStringLiteral("RoomNo"), p.line.bed);
    return p;
}

// Cells with nothing but spaces count as blank. importRegister() passes over such rows without
// listing them or counting them as problems.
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
    // With neither a balance nor a paid-till day the tenant is taken to have paid what is due, so
    // the balance is 0.
    if (!p.paidTill.isValid())
        return 0;
    const tenancy::Admission& a = p.admission;
    // The deposit counts as paid in full whenever a paid-till day is given. If that day lies
    // before the joining day, no rent is added to it.
    Paise paid = money::value(a.deposit());
    if (p.paidTill >= a.joining)
        paid += money::rupees(
            tenancy::proratedFirstRent(money::value(a.rent()) / 100, a.joining, p.paidTill.addDays(1)));
    // With 15000 rupees due and 13000 paid, 2000 are still owed; with 16000 paid the result is
    // -1000, an advance.
    return due - paid;
}

} // namespace

// Refuses a faulty layout before it reads a row. Otherwise it returns a line for each row that is
// not blank, whether the register is imported or not. An exception while writing ends up in
// result.error and is not passed on to the caller.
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
    // These notes do not stop the import, unlike the problem above, which sets layoutBlocks.
    // Columns without a header text are left out of the notes.
    for (int i : layout.unplaced())
        if (!layout.headers.value(i).trimmed().isEmpty())
            result.layoutProblems
                << QStringLiteral("Column \"%1\" is not imported.").arg(layout.headers.value(i));

    // Every row read first: the problems a row shows by itself and those of the register as a
    // whole (a bed or a mobile number twice).
    std::vector<ParsedRow> rows;
    const DateColumns dateColumns = dateColumnsOf(sheet, layout);
    // Columns may give the same note, so it is added once.
    for (const io::DateColumn* c : {&dateColumns.joining, &dateColumns.birth, &dateColumns.paidTill})
        if (!c->note().isEmpty() && !result.layoutProblems.contains(c->note()))
            result.layoutProblems << c->note();
    // Both hashes keep the line where a bed or number was first used. A later row gets the problem
    // while the first keeps its place, and a third row still points to the first one.
    QHash<QString, int> bedLines;
    QHash<QString, int> mobileLines;
    for (size_t r = size_t(layout.headerRow) + 1; r < sheet.size(); ++r) {
        if (blankRow(sheet[r]))
            continue;
        ParsedRow p = parseRow(sheet[r], layout, dateColumns, options.today);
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
    // Holds the admissions as saved, with their form numbers, for the welcome messages written
    // after the last row.
    std::vector<tenancy::Admission> admitted;
    // False when the bulk run met a row that needs the run with savepoints.
    auto run = [&](bool bulk) -> bool {
        // Leaving run() without the commit below, by a return or an exception, gives up what was
        // written, the new rooms included. A dry run and a register with a problem row end this
        // way.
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
        // Read before the first admission is written, so it holds the tenants already in the
        // house. Numbers repeated within the register were found while parsing.
        QSet<QString> activeMobiles;
        for (const Row& r : db.query(kActiveMobiles))
            activeMobiles.insert(r.text(u"Mobile"));

        // The rooms the register names that are not set up yet, with as many beds as its
        // highest bed and the rent and deposit of its first row.
        RoomStore rooms(db);
        QHash<QString, int> newRoomBeds; // room (lower case) -> beds
        QHash<QString, QString> storedRoom; // room (lower case) -> the number as stored
        // A row counts here even if something else is wrong with it, as long as room and bed were
        // understood. Rows for 101 A and 101 C make a room with 3 beds, and bed B stays vacant.
        for (const ParsedRow& p : rows) {
            if (p.room.trimmed().isEmpty() || !p.bedIndex)
                continue;
            const QString key = roomKey(p.room).toLower();
            if (storedRoom.contains(key)) {
                // Only a new room grows with the rows that name it. A room already set up keeps
                // its beds, and a row beyond them gets the "has no bed" problem later.
                if (newRoomBeds.contains(key))
                    newRoomBeds[key] = std::max(newRoomBeds.value(key), p.bedIndex);
                continue;
            }
            const auto found = rooms.find(p.room);
            storedRoom.insert(key, found ? found->details.roomNo : roomKey(p.room));
            if (!found)
                newRoomBeds.insert(key, p.bedIndex);
        }
        // The pointers lead into rows, so that vector must not grow or be reordered while they are
        // in use.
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
            // The rows of this room would have no bed to go into, so a refusal ends the whole
            // import by exception instead of marking a row.
            if (rooms.save(d, QString::number(it.value()), false) != RoomSaveResult::Saved)
                throw DbError("the room " + d.roomNo.toStdString() + " could not be set up");
            ++result.newRooms;
        }

        // Proposed once and then counted on in memory; the number moves forward only after an
        // admission was saved.
        qulonglong formNo = tenancy::proposeFormNo(db, settings.startFormNo).toULongLong();
        const int rrStart = accounts::startNumberFor(settings, accounts::Series::Rent);
        const int arStart = accounts::startNumberFor(settings, accounts::Series::Advance);
        int done = 0;
        for (ParsedRow& p : rows) {
            // Reports the rows finished so far, from 0 up to one less than the total; the call
            // after the loop reports the full number.
            if (options.progress)
                options.progress(done++, int(rows.size()));
            RegisterLine& line = p.line;
            const QString key = roomKey(p.room).toLower();
            line.newRoom = newRoomBeds.contains(key);
            line.roomBeds = newRoomBeds.value(key);
            if (!line.bed.isEmpty()) {
                // Takes the room number as it is stored, which may differ in case from the
                // register, so that the bed is looked up and saved under its existing name.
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
            // Nothing has been written for the row up to here, so it can be passed over in the
            // bulk run too, without starting again.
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
            // A failure of the database ends the import by exception. Another refusal concerns
            // this row alone and is handled below as its problem.
            if (saved.kind == tenancy::SaveOutcome::Failed)
                throw DbError(saved.message.toStdString());
            // In the bulk run there is no savepoint to go back to, so returning false gives up the
            // whole run and asks for the one with savepoints. The checks on the opening balance
            // and the receipts do the same.
            if (!saved.ok()) {
                if (bulk)
                    return false;
                line.problems << saved.message;
                ++result.problemRows;
                continue;
            }
            // A row turned down after this point leaves a gap in the form numbers of the preview.
            // None is stored, because a problem row prevents the commit.
            ++formNo;
            line.formNo = saved.saved.formNo();
            line.name = saved.saved.name();

            const accounts::BedDues dues = accounts::duesOfBed(db, line.bed, options.today);
            line.due = dues.due;
            line.balance = targetBalance(p, dues.due);
            // What must have been paid before the import for the register's balance to come out.
            // With 15000 rupees due, none received and a balance of 2000, the opening is 13000; an
            // advance of 500 makes it 15500.
            line.opening = dues.due - dues.received - line.balance;
            // Below zero the register claims a larger debt than the schedule asks: a balance of
            // 16000 against 15000 due gives -1000, which no receipt can express.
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
            // The deposit is served first. An opening of 13000 with a deposit of 5000 makes an
            // advance receipt of 5000 and a rent receipt of 8000; an opening of 3000 goes wholly
            // to the deposit, and the rent part of 0 is skipped below.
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
                // A series that has run out of numbers is reported at the row. Any other refusal
                // throws, since the receipt was made up here and not typed by a user.
                if (r.status == accounts::ReceiptStatus::SeriesFull) {
                    line.problems << accounts::seriesFullMessage(series);
                    refused = true;
                    break;
                }
                if (r.status != accounts::ReceiptStatus::Saved)
                    throw DbError("the opening balance receipt of " + line.bed.toStdString()
                                  + " was refused");
            }
            // The break above leaves only the loop over the two receipts, so the flag is needed to
            // leave the row as well.
            if (refused) {
                if (bulk)
                    return false;
                ++result.problemRows;
                continue;
            }
            // A broken bulk cannot be continued, so the run with savepoints takes over. The
            // question is put again after the loop, before anything can be committed.
            if (bulk && bulkWork->broken())
                return false;
            // Keeps the row within the outer transaction. It becomes lasting only with the commit
            // at the end, so a later problem row still undoes it.
            if (rowTx)
                rowTx->commit();
            admitted.push_back(saved.saved);
        }
        if (options.progress)
            options.progress(done, int(rows.size()));
        if (bulk && bulkWork->broken())
            return false;
        // One problem row is enough to hold back the whole register, and a sheet without rows is
        // not counted as imported.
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
            // Has to follow the last row, so that the totals cover all that was written, and
            // precede the commit, so that no house is stored without them. A run that is given up
            // does not need it.
            if (newHouse)
                bed_totals::rebuild(db, bed_totals::monthEnd(options.today));
            tx.commit();
            result.committed = true;
        }
        return true;
    };
    try {
        // The bulk run has already changed rows, counts and outbox, so these go back to the parsed
        // state; otherwise problems and new rooms would be counted twice. The second result is not
        // looked at, because run() returns false only in bulk.
        if (!run(true)) {
            rows = parsed;
            admitted.clear();
            result.problemRows = 0;
            result.newRooms = 0;
            result.outbox = Outbox();
            run(false);
        }
    } catch (const std::exception& e) {
        // run() has been left by then and its transaction given up, so the result must not claim a
        // commit. The rows are still listed below, as far as they were worked out.
        result.error = QString::fromUtf8(e.what());
        result.committed = false;
        admitted.clear();
    }
    // The lines are moved out, so rows must not be read after this.
    for (ParsedRow& p : rows)
        result.lines.push_back(std::move(p.line));

    return result;
}

} // namespace kv::setup
