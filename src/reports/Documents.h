#pragma once
// The three printed documents (admission application, receipt, settlement statement): made
// as PDF files from the record their work table holds (TempTenantDetails, TempReciepts,
// TempSettelements) through an HTML template of the installation's Templates folder, and
// shown in a viewer panel on the screen that made them.

#include <QString>

#include <functional>

class QWidget;

namespace kv {
class AppContext;
class Db;
}

namespace kv::reports {

enum class DocumentKind { Application, Receipt, Settlement };

struct DocumentResult {
    bool ok = false;
    QString path;  // the PDF file, when ok
    QString error; // a sentence for the operator, when not ok
};

// Documents/Applications/<form no> <name>.pdf, Documents/Receipts/<AR|RR><number>.pdf,
// Documents/Settlements/<bed> <dd-MMM-yyyy>.pdf: `fileBase` is the part before ".pdf",
// made safe and kept inside its folder.
QString documentPath(const QString& programFolder, DocumentKind kind, const QString& fileBase);

// ExpoforEmail: writes the PDF of what the kind's work table holds now (replacing an older
// file of the same name atomically). `progress` gets the caller's bar values in order.
DocumentResult makeDocument(AppContext& ctx, DocumentKind kind, const QString& fileBase,
                            const std::function<void(int)>& progress = {});

// The document as HTML, filled from the work table (what the PDF and the viewer show).
QString documentHtml(AppContext& ctx, DocumentKind kind, QString* error = nullptr);

// ViewSlips: the viewer panel FrmReportL (zoom, pages, print, open in the desktop's PDF
// viewer, close picture PicFront) over `screen`, built afresh from the database. `closed`
// runs when the operator closes it. Returns the panel (owned by `screen`).
QWidget* showDocument(AppContext& ctx, DocumentKind kind, QWidget* screen,
                      const std::function<void()>& closed = {});

} // namespace kv::reports
