#include "MainWindow.h"

#include "core/Artwork.h"
#include "core/Dates.h"
#include "HeaderBar.h"
#include "ScreenAccess.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QGridLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <memory>

namespace kv {

MainWindow::MainWindow(AppContext& ctx, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_header(new HeaderBar(ctx)), m_area(new QMdiArea)
{
    setObjectName(QStringLiteral("Parent"));
    setWindowTitle(QStringLiteral("Korvel Vivirave Zavize V UR"));
    ctx.navigator = this;

    auto* central = new QWidget;
    auto* lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_header);
    lay->addWidget(m_area, 1);
    m_area->setBackground(commonBackground(ctx.programFolder));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->viewport()->installEventFilter(this);
    setCentralWidget(central);

    for (int i = 0; i < 8; ++i) {
        m_panels[i] = new QLabel(i == 0 ? QStringLiteral("Zavize V UR") : QString());
        m_panels[i]->setObjectName(QStringLiteral("panel%1").arg(i + 1));
        m_panels[i]->setContentsMargins(6, 0, 6, 0);
        statusBar()->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
    m_statusTimer.setInterval(1000);
    connect(&m_statusTimer, &QTimer::timeout, this, &MainWindow::refreshStatus);
    qApp->installEventFilter(this);
}

bool MainWindow::load()
{
    QString error;
    // The first start after an update may build indexes over every table: a minute on a large
    // house. A note on view says why the program waits, and goes once the database is open.
    std::unique_ptr<QLabel> preparing;
    const auto sayPreparing = [&preparing] {
        preparing = std::make_unique<QLabel>(QString::fromLatin1(kPreparingDatabase));
        preparing->setObjectName(QStringLiteral("PreparingDatabase"));
        preparing->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        preparing->setAlignment(Qt::AlignCenter);
        preparing->setMargin(24);
        preparing->setStyleSheet(QStringLiteral("QLabel { background: white; border: 2px solid #1d4e8f; }"));
        preparing->adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            preparing->move(screen->availableGeometry().center() - preparing->rect().center());
        preparing->show();
        preparing->repaint();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    if (!openDatabase(m_ctx, &error, sayPreparing)) {
        m_ctx.prompt->critical(QString::fromLatin1(kDatabaseNotFound));
        m_ctx.terminate(1);
        return false;
    }
    m_header->load();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(QIcon(stateIcon(StateIcon::Internet, 32)), this);
        m_tray->setToolTip(QStringLiteral("VEXA Zavize V UR"));
        m_tray->show();
    }
    createProgramFolders(m_ctx.programFolder);
    // The document key is part of the installation's secrets, already at hand in the context.
    refreshStatus();
    m_statusTimer.start();
    return true;
}

QWidget* MainWindow::currentScreen() const { return m_current ? m_screen.data() : nullptr; }

QString MainWindow::operation() const { return m_panels[2]->text(); }

void MainWindow::setOperation(const QString& text) { m_panels[2]->setText(text); }

bool MainWindow::isIdleAtHome() const
{
    // A modal box or dialog runs its own event loop: whatever opened it is mid-way.
    return m_current && m_currentScreen == Screen::Board && m_screen && m_screen->isEnabled()
        && !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
}

bool MainWindow::canOpen(Screen screen) const { return m_ctx.screens.count(screen) > 0; }

void MainWindow::closeCurrent()
{
    if (m_current) {
        QMdiSubWindow* sub = m_current;
        m_current = nullptr;
        sub->hide();
        m_area->removeSubWindow(sub);
        sub->deleteLater();
    }
}

bool MainWindow::open(Screen screen)
{
    auto it = m_ctx.screens.find(screen);
    if (it == m_ctx.screens.end())
        return false;
    closeCurrent();
    // One row, read again at each screen: what business setup saved, here or in another
    // process on the same database, holds from the next screen on.
    m_ctx.refreshSettings();
    QWidget* w = it->second(m_ctx);
    if (!w)
        return false;
    nameFieldsByCaptions(w);
    // The screen lies in a scroll area that fills the frame: a form of fixed size stays whole
    // and centred, a screen that can grow (the board) takes the room there is, and a frame
    // smaller than the screen's least size gets scroll bars.
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("ScreenHolder"));
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    const bool grows = w->minimumSize() != w->maximumSize();
    grid->addWidget(w, 0, 0, grows ? Qt::Alignment() : Qt::AlignCenter);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("ScreenScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setWidget(holder);
    // The common background shows around a form.
    QPalette back = holder->palette();
    back.setBrush(QPalette::Window, m_area->background());
    holder->setPalette(back);
    holder->setAutoFillBackground(true);

    auto* sub = new QMdiSubWindow;
    sub->setWidget(scroll);
    sub->setWindowFlags(Qt::FramelessWindowHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    m_area->addSubWindow(sub);
    m_current = sub;
    m_screen = w;
    m_currentScreen = screen;
    fitScreen();
    sub->show();
    w->setFocus();
    return true;
}

void MainWindow::fitScreen()
{
    if (m_current)
        m_current->setGeometry(m_area->viewport()->rect());
}

void MainWindow::showHome()
{
    if (!open(Screen::Board))
        closeCurrent();
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // The way out takes the day's backup: the window stays until the backup ends it.
    e->ignore();
    if (m_leaving)
        return;
    if (m_ctx.prompt->question(QString::fromLatin1(kLeaveQuestion)) != PromptAnswer::Yes)
        return;
    m_leaving = true;
    if (m_leave)
        m_leave();
    else
        m_ctx.terminate(0);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        fitScreen();
    if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->isAutoRepeat()
        && watched->isWindowType()) {
        // Lock keys are followed as they are pressed; the platform gives no direct reading.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_CapsLock:
            m_caps = !m_caps;
            break;
        case Qt::Key_NumLock:
            m_num = !m_num;
            break;
        case Qt::Key_Insert:
            m_insert = !m_insert;
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::refreshStatus()
{
    const QDateTime now = m_ctx.clock->now();
    m_panels[3]->setText(m_caps ? QStringLiteral("CAPS") : QStringLiteral("caps"));
    m_panels[4]->setText(m_num ? QStringLiteral("NUM") : QStringLiteral("num"));
    m_panels[5]->setText(m_insert ? QStringLiteral("INS") : QStringLiteral("OVR"));
    m_panels[6]->setText(now.time().toString(QStringLiteral("hh:mm AP")));
    m_panels[7]->setText(dates::screen(now.date()));
}

} // namespace kv
