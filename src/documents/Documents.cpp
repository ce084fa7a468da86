/*
 * Turns a database record into a filled HTML document and then into a PDF. The record comes from a
 * kind's work table (makeDocument, documentHtml) or from the stored tables by a typed key
 * (makeStoredDocument). Both ways meet in prepare, which gathers letterhead, record and title into
 * placeholder values and fills the template; layoutDocument then breaks the result into A4 pages,
 * which are printed into memory and written to disk in one go. The entry points check that the
 * database is open and turn a DbError into a message, so the helpers below them do neither.
 */
#include "DocumentRender.h"

#include "accounts/AmountInWords.h"
#include "accounts/ReceiptNumbers.h"
#include "core/AppContext.h"
#include "core/Dates.h"
#include "core/FileNames.h"
#include "core/Money.h"
#include "core/Schema.h"
#include "tenancy/Admission.h"
#include "core/SettingsSnapshot.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>

#include <cstring>

// Declared by hand because Qt's public headers do not offer it. It must stay outside the
// namespace, or the linker would look for a function of kv::documents. layoutDocument needs it to
// measure the page in the pixels the text layout uses.
Q_GUI_EXPORT int qt_defaultDpiY();

namespace kv::documents {

namespace {

// Relative to the program folder, to which documentPath joins it.
const char* folderOf(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Application:
        return "Documents/Applications";
    case DocumentKind::Receipt:
        return "Documents/Receipts";
    case DocumentKind::Settlement:
        return "Documents/Settlements";
    }
    return "Documents";
}

// The name is passed to addRecord, which looks up the columns in the schema by it. It has to be
// the table that workRecord's query for the same kind reads, spelled exactly alike.
const char* workTableOf(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Application:
        return "TempTenantDetails";
    case DocumentKind::Receipt:
        return "TempReciepts";
    case DocumentKind::Settlement:
        return "TempSettelements";
    }
    return "";
}

// The counterpart of workTableOf for records fetched by storedRecord; the odd spellings are the
// table names used in the queries.
const char* storedTableOf(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Application:
        return "TenantDetails";
    case DocumentKind::Receipt:
        return "Reciepts";
    case DocumentKind::Settlement:
        return "Settelements";
    }
    return "";
}

// A work table holds the one record being printed; should a stale row have stayed, the
// newest one is the record just saved.
constexpr const char* kWorkApplication = "SELECT * FROM TempTenantDetails ORDER BY rowid DESC LIMIT 1";
constexpr const char* kWorkReceipt = "SELECT * FROM TempReciepts ORDER BY rowid DESC LIMIT 1";
constexpr const char* kWorkSettlement = "SELECT * FROM TempSettelements ORDER BY rowid DESC LIMIT 1";

// Type and number are matched together, since the number alone does not tell the series. If
// several rows match, the one with the highest rowid is taken.
constexpr const char* kStoredReceipt =
    "SELECT * FROM Reciepts WHERE Type = ? AND SerialNumber = ? ORDER BY rowid DESC LIMIT 1";
// A settlement is found by bed and day; of two for the same bed on one day the later row is taken.
constexpr const char* kStoredSettlement =
    "SELECT * FROM Settelements WHERE RoomNo = ? AND ChequeDate = ? ORDER BY rowid DESC LIMIT 1";

// Names the logo inside the document and is not a place to load from: addLetterhead writes it into
// the image tag and layoutDocument registers the picture under it. With two different strings the
// logo would not be found.
const char* kLogoUrl = "kv-logo:logo";

// A4 with these margins, for the PDF writer and for every printer the viewer paints on.
const QMarginsF kMarginsMm(15, 12, 15, 12);

// The comparison is exact, case included. For an unknown name the result is null, and addRecord
// then adds no values at all.
const TableDef* tableDef(const char* name)
{
    for (const TableDef& t : schemaTables())
        if (std::strcmp(t.name, name) == 0)
            return &t;
    return nullptr;
}

// Drops blank parts together with their glue: an empty address and the city "Pune" give "Pune",
// not ", Pune".
QString joinNonEmpty(const QStringList& parts, const QString& glue)
{
    QStringList kept;
    for (const QString& p : parts)
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    return kept.join(glue);
}

// Accepts the word or the series letters in either case. Whatever else the type says, even
// nothing, counts as rent for the title and the receipt number.
bool isAdvance(const QString& type)
{
    return type.compare(QStringLiteral("Advance"), Qt::CaseInsensitive) == 0
        || type.compare(QStringLiteral("AR"), Qt::CaseInsensitive) == 0;
}

// Every column of the record under its own name; dates as the documents show them.
void addRecord(TemplateValues& v, const Row& row, const char* table)
{
    const TableDef* def = tableDef(table);
    if (!def)
        return;
    // Goes by the schema's columns and not by the row's, so a column has a value even when it is
    // empty and its placeholder does not stay visible on the page.
    for (const ColumnDef& c : def->columns) {
        const QString name = QString::fromLatin1(c.name);
        if (c.kind == ColumnKind::Date) {
            const QDate d = row.date(name);
            // A date that cannot be understood is shown as it is stored instead of leaving a
            // blank.
            v.text[name] = d.isValid() ? dates::screen(d) : row.text(name);
        } else {
            v.text[name] = row.text(name);
        }
    }
}

// Reads the database through ctx.db without a check, so it relies on the entry points having made
// one. The logo is left untouched when there is none to show.
void addLetterhead(AppContext& ctx, TemplateValues& v, QImage* logo)
{
    const Row b = settingsRow(*ctx.db);
    for (const char* col : {"PGName", "PGAddress", "PGCity", "PGTel", "PGMobile", "PGEmail", "PGWeb"})
        v.text[QString::fromLatin1(col)] = b.text(QString::fromLatin1(col));
    v.text[QStringLiteral("PGAddressLine")] =
        joinNonEmpty({b.text(u"PGAddress"), b.text(u"PGCity")}, QStringLiteral(", "));
    // Blank entries are left out with their captions, so with a telephone and a web address alone
    // the line reads "Phone: ...   |   ..." followed by nothing else.
    QStringList contact;
    if (!b.text(u"PGTel").trimmed().isEmpty())
        contact << QStringLiteral("Phone: ") + b.text(u"PGTel").trimmed();
    if (!b.text(u"PGMobile").trimmed().isEmpty())
        contact << QStringLiteral("Mobile: ") + b.text(u"PGMobile").trimmed();
    if (!b.text(u"PGEmail").trimmed().isEmpty())
        contact << QStringLiteral("E-mail: ") + b.text(u"PGEmail").trimmed();
    if (!b.text(u"PGWeb").trimmed().isEmpty())
        contact << b.text(u"PGWeb").trimmed();
    v.text[QStringLiteral("PGContactLine")] = contact.join(QStringLiteral("   |   "));

    // Set to empty first: without an entry, fillTemplate would leave the Logo placeholder standing
    // on the page of an installation that has no logo.
    v.raw[QStringLiteral("Logo")] = QString();
    const QString logoName = b.text(u"PGLogoName").trimmed();
    if (!logoName.isEmpty()) {
        // A relative name is looked up in the program folder; QDir leaves an absolute one as it
        // is. A picture that cannot be loaded is passed over and the document is made without it.
        QImage img(QDir(ctx.programFolder).filePath(logoName));
        if (!img.isNull()) {
            *logo = img.width() > 400 || img.height() > 400
                ? img.scaled(400, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : img;
            // The width is fixed and the height follows the picture: 1200 by 600 is first reduced
            // to 400 by 200 and then shown as 80 by 40. The outer qMax keeps a very flat picture
            // at least one pixel high, as 400 by 2 would otherwise come to 0.
            const int w = 80, h = qMax(1, 80 * logo->height() / qMax(1, logo->width()));
            v.raw[QStringLiteral("Logo")] = QStringLiteral(R"(<img src="%1" width="%2" height="%3">)")
                                                .arg(QLatin1String(kLogoUrl))
                                                .arg(w)
                                                .arg(h);
        }
    }
}

QString titleOf(DocumentKind kind, const TemplateValues& v)
{
    switch (kind) {
    case DocumentKind::Application:
        return QStringLiteral("APPLICATION FOR ADMISSION");
    case DocumentKind::Receipt:
        return isAdvance(v.text.value(QStringLiteral("Type"))) ? QStringLiteral("ADVANCE RECEIPT")
                                                               : QStringLiteral("RENT RECEIPT");
    case DocumentKind::Settlement:
        return QStringLiteral("SETTLEMENT STATEMENT");
    }
    return {};
}

// The receipt's document name and its amount in words when the record lacks them.
void addReceiptExtras(TemplateValues& v, const Row& row)
{
    // ReceiptNo is built from series and serial while the serial lies between 1 and
    // kLastReceiptNumber; that check also comes before the narrowing to int. Otherwise, as with a
    // serial of 0, the record's SerialNo text stands in.
    const accounts::Series series =
        isAdvance(row.text(u"Type")) ? accounts::Series::Advance : accounts::Series::Rent;
    const qlonglong serial = row.integer(u"SerialNumber");
    v.text[QStringLiteral("ReceiptNo")] = serial > 0 && serial <= accounts::kLastReceiptNumber
        ? accounts::documentKey(series, int(serial))
        : row.text(u"SerialNo");
    // Words already in the record win. An amount that money::parse rejects leaves them blank.
    if (v.text.value(QStringLiteral("AmountinWords")).trimmed().isEmpty())
        if (const auto paise = money::parse(row.text(u"Amount")))
            v.text[QStringLiteral("AmountinWords")] = accounts::receiptWords(*paise);
}

std::optional<PreparedDocument> prepare(AppContext& ctx, DocumentKind kind, const Row& row, const char* table,
                                        QString* error)
{
    // The template comes first, so an unreadable one ends the work before the settings and the
    // logo are read.
    const std::optional<QString> templ = loadTemplate(ctx.programFolder, kind, error);
    if (!templ)
        return std::nullopt;
    PreparedDocument doc;
    doc.kind = kind;
    TemplateValues v;
    addLetterhead(ctx, v, &doc.logo);
    // The order matters. A record column named like a letterhead value replaces it,
    // addReceiptExtras looks at the record's AmountinWords, and titleOf reads the record's Type.
    // Title and PrintedOn come last and override columns of the same name.
    addRecord(v, row, table);
    if (kind == DocumentKind::Receipt)
        addReceiptExtras(v, row);
    doc.title = titleOf(kind, v);
    v.text[QStringLiteral("Title")] = doc.title;
    v.text[QStringLiteral("PrintedOn")] = dates::screen(ctx.today());
    doc.html = fillTemplate(*templ, v);
    return doc;
}

QByteArray pdfBytes(const PreparedDocument& prepared)
{
    const std::unique_ptr<QTextDocument> doc = layoutDocument(prepared);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer's life before the buffer is read, so the bytes returned
        // are those of a finished PDF.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Same paper and margins as documentPageLayout, so the writer's printable area has the
        // shape of the laid-out page. The resolution sets the fineness of the output; page breaks
        // were already settled by the page size in layoutDocument.
        writer.setPageMargins(kMarginsMm, QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(prepared.title);
        writer.setCreator(QStringLiteral("VEXA"));
        doc->print(&writer);
    }
    return buffer.data();
}

// Returns nothing when the folder is ready. It is more than a check: a missing folder is made on
// the way.
std::optional<DocumentResult> documentFolderProblem(DocumentKind kind, const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    const QString shown = QDir::toNativeSeparators(folder);
    if (!files::makePrivateFolder(folder))
        return DocumentResult{false, {}, QStringLiteral("The folder %1 could not be made.").arg(shown)};
    if (!QFileInfo(folder).isWritable())
        return DocumentResult{false,
                              {},
                              QStringLiteral("The %1 could not be saved: the folder %2 cannot be written to.")
                                  .arg(documentWord(kind), shown)};
    return std::nullopt;
}

} // namespace

DocumentResult writePdfFile(const PreparedDocument& prepared, const QString& path)
{
    const QByteArray pdf = pdfBytes(prepared);
    // Empty output counts as a failed layout and is stopped here, before it could replace an
    // earlier PDF at the same path.
    if (pdf.isEmpty())
        return {false,
                {},
                QStringLiteral("The %1 could not be laid out as a PDF.").arg(documentWord(prepared.kind))};
    QString why;
    if (!files::writeAtomically(path, pdf, &why, files::kPrivateFile))
        return {
            false, {}, QStringLiteral("The %1 could not be saved. %2").arg(documentWord(prepared.kind), why)};
    return {true, path, {}};
}

namespace {

// The PDF written atomically at `path`, its folder made when missing.
DocumentResult writePdf(const PreparedDocument& prepared, const QString& path)
{
    if (std::optional<DocumentResult> problem = documentFolderProblem(prepared.kind, path))
        return *problem;
    return writePdfFile(prepared, path);
}

// A row without columns means that the work table is empty; prepareFromWorkTable tests for that.
Row workRecord(AppContext& ctx, DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Application:
        return ctx.db->first(kWorkApplication);
    case DocumentKind::Receipt:
        return ctx.db->first(kWorkReceipt);
    case DocumentKind::Settlement:
        return ctx.db->first(kWorkSettlement);
    }
    return {};
}

// A stored record by the key a person types; an empty row when there is none.
Row storedRecord(AppContext& ctx, DocumentKind kind, const QString& key, QString* why)
{
    const QString k = key.trimmed();
    switch (kind) {
    case DocumentKind::Application:
        return tenancy::admissionByFormNo(*ctx.db, k); // as the admission screen loads it
    case DocumentKind::Receipt: {
        // A key that is not a receipt name sets `why`, while a proper name without a record leaves
        // it empty. makeStoredDocument picks its message by that difference.
        const std::optional<accounts::ReceiptRef> ref = accounts::parseReceiptName(k);
        if (!ref) {
            *why = QStringLiteral("A receipt is named by its series and number, such as AR0012 or RR0007.");
            return {};
        }
        return ctx.db->first(kStoredReceipt, {accounts::seriesType(ref->series), ref->number});
    }
    case DocumentKind::Settlement: {
        QString bed, day;
        // The bar is tried first and the last one counts: "101 A|2026-12-15" gives the bed "101 A"
        // and the day "2026-12-15". A key with neither bar nor blank leaves both parts empty and
        // is refused below.
        if (const qsizetype bar = k.lastIndexOf(u'|'); bar >= 0) {
            bed = k.left(bar).trimmed();
            day = k.mid(bar + 1).trimmed();
        } else if (const qsizetype blank = k.lastIndexOf(u' '); blank >= 0) {
            bed = k.left(blank); // "101 A 15-Dec-2026": the bed keeps its inner blank
            day = k.mid(blank + 1);
        }
        // ISO is tried first, then the form shown on screen. The C locale keeps month names
        // English, so "Dec" is understood whatever language the computer is set to.
        QDate d = dates::fromIso(day);
        if (!d.isValid())
            d = QLocale::c().toDate(day, QLatin1String(dates::kScreenFormat));
        if (bed.isEmpty() || !d.isValid()) {
            *why = QStringLiteral("A settlement is named by its bed and day, such as \"101 A|2026-12-15\".");
            return {};
        }
        return ctx.db->first(kStoredSettlement, {bed, dateValue(d)});
    }
    }
    return {};
}

// The name without folder or extension. A receipt's comes from `v`, so addReceiptExtras must have
// run on it; the other kinds need the row alone. A settlement's name has the bed, a blank and the
// day, the order storedRecord also accepts as a key.
QString storedFileBase(DocumentKind kind, const Row& row, const TemplateValues& v)
{
    switch (kind) {
    case DocumentKind::Application:
        return row.text(u"FormNo") + u' ' + row.text(u"StudentName");
    case DocumentKind::Receipt:
        return v.text.value(QStringLiteral("ReceiptNo"));
    case DocumentKind::Settlement:
        return row.text(u"RoomNo") + u' ' + dates::screen(row.date(u"ChequeDate"));
    }
    return {};
}

} // namespace

// Lower case because the word is set into the middle of messages, as in "The receipt could not be
// saved."
QString documentWord(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Application:
        return QStringLiteral("application");
    case DocumentKind::Receipt:
        return QStringLiteral("receipt");
    case DocumentKind::Settlement:
        return QStringLiteral("settlement statement");
    }
    return {};
}

// An empty string means that files::fileInside gave no path for this name; documentTarget turns
// that into a message.
QString documentPath(const QString& programFolder, DocumentKind kind, const QString& fileBase)
{
    const QString folder = QDir(programFolder).filePath(QString::fromLatin1(folderOf(kind)));
    return files::fileInside(folder, fileBase + QStringLiteral(".pdf")).value_or(QString());
}

// The values makeDocument reports at its start, once the document is prepared and once the PDF is
// written. A settlement has two, so its last step reports nothing.
std::vector<int> exportProgress(DocumentKind kind)
{
    if (kind == DocumentKind::Settlement)
        return {65, 70};
    return {50, 55, 65};
}

// Passed to makeDocument, the first three of these are the ones it reports; it has no step for 95
// and 100.
std::vector<int> viewerProgress() { return {75, 85, 90, 95, 100}; }

QPageLayout documentPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, kMarginsMm, QPageLayout::Millimeter);
}

std::unique_ptr<QTextDocument> layoutDocument(const PreparedDocument& prepared)
{
    auto doc = std::make_unique<QTextDocument>();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9.5);
    // Any letter spacing makes Qt leave out optional ligatures: "office" must come out of
    // the PDF as six letters for a search or a copy to find it.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
    doc->setDefaultFont(font);
    // The paper's margins are already taken off the page size below, so Qt's own document margin
    // would come on top of them.
    doc->setDocumentMargin(0);
    if (!prepared.logo.isNull())
        doc->addResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(kLogoUrl)), prepared.logo);
    doc->setHtml(prepared.html);
    // Laid out in pages of the printable part of A4 (in the document's own pixels), so the
    // printer gets exactly these pages and adds no margins or page numbers of its own.
    const QPageLayout page = documentPageLayout();
    // Converts millimetres to pixels. A4 less the margins is 180 by 273 mm, which at 96 dots per
    // inch is about 680 by 1032 pixels.
    const double dpi = qt_defaultDpiY();
    const QRectF body = page.paintRect(QPageLayout::Millimeter);
    doc->setPageSize(QSizeF(body.width() * dpi / 25.4, body.height() * dpi / 25.4));
    doc->setMetaInformation(QTextDocument::DocumentTitle, prepared.title);
    return doc;
}

std::optional<PreparedDocument> prepareFromWorkTable(AppContext& ctx, DocumentKind kind, QString* error)
{
    if (!ctx.db) {
        if (error)
            *error = QStringLiteral("The database is not open.");
        return std::nullopt;
    }
    // The block also covers prepare, because the letterhead is read from the database too.
    try {
        const Row row = workRecord(ctx, kind);
        if (row.columnCount() == 0) {
            if (error)
                *error = QStringLiteral("There is no %1 to print: no record has been saved for it.")
                             .arg(documentWord(kind));
            return std::nullopt;
        }
        return prepare(ctx, kind, row, workTableOf(kind), error);
    } catch (const DbError& e) {
        if (error)
            *error = QStringLiteral("The %1 could not be read from the database: %2")
                         .arg(documentWord(kind), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

DocumentResult documentTarget(AppContext& ctx, DocumentKind kind, const QString& fileBase)
{
    // Success means that the path can be used, not that a PDF is there yet. The folder may have
    // been made by this call.
    const QString path = documentPath(ctx.programFolder, kind, fileBase);
    if (path.isEmpty())
        return {false, {}, QStringLiteral("No file name could be made for the %1.").arg(documentWord(kind))};
    if (std::optional<DocumentResult> problem = documentFolderProblem(kind, path))
        return *problem;
    return {true, path, {}};
}

DocumentResult makeDocument(AppContext& ctx, DocumentKind kind, const QString& fileBase,
                            const std::function<void(int)>& progress, const std::vector<int>& values)
{
    // An empty list stands for the kind's own values. A step beyond the end of the list is
    // skipped, and so is the report when no progress function was given.
    const std::vector<int> bar = values.empty() ? exportProgress(kind) : values;
    auto step = [&](size_t i) {
        if (progress && i < bar.size())
            progress(bar[i]);
    };
    step(0);
    QString error;
    const std::optional<PreparedDocument> doc = prepareFromWorkTable(ctx, kind, &error);
    if (!doc)
        return {false, {}, error};
    step(1);
    // The folder is checked before the costly layout, so an unwritable one is reported at once.
    // The last step is reported after a successful write; on a failure the bar stays where it was.
    const DocumentResult target = documentTarget(ctx, kind, fileBase);
    if (!target.ok)
        return target;
    DocumentResult r = writePdfFile(*doc, target.path);
    if (r.ok)
        step(2);
    return r;
}

QString documentHtml(AppContext& ctx, DocumentKind kind, QString* error)
{
    // An empty result stands for a failure, with the reason in `error` if the caller passed one.
    const std::optional<PreparedDocument> doc = prepareFromWorkTable(ctx, kind, error);
    return doc ? doc->html : QString();
}

DocumentResult makeStoredDocument(AppContext& ctx, DocumentKind kind, const QString& key,
                                  const QString& outPath)
{
    if (!ctx.db)
        return {false, {}, QStringLiteral("The database is not open.")};
    try {
        QString why;
        const Row row = storedRecord(ctx, kind, key, &why);
        // Either the key is malformed, and `why` explains the expected form, or nothing is stored
        // under it. The closing true is set in no other result here, so a caller can tell this
        // case from a failed read or write.
        if (row.columnCount() == 0)
            return {false,
                    {},
                    why.isEmpty()
                        ? QStringLiteral("No %1 is stored under \"%2\".").arg(documentWord(kind), key)
                        : QStringLiteral("\"%1\" names no %2. %3").arg(key, documentWord(kind), why),
                    true};
        QString error;
        std::optional<PreparedDocument> doc = prepare(ctx, kind, row, storedTableOf(kind), &error);
        if (!doc)
            return {false, {}, error};
        QString path = outPath;
        if (path.isEmpty()) {
            // The values that prepare collected are gone by now, so a receipt's number is worked
            // out once more for the file name. With an outPath from the caller this is skipped.
            TemplateValues v;
            if (kind == DocumentKind::Receipt)
                addReceiptExtras(v, row);
            path = documentPath(ctx.programFolder, kind, storedFileBase(kind, row, v));
        }
        // A relative outPath is resolved against the current directory, and the result carries the
        // absolute path. writePdf makes the folder if it is missing.
        return writePdf(*doc, QFileInfo(path).absoluteFilePath());
    } catch (const DbError& e) {
        return {false,
                {},
                QStringLiteral("The %1 could not be read from the database: %2")
                    .arg(documentWord(kind), QString::fromUtf8(e.what()))};
    }
}

} // namespace kv::documents
