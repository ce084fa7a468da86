#pragma once
// Inside the document service: a document filled and ready to lay out, shared by the PDF
// writer and the viewer so both show exactly the same pages.

#include "Documents.h"

#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QString>

#include <memory>
#include <optional>

class QTextDocument;

namespace kv::documents {

struct PreparedDocument {
    DocumentKind kind = DocumentKind::Receipt;
    QString title; // also the PDF's title
    QString html;
    QImage logo; // shown where the template says {{Logo}}
};

// Placeholder values: plain text, escaped when put in. `raw` values are HTML the program
// itself built (the logo's image tag) and go in as they are.
struct TemplateValues {
    QHash<QString, QString> text;
    QHash<QString, QString> raw;
};

// Replaces every {{Name}} in one pass; a name with no value is left as it stands so an
// operator sees a misspelt placeholder on the page.
QString fillTemplate(const QString& templ, const TemplateValues& values);

// The kind's template: the installation's file when there is one, the built-in one when
// the file is missing; nullopt with a reason when the file is there but cannot be read.
std::optional<QString> loadTemplate(const QString& programFolder, DocumentKind kind, QString* error);

// A4 and the documents' margins.
QPageLayout documentPageLayout();

// The laid-out document for a PDF or a printer: A4, DejaVu fonts, the logo attached.
std::unique_ptr<QTextDocument> layoutDocument(const PreparedDocument& doc);

// Where the PDF of the kind's document named `fileBase` goes (ok, with its path), its folder
// made and found writable; or why it cannot be written (not ok, with the reason).
DocumentResult documentTarget(AppContext& ctx, DocumentKind kind, const QString& fileBase);

// Lays the document out and writes its PDF atomically at `path`, in a folder that is there.
// Touches no database or widget, so it may run off the user-interface thread.
DocumentResult writePdfFile(const PreparedDocument& prepared, const QString& path);

// The document of what the kind's work table holds now.
std::optional<PreparedDocument> prepareFromWorkTable(AppContext& ctx, DocumentKind kind, QString* error);

} // namespace kv::documents
