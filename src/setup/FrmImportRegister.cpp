/*
 * Screen that imports tenants from a register file: choosing a file reads its rows, guesses which
 * column holds what and shows the guess as one box per column. Preview reads the file again and
 * runs the import without storing; Import makes the same call with commit set, on the rows and
 * boxes last previewed. m_sheet and m_layout come from the last file read, while the boxes hold
 * the mapping in force, which layout() collects. Import is offered only after a preview without
 * problems, and reading a file or changing a box takes that back.
 */
#include "FrmImportRegister.h"

#include "RegisterCommand.h"

#include "core/AppContext.h"
#include "io/SheetReader.h"
#include "messaging/Delivery.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::setup {

namespace {

QString chooseRegisterWithDialog(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Import register"), QString(),
                                        QStringLiteral("Registers (*.csv *.xlsx *.txt);;All files (*)"));
}

QString firstValue(const SheetRows& sheet, int headerRow, int column)
{
    for (size_t r = size_t(headerRow) + 1; r < sheet.size(); ++r) {
        const QString v = sheet[r].value(column).trimmed();
        if (!v.isEmpty())
            return v;
    }
    return QString();
}

} // namespace

FrmImportRegister::FrmImportRegister(AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_chooser(chooseRegisterWithDialog), m_file(new QLineEdit),
      m_columns(new QTableWidget(0, 3)), m_preview(new QPlainTextEdit), m_bar(new QProgressBar),
      m_welcome(new QCheckBox(QStringLiteral("Send &welcome messages to the imported tenants"))),
      m_choose(new QPushButton(QStringLiteral("&Choose File..."))),
      m_previewButton(new QPushButton(QStringLiteral("&Preview"))),
      m_import(new QPushButton(QStringLiteral("&Import"))), m_home(new QPushButton(QStringLiteral(" &Home")))
{
    setObjectName(QStringLiteral("FrmImportRegister"));
    setWindowTitle(QStringLiteral("Import register"));
    auto* heading = new QLabel(windowTitle());
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));

    m_file->setObjectName(QStringLiteral("TxtFile"));
    m_file->setReadOnly(true);
    m_choose->setObjectName(QStringLiteral("CmdChoose"));
    m_columns->setObjectName(QStringLiteral("TblColumns"));
    m_columns->setHorizontalHeaderLabels(
        {QStringLiteral("Column"), QStringLiteral("First value"), QStringLiteral("Imported as")});
    m_columns->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_columns->verticalHeader()->setVisible(false);
    m_columns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setObjectName(QStringLiteral("TxtPreview"));
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_welcome->setObjectName(QStringLiteral("ChkWelcome"));
    m_previewButton->setObjectName(QStringLiteral("CmdPreview"));
    m_import->setObjectName(QStringLiteral("CmdImport"));
    m_home->setObjectName(QStringLiteral("CmdExit"));
    m_previewButton->setEnabled(false);
    m_import->setEnabled(false);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Register")));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_choose);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_welcome, 1);
    buttons->addWidget(m_previewButton);
    buttons->addWidget(m_import);
    buttons->addWidget(m_home);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(heading, 0, Qt::AlignHCenter);
    lay->addLayout(fileRow);
    lay->addWidget(new QLabel(QStringLiteral("Columns (assign the ones not placed):")));
    lay->addWidget(m_columns, 2);
    lay->addWidget(new QLabel(QStringLiteral("Preview:")));
    lay->addWidget(m_preview, 3);
    lay->addWidget(m_bar);
    lay->addLayout(buttons);
    resize(900, 640);

    connect(m_choose, &QPushButton::clicked, this, &FrmImportRegister::chooseFile);
    connect(m_previewButton, &QPushButton::clicked, this, &FrmImportRegister::preview);
    connect(m_import, &QPushButton::clicked, this, &FrmImportRegister::import);
    connect(m_home, &QPushButton::clicked, this, &FrmImportRegister::goHome);
    if (ctx.navigator)
        ctx.navigator->setOperation(QStringLiteral("Import register"));
}

void FrmImportRegister::chooseFile()
{
    // An empty path means the dialog was cancelled; the register already loaded stays.
    const QString path = m_chooser(this);
    if (!path.isEmpty())
        loadFile(path);
}

// Returns false, after a warning, if the file cannot be read or has no header row; Preview and
// Import then stay disabled. The mapping comes from three sources, each going over the one before:
// the guess, the layout recalled from an earlier import, and the boxes on the screen.
bool FrmImportRegister::loadFile(const QString& path)
{
    // The columns assigned on the screen stay while the file's header row is the same (the
    // operator mending a problem row in the file and reading it again).
    const RegisterLayout assigned = layout();
    // Taken, like the assigned layout above, before setRowCount(0) deletes the boxes.
    const bool hadColumns = m_columns->rowCount() > 0;
    const io::SheetResult read = io::readSheetFile(path);
    m_columns->setRowCount(0);
    m_preview->clear();
    m_import->setEnabled(false);
    m_previewButton->setEnabled(false);
    if (!read.ok) {
        m_ctx.prompt->warning(QStringLiteral("The register %1 could not be read:\n%2")
                                  .arg(QFileInfo(path).fileName(), read.error));
        return false;
    }
    m_file->setText(path);
    m_path = path;
    m_sheet = read.rows;
    m_layout = guessLayout(m_sheet);
    if (m_layout.headerRow < 0) {
        m_ctx.prompt->warning(m_layout.problem());
        return false;
    }
    recallLayout(register_cli::layoutsFile(m_ctx), m_layout);
    if (hadColumns && layoutKey(assigned.headers) == layoutKey(m_layout.headers))
        m_layout.fields = assigned.fields;

    m_columns->setRowCount(int(m_layout.headers.size()));
    for (int i = 0; i < m_layout.headers.size(); ++i) {
        m_columns->setItem(i, 0, new QTableWidgetItem(m_layout.headers.at(i)));
        m_columns->setItem(i, 1, new QTableWidgetItem(firstValue(m_sheet, m_layout.headerRow, i)));
        auto* box = new QComboBox;
        for (RegisterField f : registerFields())
            box->addItem(fieldCaption(f), fieldKey(f));
        // Set before the connect, so filling the box does not run layoutChanged.
        box->setCurrentIndex(box->findData(fieldKey(m_layout.fields.at(size_t(i)))));
        connect(box, &QComboBox::currentIndexChanged, this, &FrmImportRegister::layoutChanged);
        m_columns->setCellWidget(i, 2, box);
    }
    m_previewButton->setEnabled(true);
    return true;
}

// The boxes are read by key, not by position in the list, and m_layout itself is left as it was. A
// box without a known key counts as Ignore, and a table with no rows gives back m_layout
// unchanged.
RegisterLayout FrmImportRegister::layout() const
{
    RegisterLayout l = m_layout;
    for (int i = 0; i < m_columns->rowCount() && size_t(i) < l.fields.size(); ++i)
        if (auto* box = qobject_cast<QComboBox*>(m_columns->cellWidget(i, 2)))
            l.fields[size_t(i)] = fieldFromKey(box->currentData().toString()).value_or(RegisterField::Ignore);
    return l;
}

void FrmImportRegister::layoutChanged()
{
    // A preview of another mapping no longer says what the import would do.
    m_import->setEnabled(false);
    m_preview->clear();
}

// Switches all of these alike, so after setBusy(false) Import is on whatever the result was.
// Callers of runImport must set m_import afterwards.
void FrmImportRegister::setBusy(bool busy)
{
    for (QWidget* w :
         {static_cast<QWidget*>(m_choose), static_cast<QWidget*>(m_previewButton),
          static_cast<QWidget*>(m_import), static_cast<QWidget*>(m_home), static_cast<QWidget*>(m_columns)})
        w->setEnabled(!busy);
}

// Runs the import on m_sheet with the mapping in the boxes and shows its lines in the preview, for
// a committing run too, so problem rows can be read there after a refused import.
RegisterImportResult FrmImportRegister::runImport(bool commit)
{
    RegisterImportOptions options;
    options.today = m_ctx.today();
    options.commit = commit;
    options.welcome = m_welcome->isChecked();
    // A total of 0 shows a full bar and avoids a division by zero; 30 of 120 shows 25. Events are
    // handled at every 25th step so the bar can repaint, but without user input, so that no click
    // acts in the middle of the run.
    options.progress = [this](int done, int total) {
        m_bar->setValue(total > 0 ? done * 100 / total : 100);
        if (done % 25 == 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    setBusy(true);
    RegisterImportResult r = importRegister(*m_ctx.db, m_ctx.settings, m_sheet, layout(), options);
    setBusy(false);
    m_preview->setPlainText(r.previewLines().join(u'\n'));
    return r;
}

void FrmImportRegister::preview()
{
    // The file as it is now: a row mended since it was chosen shows mended.
    if (!m_path.isEmpty() && !loadFile(m_path))
        return;
    const RegisterImportResult r = runImport(false);
    // Set after runImport, which has just enabled the button through setBusy(false). A register
    // that yields no lines has no problems either, but leaves nothing to import.
    m_import->setEnabled(r.ok() && !r.lines.empty());
}

void FrmImportRegister::import()
{
    // The file is not read again: the rows stored are those the preview showed, even if the file
    // has changed since.
    RegisterImportResult r = runImport(true);
    m_import->setEnabled(false);
    // An error text means the run itself failed; without one, rows with problems kept it from
    // committing.
    if (!r.committed) {
        if (!r.error.isEmpty())
            m_ctx.prompt->critical(
                QStringLiteral("The register could not be imported, so nothing was stored.\n\n%1")
                    .arg(r.error));
        else
            m_ctx.prompt->warning(QStringLiteral("The register has rows with problems (see the preview), so "
                                                 "nothing was stored."));
        return;
    }
    // Only a mapping that led to a stored import is remembered for recallLayout.
    rememberLayout(register_cli::layoutsFile(m_ctx), layout());
    // Sending waits for the commit, so no message goes out for tenants that were not stored.
    if (!r.outbox.empty())
        sendStored(m_ctx);
    m_ctx.prompt->info(
        QStringLiteral("%1 tenants were imported (%2).").arg(r.lines.size()).arg(newRoomsText(r.newRooms)));
}

void FrmImportRegister::goHome()
{
    if (m_ctx.navigator)
        m_ctx.navigator->showHome();
    else
        close();
}

// No parent is given, so the caller has to place the screen or delete it.
QWidget* createImportRegisterScreen(AppContext& ctx) { return new FrmImportRegister(ctx); }

} // namespace kv::setup
