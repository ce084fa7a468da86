/*
 * Builds the wizard window and keeps it in step with an UpdateRun, which holds the state. Clicks
 * on Next and Cancel go straight to the run; its viewChanged signal brings render(), which copies
 * the whole view into the widgets, and entriesChanged brings fillCheckList(). Ticks travel the
 * other way through itemChanged, with `m_filling` telling the user's changes from the window's
 * own. Showing the window begins the run and closing it aborts the run.
 */
#include "FrmMain.h"

#include "BusyIndicator.h"
#include "UpdaterTexts.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kvu {
namespace {

QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QProgressBar* bar(QWidget* parent, const char* name)
{
    auto* b = new QProgressBar(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setRange(0, 100);
    b->setTextVisible(false);
    b->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid #8aa4c0; border-radius: 3px; background: #f4f7fb; "
                       "height: 16px; } QProgressBar::chunk { background: #2a6fb8; }"));
    return b;
}

// Builds the layout shared by the checking and download pages: a busy ring beside the intro, then
// a bar and a text line. The page is returned, and the three widgets that render() updates later
// are handed back through the pointer arguments. All of them belong to the page, so the caller
// deletes nothing.
QWidget* progressPage(QWidget* parent, BusyIndicator** busy, QProgressBar** progress, QLabel** line,
                      const char* barName, const char* lineName, const QString& intro)
{
    auto* page = new QWidget(parent);
    auto* v = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    *busy = new BusyIndicator(page);
    auto* label = new QLabel(intro, page);
    label->setWordWrap(true);
    top->addWidget(*busy);
    top->addWidget(label, 1);
    v->addLayout(top);
    v->addSpacing(12);
    *progress = bar(page, barName);
    v->addWidget(*progress);
    *line = new QLabel(page);
    (*line)->setObjectName(QString::fromLatin1(lineName));
    (*line)->setTextFormat(Qt::PlainText); // file names from the list, never markup
    v->addWidget(*line);
    v->addStretch(1);
    return page;
}

} // namespace

FrmMain::FrmMain(const QString& programFolder, const InstallationSettings& settings, Prompt& prompt,
                 Timings timings, UrlOpener openUrl, QWidget* parent)
    : QMainWindow(parent), m_run(new UpdateRun(programFolder, settings, prompt, timings, this)),
      m_makerPage(settings.makerWebPage), m_openUrl(std::move(openUrl))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(texts::kCaption);
    // An opener passed by the caller replaces the desktop's browser, so the link can be followed
    // without starting one.
    if (!m_openUrl)
        m_openUrl = [](const QUrl& u) { QDesktopServices::openUrl(u); };

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    m_heading = new QLabel(central);
    m_heading->setObjectName(QStringLiteral("LblHeading"));
    m_heading->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold; color: #1d4f86;"));
    v->addWidget(m_heading);
    v->addWidget(separator(central));

    // render() uses the numeric value of Page as the index into this stack. The order of the
    // addWidget() calls, which is checking, check list, downloading and finished, must therefore
    // match the order of that enum.
    m_pages = new QStackedWidget(central);
    m_pages->addWidget(progressPage(m_pages, &m_checkingBusy, &m_movingBar, &m_checkingLine, "PbMoving",
                                    "LblListLine",
                                    QStringLiteral("Looking for new versions of Korvel Vivirave "
                                                   "Zavize V UR files on the update server.")));
    m_lvData = new QTreeWidget(m_pages);
    m_lvData->setObjectName(QStringLiteral("lvData"));
    m_lvData->setRootIsDecorated(false);
    m_lvData->setHeaderLabels({QStringLiteral("Update"), QStringLiteral("Description"),
                               QStringLiteral("File Path"), QStringLiteral("File Name")});
    m_lvData->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_lvData->setColumnWidth(0, 150);
    m_lvData->setColumnWidth(1, 230);
    m_lvData->setColumnWidth(2, 120);
    m_pages->addWidget(m_lvData);
    m_pages->addWidget(progressPage(m_pages, &m_downloadBusy, &m_downloadBar, &m_downloadLine, "PbDownload",
                                    "LblDownloadLine",
                                    QStringLiteral("The selected updates are downloaded and "
                                                   "installed one after the other.")));
    m_finishMessage = new QLabel(m_pages);
    m_finishMessage->setObjectName(QStringLiteral("LblMessage"));
    m_finishMessage->setWordWrap(true);
    // The message is shown literally, so characters such as < in it are not taken as markup.
    m_finishMessage->setTextFormat(Qt::PlainText);
    m_finishMessage->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_finishMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pages->addWidget(m_finishMessage);
    v->addWidget(m_pages, 1);
    v->addWidget(separator(central));

    auto* buttons = new QHBoxLayout;
    auto* online = new QPushButton(texts::kOnlineEntry, central);
    online->setObjectName(QStringLiteral("CmdOnline"));
    online->setFlat(true);
    online->setStyleSheet(QStringLiteral("color: #2a6fb8; text-decoration: underline;"));
    online->setCursor(Qt::PointingHandCursor);
    connect(online, &QPushButton::clicked, this, &FrmMain::openMakerPage);
    buttons->addWidget(online);
    buttons->addStretch(1);
    m_back = new QPushButton(texts::kBack, central);
    m_back->setObjectName(QStringLiteral("CmdBack"));
    m_back->setEnabled(false);
    m_next = new QPushButton(texts::kNext, central);
    m_next->setObjectName(QStringLiteral("CmdNext"));
    m_cancel = new QPushButton(texts::kCancel, central);
    m_cancel->setObjectName(QStringLiteral("CmdCancel"));
    for (QPushButton* b : {m_back, m_next, m_cancel}) {
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    setCentralWidget(central);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LblStatus"));
    m_status->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_status, 1);
    statusBar()->setSizeGripEnabled(false);

    // The window menu's extra entry; Linux window managers keep their own
    // system menu, so it lives in the window's context menu and as a link.
    auto* onlineAction = new QAction(texts::kOnlineEntry, this);
    connect(onlineAction, &QAction::triggered, this, &FrmMain::openMakerPage);
    central->addAction(onlineAction);
    central->setContextMenuPolicy(Qt::ActionsContextMenu);

    // This bar shows activity, not a measured share. It climbs by one per tick and starts again at
    // 0 after 100.
    m_movingTimer.setInterval(m_run->timings().movingBarMs);
    connect(&m_movingTimer, &QTimer::timeout, this, [this] {
        m_movingBar->setValue(m_movingBar->value() >= m_movingBar->maximum() ? m_movingBar->minimum()
                                                                             : m_movingBar->value() + 1);
    });

    // The buttons change nothing in the window themselves; what the user sees next arrives through
    // viewChanged.
    connect(m_next, &QPushButton::clicked, m_run, &UpdateRun::next);
    connect(m_cancel, &QPushButton::clicked, m_run, &UpdateRun::cancel);
    connect(m_run, &UpdateRun::viewChanged, this, &FrmMain::render);
    connect(m_run, &UpdateRun::entriesChanged, this, &FrmMain::fillCheckList);
    connect(m_run, &UpdateRun::quitRequested, this, &FrmMain::quitRequested);
    // itemChanged also fires when code sets a text or a check state. Without the `m_filling` test,
    // filling the list would write half-built rows back into the run as ticks.
    connect(m_lvData, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (!m_filling && column == 0)
            m_run->setTicked(m_lvData->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });

    resize(620, 420);
    // Shows the run's initial view, since no viewChanged has arrived yet.
    render();
}

void FrmMain::openMakerPage()
{
    const QUrl url(m_makerPage);
    // Only a web page is opened, whatever the setting holds.
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        m_openUrl(url);
}

// Qt can deliver more than one show event in a window's life, for example after hiding and showing
// it again, so begin() may be called repeatedly.
void FrmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    m_run->begin();
}

void FrmMain::closeEvent(QCloseEvent* e)
{
    // The run is aborted before quitRequested() goes out, so listeners hear of the closing only
    // after the run has been told to stop.
    m_run->abort();
    e->accept();
    emit quitRequested();
}

void FrmMain::fillCheckList()
{
    // Stays set until the check states are written too, because each of the calls below can fire
    // itemChanged.
    m_filling = true;
    const auto& entries = m_run->entries();
    // Rows are rebuilt only when their number differs from the entries. With equal numbers just
    // the ticks are refreshed, which keeps the selection and the scroll position.
    if (m_lvData->topLevelItemCount() != entries.size()) {
        m_lvData->clear();
        for (const UpdateEntry& e : entries) {
            auto* item = new QTreeWidgetItem(m_lvData);
            item->setText(0, e.name);
            item->setText(1, e.description);
            item->setText(2, e.location);
            item->setText(3, e.processName);
            // The address has no column of its own; it is kept as hidden data on the first column.
            item->setData(0, Qt::UserRole, e.address);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
    }
    for (int i = 0; i < m_lvData->topLevelItemCount(); ++i)
        m_lvData->topLevelItem(i)->setCheckState(0, m_run->isTicked(i) ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
}

// Copies everything from the view on each call instead of tracking what changed, so it can be
// called at any time and repeating it does no harm.
void FrmMain::render()
{
    const WizardView& v = m_run->view();
    m_heading->setText(v.heading);
    m_status->setText(v.status);
    m_pages->setCurrentIndex(static_cast<int>(v.page));
    m_checkingLine->setText(v.line);
    // Checking and downloading share one line in the view, so it is shown here only on the
    // download page and cleared otherwise.
    m_downloadLine->setText(v.page == Page::Downloading ? v.line : QString());
    m_downloadBar->setValue(v.percent);
    m_finishMessage->setText(v.message);
    m_next->setText(v.nextText);
    m_next->setEnabled(v.nextEnabled);
    m_cancel->setEnabled(v.cancelEnabled);
    m_checkingBusy->setRunning(v.busy && v.page == Page::Checking);
    m_downloadBusy->setRunning(v.busy && v.page == Page::Downloading);
    const bool moving = v.page == Page::Checking && v.busy;
    // Compared first because starting a running timer restarts its interval; frequent view changes
    // would then hold the bar still.
    if (moving != m_movingTimer.isActive())
        moving ? m_movingTimer.start() : m_movingTimer.stop();
    // With the focus on Next, the keyboard can finish the wizard without tabbing through the
    // window.
    if (v.page == Page::Finished)
        m_next->setFocus();
}

} // namespace kvu
