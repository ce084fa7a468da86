// The built-in document templates and the placeholder filling. The templates are ordinary
// HTML for Qt's rich-text engine (tables, bold, sizes); an operator may copy one into the
// Templates folder and change it.

#include "DocumentRender.h"

#include "core/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <utility>
#include <vector>

namespace kv::documents {

namespace {

using Field = std::pair<const char*, const char*>; // label, placeholder

// The %1 is the type size in points that page() puts in. The label and section classes are used by
// fieldTable, section and the receipt's amount table, so a class renamed here must be renamed
// there too. fillTemplate leaves the braces of these rules alone, because a placeholder needs two
// opening braces and a name.
const char* const kStyle = R"(<style>
body { font-family: 'DejaVu Sans'; font-size: %1pt; color: #111111; }
td { vertical-align: top; }
.label { background-color: #eef1f6; font-weight: bold; }
.section { font-size: 11pt; font-weight: bold; color: #1f3a68; }
</style>)";

// The head shared by the three documents, its placeholders still open. PGAddressLine and
// PGContactLine are composed by addLetterhead from several settings, and Logo takes an image tag
// made 80 wide, which fits the cell of 90.
QString letterhead()
{
    return QStringLiteral(
        R"(<table width="100%" cellspacing="0" cellpadding="2"><tr>
<td width="90">{{Logo}}</td>
<td><span style="font-size:17pt; font-weight:bold; color:#1f3a68;">{{PGName}}</span><br>
{{PGAddressLine}}<br>{{PGContactLine}}</td>
</tr></table>
<hr>
<p align="center" style="font-size:14pt; font-weight:bold; letter-spacing:1px;">{{Title}}</p>
)");
}

// A two-pairs-per-row table of labels and values.
QString fieldTable(const std::vector<Field>& fields, int padding = 4)
{
    // arg replaces %1 with the padding and leaves the percent sign of the 100% width alone, since
    // no digit follows it.
    QString html =
        QStringLiteral(
            R"(<table width="100%" border="1" cellspacing="0" cellpadding="%1" style="border-collapse:collapse; border-color:#9aa5b5;">
)")
            .arg(padding);
    // Takes the fields two by two: 13 fields make seven rows, the last with one field and a blank
    // pair. An empty list gives a table without rows.
    for (size_t i = 0; i < fields.size(); i += 2) {
        html += QStringLiteral("<tr>");
        // The second string lands between double braces, so the pair "Room / Bed", "RoomNo" leaves
        // an open placeholder for RoomNo in the cell. Past the end of an odd list a blank pair is
        // added instead of reading beyond the vector.
        for (size_t j = i; j < i + 2; ++j) {
            if (j < fields.size())
                html += QStringLiteral(R"(<td width="21%" class="label">%1</td><td width="29%">{{%2}}</td>)")
                            .arg(QString::fromUtf8(fields[j].first), QString::fromUtf8(fields[j].second));
            else
                html += QStringLiteral(R"(<td width="20%" class="label"></td><td width="30%"></td>)");
        }
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</table>\n");
}

// Heading and labels go in as HTML without escaping, so a character such as & or < in them has to
// be written as an entity.
QString section(const char* heading, const std::vector<Field>& fields, int padding = 4)
{
    return QStringLiteral(R"(<p class="section">%1</p>
)")
               .arg(QString::fromUtf8(heading))
        + fieldTable(fields, padding);
}

// Signature boxes side by side, each a line with its caption below.
QString signatures(const QStringList& captions)
{
    // The leading line breaks leave the room to sign in. Captions are inserted as HTML and may
    // hold a line break tag or a placeholder, which fillTemplate resolves later.
    QString html = QStringLiteral(R"(<br><br><br><table width="100%" cellspacing="0" cellpadding="6"><tr>)");
    for (const QString& c : captions)
        html += QStringLiteral(R"(<td align="center">______________________________<br>%1</td>)").arg(c);
    return html + QStringLiteral("</tr></table>\n");
}

// Puts a body between the shared letterhead and the print date. arg runs on the style alone and
// the rest is joined afterwards, so nothing in a body is mistaken for a place marker.
QString page(const QString& body, double fontPoints = 9.5)
{
    return QStringLiteral("<html><head>") + QString::fromUtf8(kStyle).arg(fontPoints)
        + QStringLiteral("</head><body>\n") + letterhead() + body
        + QStringLiteral(R"(<p style="font-size:7.5pt; color:#666666;">Printed on {{PrintedOn}}</p>
</body></html>
)");
}

// Uses a cell padding of 2 and 8.5 point type where the other two documents keep 4 and 9.5, so its
// five sections take less height.
QString applicationTemplate()
{
    QString body = QStringLiteral(
        R"(<table width="100%" cellspacing="0" cellpadding="2"><tr>
<td><b>Form No:</b> {{FormNo}}</td><td align="right"><b>Form Date:</b> {{FormDate}}</td>
</tr></table>
)");
    // The second name of a pair is the key under which addRecord files a column's value. The
    // lookup is exact, case included, and a name without a value is printed with its braces.
    body += section("Accommodation",
                    {{"Room / Bed", "RoomNo"},
                     {"Date of Joining", "DOJ"},
                     {"Monthly Rent (Rs.)", "Rent"},
                     {"Security Deposit (Rs.)", "SecurityDeposit"},
                     {"PG No", "PGNo"},
                     {"Booked By", "BookedBy"},
                     {"Status", "Status"},
                     {"Remarks", "Remarks"}},
                    2);
    body += section("Applicant",
                    {{"Name", "StudentName"},
                     {"Sex", "Sex"},
                     {"Date of Birth", "DOB"},
                     {"Age", "Age"},
                     {"Nationality", "Nationality"},
                     {"Mobile", "Mobile"},
                     {"WhatsApp", "WhatsappMobile"},
                     {"Telephone", "Tele"},
                     {"E-mail", "EmailID"},
                     {"Permanent Address", "PerAddress"},
                     {"City", "City"},
                     {"State", "State"},
                     {"PIN", "Pin"}},
                    2);
    body += section("Parent",
                    {{"Name", "ParentName"},
                     {"Relationship", "Relationship"},
                     {"Mobile", "ParentMobileNo"},
                     {"Telephone", "ParentTele"},
                     {"E-mail", "ParentEmail"},
                     {"Address", "ParentAddress"},
                     {"City", "ParentCity"},
                     {"State", "ParentState"},
                     {"PIN", "ParentPin"}},
                    2);
    // GuardinMobileNo and GuardAddress do not follow their neighbours' spelling. Changing them
    // here alone would break the match with the record's column names.
    body += section("Local Guardian",
                    {{"Name", "LocalGuardian"},
                     {"Relationship", "GuardianRelation"},
                     {"Mobile", "GuardinMobileNo"},
                     {"Telephone", "GuardianTele"},
                     {"E-mail", "GuardianEmail"},
                     {"Address", "GuardAddress"},
                     {"City", "GuardianCity"},
                     {"State", "GuardianState"},
                     {"PIN", "GuardianPin"}},
                    2);
    body += section("Reference, Insurance and Devices",
                    {{"Reference", "Reference"},
                     {"Reference Mobile", "RefMobile"},
                     {"Medical Insurance", "MedicalInsurance"},
                     {"Insurer", "MedicalInsuranceName"},
                     {"Name on Card", "NameonCard"},
                     {"Policy No", "InsurancePolicyNo"},
                     {"Insurer Contact", "InsuranceCompanyContact"},
                     {"Mobile MAC ID", "MobileMACID"},
                     {"Mobile MAC ID 2", "MobileMACID1"},
                     {"Laptop MAC ID", "LaptopMacID"},
                     {"Laptop MAC ID 2", "LaptopMacID1"}},
                    2);
    body += QStringLiteral(
        R"(<p>I declare that the particulars given above are true and that I will abide by the rules of {{PGName}}.</p>
)");
    body += signatures({QStringLiteral("Signature of the Applicant"),
                        QStringLiteral("Signature of Parent / Guardian"),
                        QStringLiteral("For {{PGName}}<br>Authorised Signatory")});
    return page(body, 8.5);
}

// ReceiptNo is worked out by addReceiptExtras from the receipt's series and serial number, while
// SerialNo further down is the text stored in the record.
QString receiptTemplate()
{
    QString body = QStringLiteral(
        R"(<table width="100%" cellspacing="0" cellpadding="2"><tr>
<td><b>Receipt No:</b> {{ReceiptNo}}</td><td align="right"><b>Date:</b> {{PaymentDate}}</td>
</tr></table><br>
)");
    body += fieldTable({{"Received From", "RecievedFrom"},
                        {"Room / Bed", "RoomNo"},
                        {"Mobile", "MobileNo"},
                        {"For the Month", "FortheMonth"},
                        {"Receipt Kind", "Type"},
                        {"Serial No", "SerialNo"},
                        {"Narration", "Narration"},
                        {"Active", "Active"}});
    // The amount has a table of its own because fieldTable offers neither larger type nor a value
    // across the full width. AmountinWords is the record's own text, or is worked out from Amount
    // when that is blank.
    body += QStringLiteral(
        R"(<br><table width="100%" border="1" cellspacing="0" cellpadding="6" style="border-collapse:collapse; border-color:#9aa5b5;">
<tr><td width="20%" class="label">Amount (Rs.)</td><td><span style="font-size:13pt; font-weight:bold;">{{Amount}}</span></td></tr>
<tr><td class="label">Amount in Words</td><td>{{AmountinWords}}</td></tr>
</table>
)");
    body += signatures(
        {QStringLiteral("Signature of the Payer"), QStringLiteral("For {{PGName}}<br>Authorised Signatory")});
    return page(body);
}

// ChequeDate fills both "Settled On" and "Cheque Date". It is also the day by which storedRecord
// finds a settlement.
QString settlementTemplate()
{
    QString body = section("Tenant",
                           {{"Name", "StudentName"},
                            {"Room / Bed", "RoomNo"},
                            {"Mobile", "Mobile"},
                            {"E-mail", "Email"},
                            {"Joining Date", "JoingDate"},
                            {"Intimated On", "Intimatedon"},
                            {"Leaving On", "LeavingOn"},
                            {"Settled On", "ChequeDate"}});
    body += section("Account (Rs.)",
                    {{"Total Rent", "TotalRent"},
                     {"Security Deposit", "SecurityDeposite"},
                     {"Amount Paid", "AmountPaid"},
                     {"Deduction", "Deduction"},
                     {"Other Deduction", "Deduction1"},
                     {"Final Payout", "FinalPayout"}});
    body += section("Payment of the Payout",
                    {{"Cheque No", "ChequeNo"},
                     {"Cheque Date", "ChequeDate"},
                     {"Cheque Amount (Rs.)", "ChequeAmount"},
                     {"Bank", "BankName"}});
    body += QStringLiteral(
        R"(<p>The account of the tenant named above is settled as shown and the bed is handed back.</p>
)");
    body += signatures({QStringLiteral("Signature of the Tenant"),
                        QStringLiteral("For {{PGName}}<br>Authorised Signatory")});
    return page(body);
}

} // namespace

// loadTemplate and writeDefaultTemplates both take the name from here, so a template written out
// is found again when a document is made. The switch has no default label, which lets a compiler
// warn about a new kind that was not added.
QString templateFileName(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Application:
        return QStringLiteral("Application.html");
    case DocumentKind::Receipt:
        return QStringLiteral("Receipt.html");
    case DocumentKind::Settlement:
        return QStringLiteral("Settlement.html");
    }
    return {};
}

// Builds the text anew on each call, with the placeholders unfilled. The result is what
// loadTemplate falls back on and what writeDefaultTemplates saves, so an exported file starts out
// identical to the built-in template.
QString defaultTemplate(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Application:
        return applicationTemplate();
    case DocumentKind::Receipt:
        return receiptTemplate();
    case DocumentKind::Settlement:
        return settlementTemplate();
    }
    return {};
}

QString fillTemplate(const QString& templ, const TemplateValues& values)
{
    // A name starts with a letter and may have blanks around it, so "{{ Amount }}" and
    // "{{Amount}}" are the same placeholder while "{{1st}}" stays plain text.
    static const QRegularExpression placeholder(QStringLiteral(R"(\{\{\s*([A-Za-z][A-Za-z0-9_]*)\s*\}\})"));
    QString out;
    out.reserve(templ.size() + templ.size() / 2);
    qsizetype at = 0;
    // Copies the text between matches and then the value. The search runs over the template and
    // not over the output, so a tenant's name that happens to contain "{{Title}}" is printed as
    // typed and not filled in turn.
    for (auto it = placeholder.globalMatch(templ); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(templ).mid(at, m.capturedStart() - at);
        const QString name = m.captured(1);
        // Raw values are looked up first: a name present in both tables goes in as HTML. A value
        // that is present but empty removes the placeholder, unlike a missing one.
        if (const auto raw = values.raw.constFind(name); raw != values.raw.constEnd()) {
            out += *raw;
        } else if (const auto t = values.text.constFind(name); t != values.text.constEnd()) {
            // Escaped, and line breaks kept (addresses are typed on several lines).
            QString v = t->toHtmlEscaped();
            // Carriage return pairs are reduced first so that a Windows line end gives one break.
            // Both replacements follow the escaping, which would otherwise turn the break tags
            // into visible text.
            v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            v.replace(u'\n', QStringLiteral("<br>"));
            out += v;
        } else {
            out += m.captured(0);
        }
        at = m.capturedEnd();
    }
    // The text after the last placeholder, or the whole template when it has none.
    out += QStringView(templ).mid(at);
    return out;
}

std::optional<QString> loadTemplate(const QString& programFolder, DocumentKind kind, QString* error)
{
    const QString path = QDir(programFolder).filePath(QStringLiteral("Templates/") + templateFileName(kind));
    // A missing file is the normal case and not an error; it means the installation has not
    // replaced this template.
    if (!QFileInfo::exists(path))
        return defaultTemplate(kind);
    QFile f(path);
    // A folder bearing the template's name does exist but cannot be used, so it is reported here
    // with its own reason. The built-in template does not step in, as that would hide from the
    // operator that the changed one is being ignored.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        if (error)
            *error =
                QStringLiteral("The %1 template %2 could not be read: %3")
                    .arg(documentWord(kind), QDir::toNativeSeparators(path),
                         QFileInfo(path).isFile() ? f.errorString() : QStringLiteral("it is not a file"));
        return std::nullopt;
    }
    // The file is taken as UTF-8, the encoding in which writeDefaultTemplates saves it.
    return QString::fromUtf8(f.readAll());
}

bool writeDefaultTemplates(const QString& programFolder, QString* error)
{
    const QString folder = QDir(programFolder).filePath(QStringLiteral("Templates"));
    // mkpath also succeeds when the folder is already there, so the export can be repeated.
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("The folder %1 could not be made.").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    for (DocumentKind kind : {DocumentKind::Application, DocumentKind::Receipt, DocumentKind::Settlement}) {
        const QString path = QDir(folder).filePath(templateFileName(kind));
        // An existing file is kept, so an operator's changes survive a second run. The first
        // failure ends the loop; templates written before it stay, and the next run adds those
        // still missing.
        if (!QFileInfo::exists(path) && !files::writeAtomically(path, defaultTemplate(kind).toUtf8(), error))
            return false;
    }
    return true;
}

} // namespace kv::documents
