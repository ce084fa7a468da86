#pragma once
// The windowed run: splash, login, then the main window with the outbox sender and the e-mail
// sender windows. The program ends only through the context's terminate (the login's quit
// question, the main window's close), never because a message box was the last window.

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

namespace kv {
class AppContext;
class LoginWindow;
class MailWindows;
class MainWindow;
class MessageBoxPrompt;
class OutboxSender;
} // namespace kv

namespace kvapp {

// What the start-up benchmark asks: stop when WHAT is shown, log in on its own.
struct BenchRun {
    QString exitAt; // "login", "main" or empty
    QString user;
    QString password; // never from the command line
};

class WindowSession {
public:
    // `endNow` ends the process. Messages not yet sent stay in the outbox for the next start.
    WindowSession(kv::AppContext& ctx, kv::MessageBoxPrompt& prompt, std::function<void(int status)> endNow);
    ~WindowSession();
    WindowSession(const WindowSession&) = delete;
    WindowSession& operator=(const WindowSession&) = delete;

    // Shows the splash; `fadeAtOnce` skips its display time.
    void start(bool fadeAtOnce = false);
    void setBench(BenchRun bench, QElapsedTimer* sinceStart);
    // Runs once the login window is shown (tests, the benchmark).
    std::function<void()> onLoginShown;

    kv::LoginWindow* loginWindow() const { return m_login; }
    kv::MainWindow* mainWindow() const { return m_main; }

private:
    void showMain();
    void startOutbox();
    void benchMark(const char* what);

    kv::AppContext& m_ctx;
    kv::MessageBoxPrompt& m_prompt;
    std::function<void(int)> m_endNow;
    std::unique_ptr<kv::MailWindows> m_mail;
    std::unique_ptr<kv::OutboxSender> m_outbox;
    kv::LoginWindow* m_login = nullptr;
    kv::MainWindow* m_main = nullptr;
    BenchRun m_bench;
    QElapsedTimer* m_sinceStart = nullptr;
};

// Reads the benchmark's password: KV_BENCH_PASSWORD, else one line of standard input.
QString benchPassword();

} // namespace kvapp
