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
    b->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid #8aa4c0; border-radius: 3px; background: #f4f7fb; "
        "height: 16px; } QProgressBar::chunk { background: #2a6fb8; }"));
    return b;
}

QWidget* progressPage(QWidget* parent, BusyIndicator** busy, QProgressBar** progress,
                      QLabel** line, const char* barName, const char* lineName,
                      const QString& intro)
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

FrmMain::FrmMain(const QString& programFolder, const InstallationSettings& settings,
                 Prompt& prompt, Timings timings, UrlOpener openUrl, QWidget* parent)
    : QMainWindow(parent), run_(new UpdateRun(programFolder, settings, prompt, timings, this)),
      makerPage_(settings.makerWebPage), openUrl_(std::move(openUrl))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(texts::kCaption);
    if (!openUrl_)
        openUrl_ = [](const QUrl& u) { QDesktopServices::openUrl(u); };

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    heading_ = new QLabel(central);
    heading_->setObjectName(QStringLiteral("LblHeading"));
    heading_->setStyleSheet(QStringLiteral("font-size: 15pt; font-weight: bold; color: #1d4f86;"));
    v->addWidget(heading_);
    v->addWidget(separator(central));

    pages_ = new QStackedWidget(central);
    pages_->addWidget(progressPage(pages_, &checkingBusy_, &movingBar_, &checkingLine_,
                                   "PbMoving", "LblListLine",
                                   QStringLiteral("Looking for new versions of Korvel Vivirave "
                                                  "Zavize V UR files on the update server.")));
    lvData_ = new QTreeWidget(pages_);
    lvData_->setObjectName(QStringLiteral("lvData"));
    lvData_->setRootIsDecorated(false);
    lvData_->setHeaderLabels({QStringLiteral("Update"), QStringLiteral("Description"),
                              QStringLiteral("File Path"), QStringLiteral("File Name")});
    lvData_->header()->setSectionResizeMode(QHeaderView::Interactive);
    lvData_->setColumnWidth(0, 150);
    lvData_->setColumnWidth(1, 230);
    lvData_->setColumnWidth(2, 120);
    pages_->addWidget(lvData_);
    pages_->addWidget(progressPage(pages_, &downloadBusy_, &downloadBar_, &downloadLine_,
                                   "PbDownload", "LblDownloadLine",
                                   QStringLiteral("The selected updates are downloaded and "
                                                  "installed one after the other.")));
    finishMessage_ = new QLabel(pages_);
    finishMessage_->setObjectName(QStringLiteral("LblMessage"));
    finishMessage_->setWordWrap(true);
    finishMessage_->setTextFormat(Qt::PlainText);
    finishMessage_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    finishMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pages_->addWidget(finishMessage_);
    v->addWidget(pages_, 1);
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
    back_ = new QPushButton(texts::kBack, central);
    back_->setObjectName(QStringLiteral("CmdBack"));
    back_->setEnabled(false);
    next_ = new QPushButton(texts::kNext, central);
    next_->setObjectName(QStringLiteral("CmdNext"));
    cancel_ = new QPushButton(texts::kCancel, central);
    cancel_->setObjectName(QStringLiteral("CmdCancel"));
    for (QPushButton* b : {back_, next_, cancel_}) {
        b->setMinimumWidth(90);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    setCentralWidget(central);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("LblStatus"));
    status_->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(status_, 1);
    statusBar()->setSizeGripEnabled(false);

    // The window menu's extra entry; Linux window managers keep their own
    // system menu, so it lives in the window's context menu and as a link.
    auto* onlineAction = new QAction(texts::kOnlineEntry, this);
    connect(onlineAction, &QAction::triggered, this, &FrmMain::openMakerPage);
    central->addAction(onlineAction);
    central->setContextMenuPolicy(Qt::ActionsContextMenu);

    movingTimer_.setInterval(run_->timings().movingBarMs);
    connect(&movingTimer_, &QTimer::timeout, this, [this] {
        movingBar_->setValue(movingBar_->value() >= movingBar_->maximum() ? movingBar_->minimum()
                                                                          : movingBar_->value() + 1);
    });

    connect(next_, &QPushButton::clicked, run_, &UpdateRun::next);
    connect(cancel_, &QPushButton::clicked, run_, &UpdateRun::cancel);
    connect(run_, &UpdateRun::viewChanged, this, &FrmMain::render);
    connect(run_, &UpdateRun::entriesChanged, this, &FrmMain::fillCheckList);
    connect(run_, &UpdateRun::quitRequested, this, &FrmMain::quitRequested);
    connect(lvData_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (!filling_ && column == 0)
            run_->setTicked(lvData_->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });

    resize(620, 420);
    render();
}

void FrmMain::openMakerPage()
{
    const QUrl url(makerPage_);
    // Only a web page is opened, whatever the setting holds.
    if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        openUrl_(url);
}

void FrmMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    run_->begin();
}

void FrmMain::closeEvent(QCloseEvent* e)
{
    run_->abort();
    e->accept();
    emit quitRequested();
}

void FrmMain::fillCheckList()
{
    filling_ = true;
    const auto& entries = run_->entries();
    if (lvData_->topLevelItemCount() != entries.size()) {
        lvData_->clear();
        for (const UpdateEntry& e : entries) {
            auto* item = new QTreeWidgetItem(lvData_);
            item->setText(0, e.name);
            item->setText(1, e.description);
            item->setText(2, e.location);
            item->setText(3, e.processName);
            item->setData(0, Qt::UserRole, e.address);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
    }
    for (int i = 0; i < lvData_->topLevelItemCount(); ++i)
        lvData_->topLevelItem(i)->setCheckState(0, run_->isTicked(i) ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
}

void FrmMain::render()
{
    const WizardView& v = run_->view();
    heading_->setText(v.heading);
    status_->setText(v.status);
    pages_->setCurrentIndex(static_cast<int>(v.page));
    checkingLine_->setText(v.line);
    downloadLine_->setText(v.page == Page::Downloading ? v.line : QString());
    downloadBar_->setValue(v.percent);
    finishMessage_->setText(v.message);
    next_->setText(v.nextText);
    next_->setEnabled(v.nextEnabled);
    cancel_->setEnabled(v.cancelEnabled);
    checkingBusy_->setRunning(v.busy && v.page == Page::Checking);
    downloadBusy_->setRunning(v.busy && v.page == Page::Downloading);
    const bool moving = v.page == Page::Checking && v.busy;
    if (moving != movingTimer_.isActive())
        moving ? movingTimer_.start() : movingTimer_.stop();
    if (v.page == Page::Finished)
        next_->setFocus();
}

} // namespace kvu
