#pragma once
// frmRestore: pick a backup from the Backup folder (or delete some), decode it and put it in
// place of the database. The program ends after the restore step, whatever its outcome.

#include "RestoreActions.h"

#include <QWidget>

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace kv {
class AppContext;
} // namespace kv

namespace kv::backup {

class FrmRestore : public QWidget {
    Q_OBJECT
public:
    explicit FrmRestore(AppContext& ctx, QWidget* parent = nullptr);

    // Fills the list; with nothing to list warns, closes the screen (when told) and gives false.
    bool reload(bool closeWhenEmpty = true);
    void next();
    void deleteSelected();
    void backToList();
    // "&Start": decodes the chosen backup off the window thread, then asks and replaces; the
    // program ends at the close of the step.
    void start();
    void cancel();

    // Breaks steps of the replace (tests).
    void setReplaceHook(ReplaceHook hook) { m_hook = std::move(hook); }

    QTreeWidget* list() const { return m_list; }
    QGroupBox* step1() const { return m_step1; }
    QGroupBox* step2() const { return m_step2; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* chosenCaption() const { return m_caption; }
    QLabel* startMessage() const { return m_message; }
    QString chosenPath() const;

private:
    void closeScreen();
    void decoded(const CoderStatus& status, const std::shared_ptr<LockedTemporary>& copy);

    AppContext& m_ctx;
    ReplaceHook m_hook;
    QGroupBox* m_step1;
    QGroupBox* m_step2;
    QTreeWidget* m_list;
    QPushButton* m_delete;
    QPushButton* m_next;
    QLabel* m_caption;
    QLineEdit* m_path;
    QPushButton* m_getFile;
    QProgressBar* m_progress;
    QLabel* m_message;
    QPushButton* m_start;
    QPushButton* m_cancel;
};

// The factory the program registers: null when there is nothing to restore (after the
// warning), so the caller shows the board instead.
QWidget* createRestoreScreen(AppContext& ctx);

} // namespace kv::backup
