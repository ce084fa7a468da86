/*
 * Shows a saved document in a panel over the screen that made it, while its PDF is written on the
 * document thread. The record is read once, and both the file and the panel's page layout come
 * from that one reading. A shared outcome object joins the two: it hands the file to the panel and
 * then to the caller, and holds back a result that arrives before the caller has the panel. The
 * panel is a child of the screen, follows its size through an event filter, and deletes itself
 * through the event loop once closed.
 */
#include "FrmReportL.h"

#include "core/AppContext.h"
#include "core/Background.h"
#include "ui/ChatOfferButton.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace kv::documents {

namespace {

// Focus comes by the Tab key only, so a mouse click on a tool button leaves the keyboard focus
// where it was.
QPushButton* toolButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

} // namespace

FrmReportL::FrmReportL(AppContext& ctx, PreparedDocument doc, QWidget* screen, std::function<void()> closed)
    : QFrame(screen), m_ctx(ctx), m_doc(std::move(doc)), m_closed(std::move(closed))
{
    setObjectName(QStringLiteral("FrmReportL"));
    setAutoFillBackground(true);
    setFrameShape(QFrame::StyledPanel);
    setStyleSheet(QStringLiteral("#FrmReportL { background: #e9edf3; }"));
    // Has to come before the viewer is built: DocumentPages gets a raw pointer to this layout, and
    // m_layout stays its owner.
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
    m_open->setEnabled(false); // until setPdfPath
    m_chat = new ChatOfferButton(this);
    m_close = new QLabel(QStringLiteral("\u2715"), this);
    m_close->setObjectName(QStringLiteral("PicFront"));
    m_close->setToolTip(QStringLiteral("Close"));
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(
        QStringLiteral("color: #8a1c1c; font-size: 20px; font-weight: bold; padding: 0 6px;"));
    // A QLabel has no clicked signal, so the mouse release on it is caught in eventFilter.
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

    // The pages are drawn from the same laid-out document a printer gets, so what is seen is
    // what prints.
    m_viewer = new DocumentPages(m_layout.get(), documentPageLayout(), this);
    m_viewer->setObjectName(QStringLiteral("CrvDeedFirst"));
    // The label follows changes of view the viewer reports itself, not just those made with the
    // page buttons.
    connect(m_viewer, &DocumentPages::viewChanged, this, &FrmReportL::showPageNumber);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 6, 8, 8);
    lay->addLayout(bar);
    // A row of its own: the tool bar is as wide as the narrowest screen already.
    lay->addWidget(m_chat, 0, Qt::AlignLeft);
    lay->addWidget(m_viewer, 1);

    connect(zoomIn, &QPushButton::clicked, this, &FrmReportL::zoomIn);
    connect(zoomOut, &QPushButton::clicked, this, &FrmReportL::zoomOut);
    connect(fit, &QPushButton::clicked, m_viewer, &DocumentPages::fitToWidth);
    connect(next, &QPushButton::clicked, this, &FrmReportL::nextPage);
    connect(prev, &QPushButton::clicked, this, &FrmReportL::previousPage);
    connect(printButton, &QPushButton::clicked, this, &FrmReportL::print);
    connect(m_open, &QPushButton::clicked, this, &FrmReportL::openInDesktopViewer);

    // Over the whole screen, following its size.
    setGeometry(screen->rect());
    screen->installEventFilter(this);
    raise();
    showPageNumber();
}

// Defined here because the header only forward-declares QTextDocument, and unique_ptr needs the
// complete type to delete it.
FrmReportL::~FrmReportL() = default;

// Existence is checked once, at this call: a file removed afterwards leaves the button enabled. An
// empty path disables it again.
void FrmReportL::setPdfPath(const QString& path)
{
    m_pdfPath = path;
    m_open->setEnabled(!m_pdfPath.isEmpty() && QFileInfo::exists(m_pdfPath));
}

// Runs after the print dialog, so the document's own page layout replaces the paper size,
// orientation and margins chosen there; the pages were laid out for this one.
void FrmReportL::paintPages(QPrinter* printer)
{
    printer->setPageLayout(documentPageLayout());
    printer->setDocName(m_doc.title);
    m_layout->print(printer);
}

int FrmReportL::pageCount() const { return m_viewer->pageCount(); }
int FrmReportL::currentPage() const { return m_viewer->currentPage(); }
double FrmReportL::zoom() const { return m_viewer->zoom(); }

void FrmReportL::zoomIn() { m_viewer->zoomIn(1.25); }
void FrmReportL::zoomOut() { m_viewer->zoomOut(1.25); }

// Pages count from 1 and the step stops at the ends: on page 3 of 3, qMin(4, 3) stays at 3, and
// previousPage on page 1 gets qMax(0, 1) = 1.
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

// True also when no path is set yet, as nothing was tried then; false means the operator has
// already been warned, so a caller need not tell them again.
bool FrmReportL::openInDesktopViewer()
{
    if (m_pdfPath.isEmpty() || QDesktopServices::openUrl(QUrl::fromLocalFile(m_pdfPath)))
        return true;
    m_ctx.prompt->warning(QStringLiteral("The document %1 could not be opened in the desktop's PDF viewer.")
                              .arg(QDir::toNativeSeparators(m_pdfPath)));
    return false;
}

// The filter goes first so that a resize of the screen no longer reaches a panel on its way out.
// Deletion is left to the event loop because this is called from eventFilter, in the middle of an
// event of the panel's own child. The callback comes last, with the panel hidden but its members
// still alive.
void FrmReportL::closePanel()
{
    parentWidget()->removeEventFilter(this);
    hide();
    deleteLater();
    if (m_closed)
        m_closed();
}

// Watches two objects: the close label, whose left-button release is consumed, and the screen,
// whose resize is passed on after the panel has taken the new size.
bool FrmReportL::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_close && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        closePanel();
        return true;
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QFrame::eventFilter(watched, event);
}

// The cast gives null for a null panel as well as for any other widget, so both cases end at the
// screen's own button.
void offerChats(QWidget* panel, ChatOfferButton& screenButton, std::vector<ChatOffer> offers)
{
    if (auto* viewer = qobject_cast<FrmReportL*>(panel)) {
        // Emptied so that the same or older offers do not stand on the covered button and show
        // again when the panel closes.
        screenButton.setOffers({});
        viewer->chatButton()->setOffers(std::move(offers));
    } else {
        screenButton.setOffers(std::move(offers));
    }
}

// Call it while the panel still exists, as the offers are taken from its button. With no viewer
// panel the screen's button keeps what it has.
void keepChatOffers(QWidget* panel, ChatOfferButton& screenButton)
{
    if (auto* viewer = qobject_cast<FrmReportL*>(panel))
        screenButton.setOffers(viewer->chatButton()->takeRemaining());
}

// Returns nullptr without a panel when the record cannot be read or the target path is refused;
// the reason then reaches the caller through `written`, not through the return value.
QWidget* showAndWriteDocument(AppContext& ctx, DocumentKind kind, const QString& fileBase, QWidget& screen,
                              const std::function<void()>& closed, const std::function<void(int)>& progress,
                              std::function<void(const DocumentResult&)> written,
                              bool viewerSteps)
{
    const std::vector<int> exportBar = exportProgress(kind);
    // An empty bar turns each viewer step below into nothing, because step() checks the index.
    const std::vector<int> viewBar = viewerSteps ? viewerProgress() : std::vector<int>{};
    // An index past the end is skipped, so kinds with shorter bars share the same calls: the
    // settlement's 65, 70 has no third value, and step(exportBar, 2) reports nothing for it.
    auto step = [&](const std::vector<int>& bar, size_t i) {
        if (progress && i < bar.size())
            progress(bar[i]);
    };
    // Context object of the queued calls: Qt drops them when the screen is destroyed first, so
    // `written` cannot run into a dead screen.
    QObject* receiver = &screen;
    // A file that cannot even be started is told the same way as one that failed, after this
    // returns, so a caller has one place for the outcome.
    auto notWritten = [&](const QString& error) {
        // Travels inside the queued call and is released right after `written` has run, so the
        // mark covers the time until the caller knows the outcome.
        auto mark = std::make_shared<DocumentWorkMark>();
        QMetaObject::invokeMethod(
            receiver,
            [mark, written, error]() mutable {
                if (written)
                    written(DocumentResult{false, {}, error});
                mark.reset();
            },
            Qt::QueuedConnection);
        // A null pointer constant, so a failing branch can report and return in one statement.
        return nullptr;
    };

    step(exportBar, 0);
    QString error;
    std::optional<PreparedDocument> doc = prepareFromWorkTable(ctx, kind, &error);
    if (!doc)
        return notWritten(error);
    step(exportBar, 1);
    const DocumentResult target = documentTarget(ctx, kind, fileBase);
    if (!target.ok)
        return notWritten(target.error);
    const QString path = target.path;

    // The file's work starts first; the panel it enables is made meanwhile. Its outcome is
    // told once this has returned and the caller holds the panel: the progress steps let
    // events through, and a small file is often written (or has failed) before the panel is
    // up. An outcome that comes that early waits, and is told from the event loop.
    struct Outcome {
        // The operator may close the panel before the file is ready; the pointer is then null, the
        // path is not set, and `written` is still told.
        QPointer<FrmReportL> panel;
        bool returned = false;
        std::optional<DocumentResult> early;
        std::shared_ptr<DocumentWorkMark> waiting; // the early outcome is still to be told
        std::function<void(const DocumentResult&)> written;

        void tell(const DocumentResult& r)
        {
            // The panel gets its path before the caller is told, so `written` finds the open
            // button already set.
            if (r.ok && panel)
                panel->setPdfPath(r.path);
            if (written)
                written(r);
        }
    };
    auto outcome = std::make_shared<Outcome>();
    // Moved only now, past the last return through notWritten, which needs its own copy.
    outcome->written = std::move(written);
    // The worker gets copies of the document and the path, since *doc is moved into the panel
    // below while the file may still be in work. `returned` is read without a lock, which holds
    // only as long as the result is delivered on this thread.
    runOnDocumentThread(
        receiver, [prepared = *doc, path] { return writePdfFile(prepared, path); },
        [outcome](const DocumentResult& r) {
            if (outcome->returned) {
                outcome->tell(r);
            } else {
                outcome->early = r;
                outcome->waiting = std::make_shared<DocumentWorkMark>();
            }
        });
    step(exportBar, 2);

    step(viewBar, 0);
    step(viewBar, 1);
    // Empties *doc, so nothing after this line may read it.
    outcome->panel = new FrmReportL(ctx, std::move(*doc), &screen, closed);
    step(viewBar, 2);
    outcome->panel->show();
    step(viewBar, 3);
    step(viewBar, 4);
    // Nothing lets events through from here to the caller's next line.
    outcome->returned = true;
    if (outcome->early)
        QMetaObject::invokeMethod(
            receiver,
            [outcome]() {
                // `early` is set for certain here, as this call is queued only when it is.
                outcome->tell(*outcome->early);
                outcome->waiting.reset();
            },
            Qt::QueuedConnection);
    return outcome->panel.data();
}

} // namespace kv::documents
