/*
 * Shows a prepared document as a page preview laid over a screen, and makes its PDF file at the
 * same time. makeAndShowDocument prepares the data, starts the file on the document pool and
 * builds the panel while it is being written, then waits for the file and only then lets the panel
 * open it. The preview and the printer are both fed by paintPages from one layout. The panel
 * follows its parent's size through an event filter and ends in closePanel, which deletes it and
 * calls the caller's closed function.
 */
#include "FrmReportL.h"

#include "core/AppContext.h"
#include "core/Background.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace kv::reports {

namespace {

// Tab focus only: a click on a button does not take the keyboard focus away from where it was.
QPushButton* toolButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

// The screen must not be null, as it is the parent and gives the size. The layout is made once
// from m_doc and reused for each preview and print, so the document must not change afterwards.
FrmReportL::FrmReportL(AppContext& ctx, PreparedDocument doc, QString pdfPath, QWidget* screen,
                       std::function<void()> closed)
    : QFrame(screen), m_ctx(ctx), m_doc(std::move(doc)), m_pdfPath(std::move(pdfPath)),
      m_closed(std::move(closed))
{
    setObjectName(QStringLiteral("FrmReportL"));
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral("#FrmReportL { background: #e9edf3; }"));
    m_layout = layoutDocument(m_doc);

    auto* title = new QLabel(m_doc.title, this);
    title->setObjectName(QStringLiteral("LblTitle"));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    auto* zoomOut = toolButton(QStringLiteral("Zoom Out"), QStringLiteral("CmdZoomOut"), this);
    auto* zoomIn = toolButton(QStringLiteral("Zoom In"), QStringLiteral("CmdZoomIn"), this);
    auto* fit = toolButton(QStringLiteral("Fit Width"), QStringLiteral("CmdFitWidth"), this);
    auto* prev = toolButton(QStringLiteral("Previous Page"), QStringLiteral("CmdPrevious"), this);
    auto* next = toolButton(QStringLiteral("Next Page"), QStringLiteral("CmdNext"), this);
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("LblPage"));
    auto* printButton = toolButton(QStringLiteral("Print..."), QStringLiteral("CmdPrint"), this);
    m_open = toolButton(QStringLiteral("Open in PDF Viewer"), QStringLiteral("CmdOpenPdf"), this);
    // Has to come after m_open is made, because it switches that button. With an empty path the
    // button stays off until the finished file is handed in.
    setPdfPath(m_pdfPath);
    m_close = new QLabel(QStringLiteral("\u2715"), this);
    m_close->setObjectName(QStringLiteral("PicFront"));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(
        QStringLiteral("color: #8a1c1c; font-size: 20px; font-weight: bold; padding: 0 6px;"));
    // A label has no click signal, so its mouse release is caught in eventFilter.
    m_close->installEventFilter(this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(title);
    bar->addStretch();
    for (QWidget* w :
         {static_cast<QWidget*>(zoomOut), static_cast<QWidget*>(zoomIn), static_cast<QWidget*>(fit),
          static_cast<QWidget*>(prev), static_cast<QWidget*>(m_pageLabel), static_cast<QWidget*>(next),
          static_cast<QWidget*>(printButton), static_cast<QWidget*>(m_open)})
        bar->addWidget(w);
    bar->addSpacing(12);
    bar->addWidget(m_close);

    // The preview lays out the same document a printer gets, so what is seen is what prints.
    m_viewer = new QPrintPreviewWidget(this);
    m_viewer->setObjectName(QStringLiteral("CrvDeedFirst"));
    m_viewer->setViewMode(QPrintPreviewWidget::SinglePageView);
    // Connected before updatePreview below, which asks for the pages through this signal;
    // connected later, the first preview would have nothing painted.
    connect(m_viewer, &QPrintPreviewWidget::paintRequested, this, &FrmReportL::paintPages);
    connect(m_viewer, &QPrintPreviewWidget::previewChanged, this, &FrmReportL::showPageNumber);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 6, 8, 8);
    lay->addLayout(bar);
    lay->addWidget(m_viewer, 1);

    connect(zoomIn, &QPushButton::clicked, this, &FrmReportL::zoomIn);
    connect(zoomOut, &QPushButton::clicked, this, &FrmReportL::zoomOut);
    connect(fit, &QPushButton::clicked, m_viewer, &QPrintPreviewWidget::fitToWidth);
    connect(next, &QPushButton::clicked, this, &FrmReportL::nextPage);
    connect(prev, &QPushButton::clicked, this, &FrmReportL::previousPage);
    connect(printButton, &QPushButton::clicked, this, &FrmReportL::print);
    connect(m_open, &QPushButton::clicked, this, &FrmReportL::openInDesktopViewer);

    // Over the whole screen, following its size.
    setGeometry(screen->rect());
    // Lets eventFilter see the screen's resizes; the panel is in no layout there and would
    // otherwise keep its first size.
    screen->installEventFilter(this);
    raise();
    m_viewer->updatePreview();
    m_viewer->fitToWidth();
    showPageNumber();
}

FrmReportL::~FrmReportL() = default;

// The file is looked for at this moment only, so call this once it has been written; a file that
// appears later does not switch the button on.
void FrmReportL::setPdfPath(const QString& path)
{
    m_pdfPath = path;
    m_open->setEnabled(!m_pdfPath.isEmpty() && QFileInfo::exists(m_pdfPath));
}

// Sets the document's page layout on whichever printer comes in. After the print dialog this
// replaces the page setup chosen there, so that the page breaks match the preview.
void FrmReportL::paintPages(QPrinter* printer)
{
    printer->setPageLayout(documentPageLayout());
    printer->setDocName(m_doc.title);
    m_layout->print(printer);
}

int FrmReportL::pageCount() const { return m_viewer->pageCount(); }
int FrmReportL::currentPage() const { return m_viewer->currentPage(); }
double FrmReportL::zoom() const { return m_viewer->zoomFactor(); }

// Both directions use the same factor, so one step in and one step out return to the same zoom:
// 1.0, 1.25, 1.0.
void FrmReportL::zoomIn() { m_viewer->zoomIn(1.25); }
void FrmReportL::zoomOut() { m_viewer->zoomOut(1.25); }

// Pages count from 1 and the step is held at the last one: on page 3 of 3 the minimum of 4 and 3
// stays at 3.
void FrmReportL::nextPage()
{
    m_viewer->setCurrentPage(qMin(m_viewer->currentPage() + 1, m_viewer->pageCount()));
    showPageNumber();
}

void FrmReportL::previousPage()
{
    m_viewer->setCurrentPage(qMax(m_viewer->currentPage() - 1, 1));
    showPageNumber();
}

void FrmReportL::showPageNumber()
{
    m_pageLabel->setText(
        QStringLiteral("Page %1 of %2").arg(m_viewer->currentPage()).arg(m_viewer->pageCount()));
}

void FrmReportL::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_doc.title);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        paintPages(&printer);
}

// With no path there is nothing to open, and that counts as success without a message. False means
// the desktop refused the file, and the user has already been told.
bool FrmReportL::openInDesktopViewer()
{
    if (m_pdfPath.isEmpty() || QDesktopServices::openUrl(QUrl::fromLocalFile(m_pdfPath)))
        return true;
    m_ctx.prompt->warning(QStringLiteral("The document %1 could not be opened in the desktop's PDF viewer.")
                              .arg(QDir::toNativeSeparators(m_pdfPath)));
    return false;
}

// This runs from inside an event of the panel's own close label, so the panel may not be deleted
// on the spot; deleteLater waits for the event loop. Until then hide takes it off the screen, and
// m_closed is still valid for the call at the end.
void FrmReportL::closePanel()
{
    parentWidget()->removeEventFilter(this);
    hide();
    deleteLater();
    if (m_closed)
        m_closed();
}

bool FrmReportL::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_close && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        closePanel();
        return true;
    }
    // The resize is not swallowed, so the screen still handles it for its own widgets.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QFrame::eventFilter(watched, event);
}

// Call it on the window's thread, as it builds widgets. An early return carries its reason in
// file.error and leaves no panel behind. The progress function is called on this same thread,
// between the steps.
ShownDocument makeAndShowDocument(AppContext& ctx, DocumentKind kind, const QString& fileBase, QWidget* screen,
                                  const std::function<void()>& closed, const std::function<void(int)>& progress,
                                  const std::vector<int>& exportValues, bool viewerSteps)
{
    const std::vector<int> exportBar = exportValues.empty() ? exportProgress(kind) : exportValues;
    const std::vector<int> viewBar = viewerSteps ? viewerProgress() : std::vector<int>{};
    // A step beyond the end of its bar is skipped: with three values, step 3 reports nothing. An
    // empty viewBar therefore silences all viewer steps.
    auto step = [&](const std::vector<int>& bar, size_t i) {
        if (progress && i < bar.size())
            progress(bar[i]);
    };
    ShownDocument shown;
    step(exportBar, 0);
    std::optional<PreparedDocument> doc = prepareFromWorkTable(ctx, kind, &shown.file.error);
    if (!doc)
        return shown;
    step(exportBar, 1);
    const QString path = documentPath(ctx.programFolder, kind, fileBase);
    if (path.isEmpty()) {
        shown.file.error = QStringLiteral("No file name could be made for the %1.").arg(documentWord(kind));
        return shown;
    }
    if (std::optional<DocumentResult> problem = documentFolderProblem(kind, path)) {
        shown.file = *problem;
        return shown;
    }
    // The worker gets its own copy of the document, taken now, because the original is moved into
    // the panel further down while the file may still be being written.
    QFuture<DocumentResult> written =
        QtConcurrent::run(documentPool(), [prepared = *doc, path] { return writePdfFile(prepared, path); });
    step(exportBar, 2);

    step(viewBar, 0);
    FrmReportL* panel = nullptr;
    if (!screen) {
        shown.viewError = QStringLiteral("There is no screen to show the %1 on.").arg(documentWord(kind));
    } else {
        step(viewBar, 1);
        step(viewBar, 2);
        panel = new FrmReportL(ctx, std::move(*doc), QString(), screen, closed);
        panel->show();
        step(viewBar, 3);
    }
    // Blocks until the file is finished, so the path is set on the panel only when the result is
    // known.
    shown.file = written.result();
    // The panel is deleted directly instead of through closePanel, so the caller's closed function
    // is not called; without a screen the pointer is null and the delete does nothing.
    if (!shown.file.ok) {
        delete panel; // nothing is shown of a document that could not be saved
        return shown;
    }
    if (panel)
        panel->setPdfPath(shown.file.path);
    shown.viewer = panel;
    step(viewBar, 4);
    return shown;
}

} // namespace kv::reports
