#pragma once
// frmBackup, the system screen: the on-demand backup and the way to restore, business and
// room setup and the login changes. Opening it makes the update check.

#include "UpdateCheck.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace kv {
class AppContext;
enum class Screen;
} // namespace kv

namespace kv::backup {

inline constexpr const char* kBackupSaved = "The backup was saved as";
inline constexpr const char* kNoSuchFolder =
    "There is no such folder to save the backup in. Type a full folder path or choose one with Save In...";

// Asks for a folder, starting at `start`; empty when the operator cancels.
using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;
QString chooseFolderWithDialog(QWidget* parent, const QString& start);

class FrmBackup : public QWidget {
    Q_OBJECT
public:
    explicit FrmBackup(AppContext& ctx, QWidget* parent = nullptr);
    ~FrmBackup() override;

    void setFolderChooser(FolderChooser chooser) { m_chooser = std::move(chooser); }
    QString saveFolder() const;
    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* button(const QString& objectName) const;

    void chooseSaveFolder();
    // Starts the on-demand backup; backupFinished tells when it is done.
    void backupDatabase();
    // Closes this screen and opens `screen`; the restore falls back to the board.
    void openScreen(Screen screen);
    void goHome();

signals:
    void backupFinished(bool ok);

private:
    void setBusy(bool busy);

    AppContext& m_ctx;
    FolderChooser m_chooser = chooseFolderWithDialog;
    QProgressBar* m_bar;
    QLineEdit* m_folder;
    QList<QPushButton*> m_buttons;
    bool m_busy = false;
};

// The factory the program registers: builds the screen, then makes the update check.
QWidget* createBackupScreen(AppContext& ctx);

} // namespace kv::backup
