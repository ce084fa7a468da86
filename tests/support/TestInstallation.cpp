/*
 * Builds a complete installation in a temporary folder and drives its widgets as an operator
 * would. The constructor provisions, connects the clock, prompt and terminate hook to the context,
 * then loads the settings and, if asked, opens the database; a step that fails throws. Prompts
 * raised by the program end up in RecordingPrompt, which answers at once, so no box blocks a test.
 */
#include "TestInstallation.h"

#include "core/Background.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QThreadPool>

namespace kvtest {

kv::PromptAnswer RecordingPrompt::ask(const kv::PromptRequest& request)
{
    // Recorded before the callback runs, so onShow can already find this request through last().
    shown.push_back(request);
    if (onShow)
        onShow(request);
    if (!m_answers.empty()) {
        const kv::PromptAnswer a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    return request.defaultAnswer;
}

QStringList RecordingPrompt::texts() const
{
    QStringList t;
    for (const auto& r : shown)
        t << r.text;
    return t;
}

// Throws when nothing was shown. The reference holds only until the next prompt is recorded or
// clear() is called.
const kv::PromptRequest& RecordingPrompt::last() const
{
    if (shown.empty())
        throw std::runtime_error("no prompt was shown");
    return shown.back();
}

TestInstallation::TestInstallation(const QDate& today, bool openDb) : clock(QDateTime(today, QTime(10, 0, 0)))
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QString home = m_dir.filePath(QStringLiteral("pg"));
    m_secrets = m_dir.filePath(QStringLiteral("private/installation.secrets"));
    const kv::ProvisionResult r = kv::provisionInstallation(home, m_secrets);
    if (!r.created)
        throw std::runtime_error(r.message.toStdString());
    ctx.clock = &clock;
    ctx.prompt = &prompt;
    // The status is stored before the throw, so a test can still read it if the exception is
    // caught on the way.
    ctx.terminate = [this](int status) {
        terminatedWith = status;
        throw Terminated(status);
    };
    QString error;
    if (!kv::loadInstallation(ctx, home, m_secrets, &error))
        throw std::runtime_error(error.toStdString());
    if (openDb && !kv::openDatabase(ctx, &error))
        throw std::runtime_error(error.toStdString());
}

TestInstallation::~TestInstallation()
{
    // A document still being written goes into this installation's folder, with the fonts of
    // the application the test ends with: both stay until it is done.
    kv::documentPool()->waitForDone();
    // Members are destroyed in reverse order, so m_dir would remove the folder before ctx let go
    // of the database.
    ctx.db.reset();
}

QString TestInstallation::file(const QString& relative) const
{
    return QDir(ctx.programFolder).filePath(relative);
}

void TestInstallation::reloadSettings()
{
    // Needs an open database: an installation made with openDb false has none to read from.
    ctx.settings = kv::SettingsSnapshot::load(*ctx.db, ctx.secrets.passwordKey);
}

// Offscreen windows are not activated by the platform; focus events need an active window.
static void focus(QWidget* w)
{
    if (QApplication::activeWindow() != w->window())
        QApplication::setActiveWindow(w->window());
    w->setFocus();
    // Delivers pending focus events before the first key is sent.
    QApplication::processEvents();
}

void typeInto(QWidget* field, const QString& text)
{
    focus(field);
    QTest::keyClicks(field, text);
}

void pressKey(QWidget* w, Qt::Key key)
{
    focus(w);
    QTest::keyClick(w, key);
    kv::finishDocumentWork();
}

void click(QWidget* w)
{
    // A button's click() does not depend on mouse position, and does nothing when the button is
    // disabled.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->click();
    else
        QTest::mouseClick(w, Qt::LeftButton);
    kv::finishDocumentWork();
}

} // namespace kvtest
