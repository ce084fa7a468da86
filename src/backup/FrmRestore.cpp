/*
 * Leads the operator through a database restore in two steps, held in two group boxes that take
 * turns being visible. reload fills the list of backup files, next carries the current row's path
 * into the second step, and start decodes that file into a locked temporary on a background
 * thread. decoded then asks before the database is replaced. Every path through start and decoded
 * ends in terminate, so the screen is not used again afterwards; before that point the operator
 * can go back, delete files or cancel.
 */
#include "FrmRestore.h"

#include "BackupActions.h"
#include "CoderPrompt.h"

#include "core/AppContext.h"
#include "core/Background.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv::backup {

namespace {
const QString kNothingToRestore = QStringLiteral("There is no Backup File to restore.");
const QString kNothingToDelete = QStringLiteral("There is no Backup File to delete.");
const QString kClickStart = QStringLiteral("Click 'Start' button to continue restoring file.");
const QString kInvalidName = QStringLiteral("Please enter valid backup file name");
const QString kDeleteQuestion =
    QStringLiteral("Deleting file cannot be undo. Do you want continue deleting Backup File/s");
const QString kCopying = QStringLiteral("Copying File, please wait...");
const QString kOverwriteQuestion =
    QStringLiteral("Do you want to overwrite the current Database file wth this newly restored file?");
const QString kRestored =
    QStringLiteral("The backup file was successfully restored and it is now ready to use.");
const QString kDataRestored = QStringLiteral("Data Restored");
const QString kNotRestored = QStringLiteral("The backup file could not be put in place of the "
                                            "database. The current database has been kept.");

// The object name is what findChild and style sheets can address; the minimum width keeps the
// buttons of a row alike.
QPushButton* makeButton(const QString& caption, const QString& name)
{
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setMinimumWidth(96);
    return b;
}
} // namespace

// Only builds and connects the widgets. The list stays empty, with Delete and Next disabled, until
// reload has found at least one file, so whoever creates the screen must call reload.
FrmRestore::FrmRestore(AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx),
      m_step1(new QGroupBox(QStringLiteral("Step 1:    Select Database Backup File to Restore"))),
      m_step2(new QGroupBox(QStringLiteral("Step 2:    Extract Data"))), m_list(new QTreeWidget),
      m_delete(makeButton(QStringLiteral("&Delete"), QStringLiteral("cmdDelete"))),
      m_next(makeButton(QStringLiteral("&Next"), QStringLiteral("cmdNext1"))), m_caption(new QLabel),
      m_path(new QLineEdit), m_getFile(makeButton(QStringLiteral("..."), QStringLiteral("cmdGetBF"))),
      m_progress(new QProgressBar), m_message(new QLabel(kClickStart)),
      m_start(makeButton(QStringLiteral("&Start"), QStringLiteral("cmdStart"))),
      m_cancel(makeButton(QStringLiteral("&Cancel"), QStringLiteral("cmdCancel")))
{
    setObjectName(QStringLiteral("frmRestore"));
    setWindowTitle(QStringLiteral("Database Restore"));
    m_step1->setObjectName(QStringLiteral("fraStep1"));
    m_step2->setObjectName(QStringLiteral("fraStep2"));

    m_list->setObjectName(QStringLiteral("listBF"));
    m_list->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date Modified")});
    m_list->setRootIsDecorated(false);
    // Several rows can be selected for Delete, while Next works on the one current row.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_list->setMinimumSize(480, 220);
    m_delete->setEnabled(false);
    m_next->setEnabled(false);
    auto* l1 = new QVBoxLayout(m_step1);
    l1->addWidget(m_list);
    auto* b1 = new QHBoxLayout;
    b1->addStretch();
    b1->addWidget(m_delete);
    b1->addWidget(m_next);
    l1->addLayout(b1);

    auto* chosen = new QGroupBox;
    chosen->setObjectName(QStringLiteral("fraBF"));
    m_caption->setObjectName(QStringLiteral("lblBF"));
    m_path->setObjectName(QStringLiteral("txtBF"));
    m_path->setReadOnly(true);
    auto* lc = new QVBoxLayout(chosen);
    lc->addWidget(m_caption);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_getFile);
    // Replaces the minimum of 96 set by makeButton, leaving more of the row to the path.
    m_getFile->setMinimumWidth(32);
    lc->addLayout(pathRow);
    m_progress->setObjectName(QStringLiteral("progCopy"));
    m_progress->setRange(0, 100);
    m_progress->setVisible(false);
    m_message->setObjectName(QStringLiteral("lblStart"));
    auto* l2 = new QVBoxLayout(m_step2);
    l2->addWidget(chosen);
    l2->addWidget(m_progress);
    l2->addWidget(m_message);
    auto* b2 = new QHBoxLayout;
    b2->addStretch();
    b2->addWidget(m_start);
    l2->addLayout(b2);
    l2->addStretch();
    // Both steps share one fixed-size window, so the second stays hidden until next swaps them.
    m_step2->setVisible(false);

    auto* heading = new QLabel(windowTitle());
    heading->setObjectName(QStringLiteral("lblHeading"));
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_cancel);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(heading, 0, Qt::AlignHCenter);
    lay->addWidget(m_step1);
    lay->addWidget(m_step2);
    lay->addLayout(bottom);
    setFixedSize(560, 400);

    connect(m_next, &QPushButton::clicked, this, &FrmRestore::next);
    connect(m_delete, &QPushButton::clicked, this, &FrmRestore::deleteSelected);
    connect(m_getFile, &QPushButton::clicked, this, &FrmRestore::backToList);
    connect(m_start, &QPushButton::clicked, this, &FrmRestore::start);
    connect(m_cancel, &QPushButton::clicked, this, &FrmRestore::cancel);
    if (ctx.navigator)
        ctx.navigator->setOperation(windowTitle());
}

// The field is read-only and filled by next, so this is empty until a backup has been picked. It
// undoes the native separators used for display.
QString FrmRestore::chosenPath() const { return QDir::fromNativeSeparators(m_path->text()); }

// Every caller returns right after this, so none of them relies on the screen still being there
// once the board is shown.
void FrmRestore::closeScreen()
{
    // Closing this screen leaves the board, as Cancel does.
    if (m_ctx.navigator)
        m_ctx.navigator->showHome();
}

// Rebuilds the list from the folder and returns false when it holds no backup. `closeWhenEmpty` is
// false while the screen is still being created: the factory then deletes it itself, and going to
// the board as well would be a second way of closing it.
bool FrmRestore::reload(bool closeWhenEmpty)
{
    m_list->clear();
    const auto files = listBackupFiles(backupFolder(m_ctx));
    if (files.empty()) {
        m_ctx.prompt->warning(kNothingToRestore);
        if (closeWhenEmpty)
            closeScreen();
        return false;
    }
    for (const BackupFileEntry& f : files) {
        // Column 0 must stay the bare file name, because next builds the path from it and
        // deleteSelected passes it on as the file to delete.
        auto* item = new QTreeWidgetItem(m_list, {f.name, f.sizeText(), f.dateText()});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Making the first row current also selects it, so both Next and Delete have a target straight
    // after loading.
    m_list->setCurrentItem(m_list->topLevelItem(0));
    m_next->setEnabled(true);
    m_delete->setEnabled(true);
    return true;
}

void FrmRestore::next()
{
    if (m_list->topLevelItemCount() == 0) {
        m_ctx.prompt->warning(kNothingToRestore);
        closeScreen();
        return;
    }
    // The current row counts here, not the selection: with three rows selected, only the current
    // one is taken over. The first row stands in when none is current.
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        item = m_list->topLevelItem(0);
    m_path->setText(QDir::toNativeSeparators(QDir(backupFolder(m_ctx)).filePath(item->text(0))));
    // The three-argument arg() fills all the places in one pass, so a file name that itself
    // contains "%2" is not expanded again.
    m_caption->setText(QStringLiteral("Backup File to restore: %1\nSize: %2\nLast Modified: %3")
                           .arg(item->text(0), item->text(1), item->text(2)));
    m_step1->setVisible(false);
    m_step2->setVisible(true);
}

// The path and caption keep their old text; the next press of Next overwrites them.
void FrmRestore::backToList()
{
    m_step2->setVisible(false);
    m_step1->setVisible(true);
}

void FrmRestore::deleteSelected()
{
    if (m_list->topLevelItemCount() == 0) {
        m_ctx.prompt->warning(kNothingToDelete);
        closeScreen();
        return;
    }
    // Cancel is the preset answer, because deleted files cannot be brought back. Anything but Ok
    // leaves the files alone.
    const PromptAnswer a = m_ctx.prompt->ask({PromptIcon::Question, Prompt::defaultTitle(), kDeleteQuestion,
                                              PromptButtons::OkCancel, PromptAnswer::Cancel});
    if (a != PromptAnswer::Ok)
        return;
    // The names are copied out before reload clears the list, which destroys the items.
    QStringList names;
    for (QTreeWidgetItem* item : m_list->selectedItems())
        names << item->text(0);
    deleteBackupFiles(backupFolder(m_ctx), names);
    // Reading the folder again makes the list show what is really left, even if some file could
    // not be deleted.
    reload();
}

void FrmRestore::cancel() { closeScreen(); }

void FrmRestore::start()
{
    // Unlike in next, an empty list here ends the program instead of going back to the board.
    if (m_list->topLevelItemCount() == 0) {
        m_ctx.prompt->warning(kNothingToRestore);
        m_ctx.terminate(0);
        return;
    }
    const QString source = chosenPath();
    // The file is looked at again because it may have been moved or deleted since the list was
    // filled.
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        m_ctx.prompt->warning(kInvalidName);
        m_ctx.terminate(0);
        return;
    }
    // Neither button is enabled again, since every way on from here ends the program. Disabling
    // Start keeps a second decode from being started, and disabling Cancel keeps the operator from
    // leaving by it during the decode.
    m_cancel->setEnabled(false);
    m_start->setEnabled(false);
    m_message->setVisible(false);
    m_progress->setValue(0);
    m_progress->setVisible(true);

    // The decoded copy lies beside the database (the move into place is one rename on one
    // disk), named and locked like every temporary, so a crash leaves nothing that is listed
    // or kept.
    auto copy = std::make_shared<LockedTemporary>(toPath(databaseFile(m_ctx)));
    // Without a temporary there is nothing to decode into. The error is handed to decoded as if
    // the coder had failed, so reporting, clean-up and ending the program stay in one place.
    if (!copy->ok()) {
        CoderStatus st;
        st.error = CoderError::FileError;
        st.message = messages::kUnableToGetBackup;
        decoded(st, copy);
        return;
    }
    QPointer<QProgressBar> bar(m_progress);
    // Both callbacks hold the shared pointer, so the temporary lives through the decode and until
    // decoded has dealt with it. The source path is converted here, before the work starts, so the
    // worker does not read the text field.
    runInBackground(
        this,
        [copy, from = toPath(source), bar] {
            // Widgets may be touched only on the window thread, so each progress value is posted
            // there instead of being set directly.
            return decodeInto(from, *copy, [bar](int p) { postToUi(bar, [bar, p] { bar->setValue(p); }); });
        },
        [this, copy](const CoderStatus& st) { decoded(st, copy); });
}

// Last stage, reached from the background decode or directly from start when the temporary could
// not be made. It closes the temporary and removes whatever is left of it on both the failed and
// the successful path.
void FrmRestore::decoded(const CoderStatus& st, const std::shared_ptr<LockedTemporary>& copy)
{
    if (!st) {
        // Nothing was replaced; the database is as it was.
        showCoderFailure(*m_ctx.prompt, st);
        copy->close();
        std::error_code ignored;
        std::filesystem::remove(copy->path(), ignored);
        // The temporary is removed before this call, because nothing after terminate can be
        // counted on to do it.
        m_ctx.terminate(0);
        return;
    }
    m_progress->setVisible(false);
    m_message->setText(kCopying);
    m_message->setVisible(true);

    // Ok is preset here, unlike in the delete question. Up to this answer the decoded data exists
    // only in the temporary and the database is untouched.
    const PromptAnswer a = m_ctx.prompt->ask({PromptIcon::Question, Prompt::defaultTitle(),
                                              kOverwriteQuestion, PromptButtons::OkCancel, PromptAnswer::Ok});
    // The database's own locks would go with any descriptor of its file that closes later.
    copy->close();
    if (a == PromptAnswer::Ok) {
        // Replaced is the one outcome reported as success; any other shows the failure text with
        // the detail from the replacement on the line below.
        const ReplaceResult r = replaceDatabase(m_ctx, QString::fromStdString(copy->path()), m_hook);
        if (r.outcome == ReplaceOutcome::Replaced) {
            m_ctx.prompt->info(kRestored);
            m_ctx.prompt->info(kDataRestored);
            hide(); // the program ends next; the board would only flash up
        } else {
            m_ctx.prompt->critical(kNotRestored + QLatin1Char('\n') + r.detail);
        }
    } else {
        m_message->setText(kClickStart);
        m_progress->setVisible(false);
    }
    // terminate does not come back to run destructors: a decoded copy not moved into place
    // goes now.
    std::error_code ignored;
    // After a replacement the path no longer exists, which remove does not treat as an error. The
    // error_code overload keeps a failed removal from throwing before terminate is reached.
    std::filesystem::remove(copy->path(), ignored);
    m_ctx.terminate(0);
}

// Returns null, after reload has shown its warning, when there is no backup to restore. The screen
// has no parent and has not been handed out yet, so it is deleted here; otherwise the caller takes
// ownership.
QWidget* createRestoreScreen(AppContext& ctx)
{
    auto* screen = new FrmRestore(ctx);
    if (!screen->reload(false)) {
        delete screen;
        return nullptr;
    }
    return screen;
}

} // namespace kv::backup
