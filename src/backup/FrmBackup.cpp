/*
 * Builds the system screen from a table of buttons and runs the on-demand backup from it. Each
 * table row becomes a button that opens another screen through the navigator, starts the backup or
 * goes home. A backup reads the folder from the text field, checks it, marks the screen busy and
 * hands the work to backupInto, whose callbacks move the bar and finally clear the busy state and
 * emit backupFinished. The busy flag, the enabled state of the buttons and the application's
 * override cursor change together in setBusy.
 */
#include "FrmBackup.h"

#include "BackupActions.h"

#include "core/AppContext.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::backup {

namespace {

// `name` becomes the object name, which button() searches for. In rows without a screen it also
// picks the action: "Command1" starts the backup and any other name goes home, so a new action row
// needs its own branch in the constructor.
struct ButtonSpec {
    const char* name;
    const char* caption;
    std::optional<Screen> screen; // none: an action of this screen
};

// In the order they stand on the screen.
const ButtonSpec kButtons[] = {
    {"Command1", "&Backup Database", std::nullopt},
    {"Command3", "&Restore Database", Screen::Restore},
    {"CmdYEarClose", "Basi&c Info", Screen::BusinessSetup},
    {"AButton1", "R&oom Details", Screen::RoomSetup},
    {"Command5", "Change &User Name", Screen::UserName},
    {"Command6", "Change &Password", Screen::Password},
    {"CmdOutbox", "Out&box (messages)", Screen::Outbox},
    {"CmdImportRegister", "&Import register", Screen::ImportRegister},
    {"CmdExit", " &Home", std::nullopt},
};

} // namespace

QString chooseFolderWithDialog(QWidget* parent, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, QStringLiteral("Save In..."), start);
}

// The child widgets are made without a parent; the layouts adopt them once they are installed on
// this widget or on the group box.
FrmBackup::FrmBackup(AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_bar(new QProgressBar), m_folder(new QLineEdit)
{
    setObjectName(QStringLiteral("frmBackup"));
    setWindowTitle(QStringLiteral("Backup Database"));

    auto* heading = new QLabel(windowTitle());
    heading->setObjectName(QStringLiteral("lblHeading"));
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);

    auto* saveIn = new QGroupBox(QStringLiteral("Save In..."));
    saveIn->setObjectName(QStringLiteral("fraSaveIn"));
    m_folder->setObjectName(QStringLiteral("Drive1"));
    // The folder can be typed (or pasted) as well as chosen; it is checked when the backup starts.
    m_folder->setToolTip(
        QStringLiteral("The folder the backup is written into: type it, or choose it with Save In..."));
    m_folder->setText(QDir::toNativeSeparators(ctx.programFolder));
    m_folder->setMinimumWidth(320);
    auto* browse = new QPushButton(QStringLiteral("Save &In..."));
    browse->setObjectName(QStringLiteral("cmdSaveIn"));
    auto* saveLay = new QHBoxLayout(saveIn);
    saveLay->addWidget(m_folder, 1);
    saveLay->addWidget(browse);
    // The browse button joins the list too, so setBusy locks the folder choice along with the
    // rest.
    m_buttons << browse;
    connect(browse, &QPushButton::clicked, this, &FrmBackup::chooseSaveFolder);

    auto* grid = new QGridLayout;
    int i = 0;
    for (const ButtonSpec& def : kButtons) {
        auto* b = new QPushButton(QString::fromLatin1(def.caption));
        b->setObjectName(QString::fromLatin1(def.name));
        b->setMinimumSize(170, 36);
        // Two columns, filled row by row: the second entry (i = 1) lands in row 0, column 1, and
        // the ninth (i = 8) in row 4, column 0.
        grid->addWidget(b, i / 2, i % 2);
        ++i;
        m_buttons << b;
        if (def.screen) {
            const Screen screen = *def.screen;
            // A screen this build does not have keeps its button, disabled.
            b->setEnabled(ctx.navigator && ctx.navigator->canOpen(screen));
            connect(b, &QPushButton::clicked, this, [this, screen] { openScreen(screen); });
        } else if (b->objectName() == QLatin1String("Command1")) {
            connect(b, &QPushButton::clicked, this, &FrmBackup::backupDatabase);
        } else {
            connect(b, &QPushButton::clicked, this, &FrmBackup::goHome);
        }
    }

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_bar);
    lay->addWidget(heading, 0, Qt::AlignHCenter);
    lay->addWidget(saveIn);
    lay->addLayout(grid);
    // Has to follow the layout calls, because the size hint comes from the finished layout. The
    // width is at least 460; the zero leaves the height to the hint.
    setFixedSize(sizeHint().expandedTo(QSize(460, 0)));

    if (ctx.navigator)
        ctx.navigator->setOperation(QStringLiteral("Basic Setup and Backup & Restore DataBase. "));
}

// The override cursor belongs to the whole application, so a screen destroyed during a backup must
// take its own off or the busy cursor would stay.
FrmBackup::~FrmBackup()
{
    if (m_busy)
        QApplication::restoreOverrideCursor();
}

// Null when no button below this screen has that object name.
QPushButton* FrmBackup::button(const QString& objectName) const
{
    return findChild<QPushButton*>(objectName);
}

QString FrmBackup::saveFolder() const { return QDir::fromNativeSeparators(m_folder->text().trimmed()); }

void FrmBackup::chooseSaveFolder()
{
    // An empty answer leaves the typed folder as it was.
    const QString chosen = m_chooser(this, saveFolder());
    if (!chosen.isEmpty())
        m_folder->setText(QDir::toNativeSeparators(chosen));
}

// Only a real change of state gets past the first test. A second call with true would otherwise
// record the already disabled buttons as "kvWasEnabled" = false, leaving them disabled for good,
// and would push a second override cursor that one restore does not remove.
void FrmBackup::setBusy(bool busy)
{
    // While coding nothing else may start; screen buttons get back their own state after.
    if (busy == m_busy)
        return;
    m_busy = busy;
    for (QPushButton* b : m_buttons) {
        if (busy) {
            b->setProperty("kvWasEnabled", b->isEnabled());
            b->setEnabled(false);
        } else {
            b->setEnabled(b->property("kvWasEnabled").toBool());
        }
    }
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void FrmBackup::backupDatabase()
{
    const QString folder = saveFolder();
    const QFileInfo where(folder);
    // A relative path is refused even if it exists, since it would depend on the current directory
    // of the process. The refusal also emits backupFinished(false), so a listener gets an answer
    // for this early exit as well.
    if (folder.isEmpty() || !where.isAbsolute() || !where.isDir()) {
        m_ctx.prompt->warning(QString::fromLatin1(kNoSuchFolder) + QStringLiteral("\n")
                              + QDir::toNativeSeparators(folder));
        m_folder->setFocus();
        m_folder->selectAll();
        emit backupFinished(false);
        return;
    }
    setBusy(true);
    m_bar->setValue(0);
    // The progress callback may outlive the bar; the QPointer turns null when the bar is
    // destroyed.
    QPointer<QProgressBar> bar(m_bar);
    // The coder runs off the window thread; this screen's buttons stay disabled until it is done.
    backupInto(
        m_ctx, folder, this,
        [bar](int p) {
            if (bar)
                bar->setValue(p);
        },
        [this](const CoderStatus& st, const QString& file) {
            // The bar and buttons are reset before the message, so the operator does not read it
            // under a busy cursor. A failed status shows no message here and is only passed on
            // through the signal.
            m_bar->setValue(0);
            setBusy(false);
            if (st.ok())
                m_ctx.prompt->info(QString::fromLatin1(kBackupSaved) + QStringLiteral("\n")
                                   + QDir::toNativeSeparators(file));
            emit backupFinished(st.ok());
        });
}

void FrmBackup::openScreen(Screen screen)
{
    if (!m_ctx.navigator)
        return;
    // open() closes this screen first; a restore screen that closed itself while loading
    // (nothing to restore) leaves the board in its place.
    if (!m_ctx.navigator->open(screen) && screen == Screen::Restore)
        m_ctx.navigator->showHome();
}

void FrmBackup::goHome()
{
    if (m_ctx.navigator)
        m_ctx.navigator->showHome();
}

// The screen is created without a parent, so the caller takes ownership of it.
QWidget* createBackupScreen(AppContext& ctx)
{
    // When the utility starts the program ends here, before any window of this screen exists.
    runUpdateCheck(ctx);
    return new FrmBackup(ctx);
}

} // namespace kv::backup
