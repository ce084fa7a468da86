#pragma once
// Test fixture pieces: a provisioned installation in a temporary folder with a fixed clock
// and a prompt that records every box and answers from a script.

#include "core/AppContext.h"

#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kvtest {

class RecordingPrompt final : public kv::Prompt {
public:
    kv::PromptAnswer ask(const kv::PromptRequest& request) override;
    // Answers for the next questions, in order; without one the box's default answer is taken.
    void answerNext(kv::PromptAnswer a) { m_answers.push_back(a); }
    // Runs when a box is shown (for example to check a screen's state at that moment).
    std::function<void(const kv::PromptRequest&)> onShow;

    std::vector<kv::PromptRequest> shown;
    QStringList texts() const;
    const kv::PromptRequest& last() const;
    void clear() { shown.clear(); }

private:
    std::deque<kv::PromptAnswer> m_answers;
};

// Thrown by the test terminate so code after "end the program" never runs.
struct Terminated : std::runtime_error {
    explicit Terminated(int s) : std::runtime_error("terminated"), status(s) {}
    int status;
};

class TestInstallation {
public:
    // Provisions a new installation and loads it; the database is opened unless told not to.
    explicit TestInstallation(const QDate& today = QDate(2026, 12, 15), bool openDb = true);
    ~TestInstallation();

    kv::AppContext ctx;
    kv::FixedClock clock;
    RecordingPrompt prompt;
    QString folder() const { return ctx.programFolder; }
    QString secretsPath() const { return m_secrets; }
    QString file(const QString& relative) const;
    kv::Db& db() { return *ctx.db; }
    QString initialPassword() const { return ctx.secrets.initialPassword; }
    // When a test terminate ran, the status it was given.
    std::optional<int> terminatedWith;
    // Reloads the settings snapshot after a test changed PGDetails.
    void reloadSettings();

private:
    QTemporaryDir m_dir;
    QString m_secrets;
};

// Typing and keys as the operator would use them. A key or a click then lets the document
// work it started come back (a save's file is written on the document thread), as the
// operator's next look would find it.
void typeInto(QWidget* field, const QString& text);
void pressKey(QWidget* w, Qt::Key key);
void click(QWidget* w);

template <typename T>
T* child(QObject* parent, const QString& name)
{
    T* c = parent->findChild<T*>(name);
    if (!c)
        throw std::runtime_error("no child named " + name.toStdString());
    return c;
}

} // namespace kvtest
