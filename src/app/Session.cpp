#include "Session.h"

#include "board/FrmItems.h"
#include "core/AppContext.h"
#include "messaging/MailWindows.h"
#include "messaging/OutboxSender.h"
#include "reports/DailyReportRun.h"
#include "ui/HeaderBar.h"
#include "ui/LimitBox.h"
#include "ui/LoginWindow.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxPrompt.h"
#include "ui/SplashWindow.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>

namespace kvapp {

WindowSession::WindowSession(kv::AppContext& ctx, kv::MessageBoxPrompt& prompt,
                             std::function<void(int)> endNow)
    : m_ctx(ctx), m_prompt(prompt), m_endNow(std::move(endNow)),
      m_mail(std::make_unique<kv::MailWindows>(ctx))
{
    // The login window is a tool window, and a message box over it would otherwise count as
    // the last window: closing the box would end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    ctx.mail = m_mail.get();
    // Nothing to wait for at the end: what is not sent stays stored and goes at the next start.
    ctx.terminate = [this](int status) { m_endNow(status); };
}

WindowSession::~WindowSession()
{
    m_prompt.setParent(nullptr);
    delete m_main;
    delete m_login;
    m_ctx.outbox = nullptr;
    m_ctx.mail = nullptr;
}

void WindowSession::setBench(BenchRun bench, QElapsedTimer* sinceStart)
{
    m_bench = std::move(bench);
    m_sinceStart = sinceStart;
}

void WindowSession::benchMark(const char* what)
{
    if (m_bench.exitAt == QLatin1String(what)) {
        std::printf("%s %lld ms\n", what, static_cast<long long>(m_sinceStart ? m_sinceStart->elapsed() : 0));
        m_endNow(0);
    }
}

void WindowSession::start(bool fadeAtOnce)
{
    auto* splash = new kv::SplashWindow(m_ctx.programFolder);
    m_login = new kv::LoginWindow(m_ctx);
    QObject::connect(splash, &kv::SplashWindow::finished, m_login, [this, splash] {
        splash->deleteLater();
        m_login->show();
        if (onLoginShown)
            QTimer::singleShot(0, m_login, [this] { onLoginShown(); });
        if (!m_bench.exitAt.isEmpty()) {
            QTimer::singleShot(0, m_login, [this] {
                benchMark("login");
                // Focus clears the fields' hints, and only an active window gets focus events.
                QApplication::setActiveWindow(m_login);
                m_login->userField()->setFocus();
                m_login->userField()->setText(m_bench.user);
                m_login->passwordField()->setFocus();
                m_login->passwordField()->setText(m_bench.password);
                if (m_sinceStart)
                    m_sinceStart->restart();
                m_login->checkLogin();
            });
        }
    });
    QObject::connect(m_login, &kv::LoginWindow::loggedIn, m_login, [this] { showMain(); });
    splash->show();
    if (fadeAtOnce)
        splash->startFade();
}

void WindowSession::showMain()
{
    m_login->deleteLater();
    m_login = nullptr;
    m_main = new kv::MainWindow(m_ctx);
    m_main->setLeaveAction([this] { kv::board::leaveThroughExit(*m_main, m_ctx); });
    m_prompt.setParent(m_main);
    // Without a window manager "maximised" means nothing: take the whole screen first.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_main->setGeometry(screen->availableGeometry());
    m_main->showMaximized();
    if (m_main->load()) {
        // The header bar has loaded the settings: the outbox sender starts with them, before
        // the board stores the day's reminders.
        startOutbox();
        m_main->showHome();
    }
    QTimer::singleShot(0, m_main, [this] { benchMark("main"); });
    // "board": the board's whole load, the first screen an operator can use.
    if (auto* board = qobject_cast<kv::board::FrmItems*>(m_main->currentScreen()))
        QObject::connect(board, &kv::board::FrmItems::loadFinished, m_main, [this] { benchMark("board"); });
}

void WindowSession::startOutbox()
{
    m_outbox = std::make_unique<kv::OutboxSender>(m_ctx);
    kv::reports::registerOutboxParts(m_ctx, *m_outbox);
    m_ctx.outbox = m_outbox.get();
    if (kv::HeaderBar* header = m_main->header()) {
        const auto showCounts = [this, header] {
            try {
                const kv::outbox::Counts c = kv::outbox::counts(*m_ctx.db);
                header->showOutboxCounts(c.pending, c.failed);
            } catch (const kv::DbError&) {
            }
        };
        QObject::connect(m_outbox.get(), &kv::OutboxSender::changed, header, showCounts);
        showCounts();
    }
    m_outbox->start();
}

QString benchPassword()
{
    const QString env = qEnvironmentVariable("KV_BENCH_PASSWORD");
    if (!env.isEmpty())
        return env;
    std::string line;
    std::getline(std::cin, line);
    return QString::fromStdString(line).trimmed();
}

} // namespace kvapp
