/*
 * Works out where a printed document's PDF belongs: each kind has its own folder under the program
 * folder, and the file name is cleaned and kept inside it.
 */
#include "Documents.h"

#include "core/AppContext.h"
#include "core/FileNames.h"

#include <QDir>

namespace kv::reports {

namespace {
const char* folderOf(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::Application: return "Documents/Applications";
    case DocumentKind::Receipt: return "Documents/Receipts";
    case DocumentKind::Settlement: return "Documents/Settlements";
    }
    return "Documents";
}
} // namespace

QString documentPath(const QString& programFolder, DocumentKind kind, const QString& fileBase)
{
    const QString folder = QDir(programFolder).filePath(QString::fromLatin1(folderOf(kind)));
    // The base name is cleaned before ".pdf" is added, so the suffix stays intact. If fileInside
    // gives no path the result is empty, and a caller must test for that before writing.
    return files::fileInside(folder, files::safeFileName(fileBase) + QStringLiteral(".pdf")).value_or(QString());
}

// Placeholder until the document service is built.
DocumentResult makeDocument(AppContext&, DocumentKind, const QString&, const std::function<void(int)>&)
{
    return {false, {}, QStringLiteral("Documents are not available in this build.")};
}

QString documentHtml(AppContext&, DocumentKind, QString* error)
{
    if (error)
        *error = QStringLiteral("Documents are not available in this build.");
    return {};
}

QWidget* showDocument(AppContext&, DocumentKind, QWidget*, const std::function<void()>&) { return nullptr; }

} // namespace kv::reports
