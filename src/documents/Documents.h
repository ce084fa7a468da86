#pragma once
// The three printed documents (admission application, receipt, settlement statement): made
// as PDF files from the record their work table holds (TempTenantDetails, TempReciepts,
// TempSettelements) through an HTML template of the installation's Templates folder, and
// shown in a viewer panel on the screen that made them.
//
// Templates: <program folder>/Templates/Application.html, Receipt.html, Settlement.html.
// A missing file means the built-in default; a file that is there but cannot be read is a
// failure. Placeholders are {{Name}} with the work table's column names plus the
// business's letterhead ({{PGName}}, {{PGAddressLine}}, {{PGContactLine}}, {{Logo}}, ...);
// every value is HTML-escaped before it is put in.

#include "core/Outbox.h"

#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace kv {
class AppContext;
class ChatOfferButton;
class Db;
} // namespace kv

namespace kv::documents {

enum class DocumentKind { Application, Receipt, Settlement };

struct DocumentResult {
    bool ok = false;
    QString path; // the PDF file, when ok
    QString error; // a sentence for the operator, when not ok
    bool noRecord = false; // makeStoredDocument: no record is stored under the key
};

// Lower-case word for messages: "application", "receipt", "settlement statement".
QString documentWord(DocumentKind kind);

// Documents/Applications/<form no> <name>.pdf, Documents/Receipts/<AR|RR><number>.pdf,
// Documents/Settlements/<bed> <dd-MMM-yyyy>.pdf: `fileBase` is the part before ".pdf",
// made safe and kept inside its folder.
QString documentPath(const QString& programFolder, DocumentKind kind, const QString& fileBase);

// The bar values each caller shows while its document is made, in order: the admission and
// the receipt 50, 55, 65; the settlement 65, 70. The viewer then goes 75, 85, 90, 95, 100.
std::vector<int> exportProgress(DocumentKind kind);
std::vector<int> viewerProgress();

// ExpoforEmail: writes the PDF of what the kind's work table holds now (replacing an older
// file of the same name atomically). `progress` gets the kind's bar values (exportProgress)
// in order as the steps are done; a caller with its own values passes them in `values`.
DocumentResult makeDocument(AppContext& ctx, DocumentKind kind, const QString& fileBase,
                            const std::function<void(int)>& progress = {},
                            const std::vector<int>& values = {});

// The document as HTML, filled from the work table (what the PDF and the viewer show).
QString documentHtml(AppContext& ctx, DocumentKind kind, QString* error = nullptr);

// The document of a stored record, not of the work table: an application by form number
// (TenantDetails.FormNo), a receipt by its document name ("AR0012", "RR0007"), a settlement
// by "<bed>|<yyyy-MM-dd>" (the settled bed and the settlement day; "<bed> <dd-MMM-yyyy>" as
// in the file name is read too). Written to `outPath`, or to the document's own path in the
// Documents folder when `outPath` is empty. Leaves the work tables alone.
DocumentResult makeStoredDocument(AppContext& ctx, DocumentKind kind, const QString& key,
                                  const QString& outPath = {});

// The built-in template of a kind, and its file name in the Templates folder.
QString defaultTemplate(DocumentKind kind);
QString templateFileName(DocumentKind kind);
// Writes the built-in templates that are missing from <program folder>/Templates so an
// operator has a starting point to edit. False with a reason when the folder is unwritable.
bool writeDefaultTemplates(const QString& programFolder, QString* error = nullptr);

// What a save shows (ExpoforEmail, then ViewSlips): the viewer panel FrmReportL (zoom, pages,
// print, open in the desktop's PDF viewer, close picture PicFront) over `screen`, owned by
// it, for what the kind's work table holds, and the PDF of the same record. The record is
// read once. The panel is up when this returns; the file is written on the document thread
// meanwhile, so a save does not wait for it. `written` gets the file's result on this thread
// once it is there (always later, through the event loop, also when no file could be
// started), unless `screen` is gone by then; the panel's "Open in PDF Viewer" waits for it.
// When the file could not be made the panel stays for `written` to take down. `closed` runs
// when the operator closes the panel. `progress` gets the export's bar values and then,
// when `viewerSteps`, the viewer's.
// Returns the panel, or nullptr when nothing could be read or no file can be written there.
QWidget* showAndWriteDocument(AppContext& ctx, DocumentKind kind, const QString& fileBase, QWidget& screen,
                              const std::function<void()>& closed, const std::function<void(int)>& progress,
                              std::function<void(const DocumentResult&)> written,
                              bool viewerSteps = true);

// The click-to-chat offers of a save: on the document panel while it is up (the screen's own
// button lies under it), else on the screen's own button. They go with the panel when the
// operator closes it.
void offerChats(QWidget* panel, ChatOfferButton& screenButton, std::vector<ChatOffer> offers);
// A panel about to be taken down for the screen's sake (its file failed): what it still
// offers moves to the screen's own button.
void keepChatOffers(QWidget* panel, ChatOfferButton& screenButton);

} // namespace kv::documents
