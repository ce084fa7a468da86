/*
 * Builds the search and report screen, reads its lists on a background thread and writes the shown
 * list out as a workbook. A text search or a chosen report goes through readList, which runs the
 * query on the screen's own connection, measures the texts there and hands both to showList on the
 * window's thread. m_reading and m_exporting keep the two jobs apart: while either is set, no
 * search, report or export starts. The model must have its columns before fitColumns is called,
 * because the widths are worked out per model column.
 */
#include "FrmReport.h"

#include "core/Dates.h"

#include "ReportListModel.h"

#include "core/AppContext.h"
#include "core/Background.h"
#include "core/ReadConnection.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::reports {

// What the screen's reads share: its own connection and the bed list, read under the
// connection's lock (reads run one at a time, on the background pool).
struct ReportSource {
    ReportSource(QString path, QByteArray key) : connection(std::move(path), std::move(key)) {}
    ReadConnection connection;
    std::vector<QString> beds;
    bool bedsRead = false;

    // Call this only inside connection.use, whose lock also guards beds and bedsRead. The flag is
    // set before the read, so a list that fails to load is not tried again: later callers get the
    // empty vector, and the error is not passed on.
    const std::vector<QString>& bedList(Db& db)
    {
        if (!bedsRead) {
            bedsRead = true;
            try {
                beds = loadBedList(db);
            } catch (const DbError&) {
            }
        }
        return beds;
    }
};

// What one background read brings back: the list and, for each column, the texts that decide its
// width. Both are filled on the worker, so the window's thread does not have to go through the
// rows.
struct FrmReport::Filled {
    ReportList list;
    std::vector<QStringList> longest;
};

namespace {

// A column never grows past this, whatever one cell holds; the cell's tool tip shows it whole.
constexpr int kWidestColumn = 900;
const QString kDateForm = QLatin1String(dates::kScreenFormat);

// The picker is made without a parent; the grid layout gives it one later. The fixed English
// locale keeps any day or month names in the text the same on every desktop.
QDateEdit* datePicker(const QString& name)
{
    auto* d = new QDateEdit;
    d->setObjectName(name);
    d->setDisplayFormat(kDateForm);
    d->setCalendarPopup(true);
    d->setLocale(QLocale(QLocale::English));
    return d;
}

// "Fast Search": a choice made in the open list (a click on a name, or Enter there) runs the
// report; a step of the arrow keys, a letter or the wheel on the closed box only moves the
// choice, so passing over "Due" does not run it.
class ReportChooser : public QComboBox {
public:
    std::function<void()> chosen;

    ReportChooser()
    {
        // The activated signal comes for the user's choices only, not for changes made by code,
        // and also when the same entry is picked again, so a report can be repeated from the open
        // list.
        connect(this, &QComboBox::activated, this, [this] {
            if (!m_stepping && chosen)
                chosen();
        });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // The base class emits activated from inside this call when a key moves the choice, so the
        // flag has to be up during the call. The rollback puts it back on every way out. Enter in
        // the open list goes to the popup instead of here, so it still runs the report.
        const QScopedValueRollback<bool> stepping(m_stepping, true);
        QComboBox::keyPressEvent(e);
    }
    void wheelEvent(QWheelEvent* e) override
    {
        const QScopedValueRollback<bool> stepping(m_stepping, true);
        QComboBox::wheelEvent(e);
    }

private:
    bool m_stepping = false;
};

} // namespace

FrmReport::FrmReport(AppContext& ctx, QWidget* parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("Search - Export Reports"));

    m_text = new QLineEdit;
    m_text->setObjectName(QStringLiteral("TxtPreName"));
    m_text->setMaxLength(100);
    m_searchIn = new QComboBox;
    m_searchIn->setObjectName(QStringLiteral("CmbSearchIn"));
    // The blank first entry stands for no choice: runSearch falls back to SearchField::None when a
    // name is not found, and runChosenReport clears the list for an empty name.
    m_searchIn->addItem(QString());
    m_searchIn->addItems(searchFieldNames());
    auto* chooser = new ReportChooser;
    chooser->chosen = [this] { runChosenReport(); };
    m_product = chooser;
    m_product->setObjectName(QStringLiteral("CmbProduct"));
    m_product->addItem(QString());
    m_product->addItems(reportNames());
    m_from = datePicker(QStringLiteral("DtpFrom"));
    m_to = datePicker(QStringLiteral("DtpTo"));
    m_live = new QRadioButton(QStringLiteral("&Live"));
    m_live->setObjectName(QStringLiteral("Option2"));
    m_closed = new QRadioButton(QStringLiteral("Close&d"));
    m_closed->setObjectName(QStringLiteral("Option1"));
    m_live->setChecked(true);

    m_model = new ReportListModel(this);
    // A table of even rows: it keeps nothing per row, so a list of a million lines is shown
    // as soon as it is read (a tree view lays every line out first).
    m_list = new QTableView;
    m_list->setObjectName(QStringLiteral("lvwData"));
    m_list->setModel(m_model);
    m_list->setShowGrid(false);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setToolTip(QStringLiteral("Double click to Export in Excel"));
    m_list->horizontalHeader()->setStretchLastSection(false);
    m_list->horizontalHeader()->setHighlightSections(false);
    m_list->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_list->setMinimumSize(1000, 380);
    connect(m_list, &QTableView::doubleClicked, this, [this] { exportList(); });
    // The columns go in first, because fitColumns walks the model's columns and expects one entry
    // of texts for each. At this point there are no rows, so the headers decide the widths.
    m_model->setColumns(tenantColumns());
    m_list->horizontalHeader()->setMinimumSectionSize(24);
    fitColumns(longestTexts(m_model->list()));

    m_home = new QPushButton(QStringLiteral(" &Home"));
    m_home->setObjectName(QStringLiteral("CmdExit"));
    m_refresh = new QPushButton(QStringLiteral("Re&fresh"));
    m_refresh->setObjectName(QStringLiteral("CmdCan"));
    connect(m_home, &QPushButton::clicked, this, &FrmReport::goHome);
    connect(m_refresh, &QPushButton::clicked, this, &FrmReport::refresh);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Search Text")), 0, 0);
    fields->addWidget(m_text, 1, 0);
    fields->addWidget(new QLabel(QStringLiteral("Search In")), 0, 1);
    fields->addWidget(m_searchIn, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Fast Search")), 0, 2);
    fields->addWidget(m_product, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("From")), 0, 3);
    fields->addWidget(m_from, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("To")), 0, 4);
    fields->addWidget(m_to, 1, 4);
    auto* options = new QHBoxLayout;
    options->addWidget(m_live);
    options->addWidget(m_closed);
    fields->addLayout(options, 1, 5);
    fields->setColumnStretch(0, 3);
    fields->setColumnStretch(1, 2);
    fields->setColumnStretch(2, 2);

    auto* hint = new QLabel(QStringLiteral("Double Click on List to get Report in Excel"));
    m_exportLine = new QLabel;
    m_exportLine->setObjectName(QStringLiteral("LblExport"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(hint);
    buttons->addWidget(m_exportLine, 1);
    buttons->addWidget(m_refresh);
    buttons->addWidget(m_home);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    setFixedSize(1100, 560);

    // Enter moves on or runs the search; Esc on the screen itself goes home.
    m_text->installEventFilter(this);
    m_searchIn->installEventFilter(this);
    m_product->installEventFilter(this);

    // The range opens as today and the seven days after it: on 29 May it shows 29 May to 5 June.
    const QDate today = m_ctx.today();
    m_from->setDate(today);
    m_to->setDate(today.addDays(7));
    if (m_ctx.db) {
        // The connection is opened and the bed list read off the window's thread.
        m_source = std::make_shared<ReportSource>(m_ctx.db->path(), m_ctx.secrets.databasePassword);
        // The worker holds its own share of m_source, so the connection outlives a screen closed
        // in the meantime. If the opening itself fails, bedsRead is still false and the next read
        // tries the bed list again.
        runInBackground(
            this,
            [source = m_source] {
                try {
                    source->connection.use([&](Db& db) { source->bedList(db); });
                } catch (const DbError&) {
                    // Told by the first search or report that needs the connection.
                }
            },
            [] {});
    }
    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(QString::fromLatin1(kReportsOperation));
}

FrmReport::~FrmReport() = default;

StatusFilter FrmReport::status() const { return StatusFilter{m_live->isChecked()}; }

// Callers check m_source, m_reading and m_exporting first; nothing is checked again here. The read
// function runs on the worker, so it must carry copies of its input and must not touch a widget.
// Errors of the database become a list with ok false, so showList is the one place that reports
// them.
void FrmReport::readList(std::function<ReportList(Db& db, const std::vector<QString>& beds)> read)
{
    m_reading = true;
    m_exportLine->setText(QStringLiteral("Reading the list..."));
    runInBackground(
        this,
        [source = m_source, read = std::move(read)] {
            Filled f;
            try {
                // The bed list is fetched under the same lock as the query. If either throws,
                // f.list is never assigned and keeps its empty columns, which is how showList
                // knows that nothing arrived.
                f.list = source->connection.use([&](Db& db) { return read(db, source->bedList(db)); });
            } catch (const DbError& e) {
                f.list.ok = false;
                f.list.error = QString::fromUtf8(e.what());
            }
            f.longest = longestTexts(f.list);
            return f;
        },
        [this](Filled f) {
            // Cleared before the signal goes out, so a slot on listFilled can start the next
            // search at once.
            m_reading = false;
            showList(std::move(f));
            emit listFilled();
        });
}

void FrmReport::showList(Filled f)
{
    // These three are copied out first because the list is moved into the model below and must not
    // be read after that.
    const bool ok = f.list.ok;
    const QString error = f.list.error;
    const QDate dueRangeEnd = f.list.dueRangeEnd;
    // A read that failed before its first row keeps the headers already shown.
    if (f.list.columns.empty()) {
        m_model->setColumns(m_model->list().columns);
        fitColumns(longestTexts(m_model->list()));
    } else {
        m_model->setList(std::move(f.list));
        fitColumns(f.longest);
    }
    // A report that worked out its own end date moves the "To" box to it; an invalid date leaves
    // the box as the user set it.
    if (dueRangeEnd.isValid())
        m_to->setDate(dueRangeEnd);
    // A read that stopped partway can still have filled the list, so the rows stay visible and
    // this line tells that they are not complete.
    m_exportLine->setText(!ok ? QStringLiteral("The list could not be read to the end: ") + error
                              : QStringLiteral("Rows: %1").arg(m_model->rowCount()));
}

// Takes one entry per model column, in the same order; at() throws if there are fewer. Call it
// after the model's columns were set, with texts taken from that same list. Only the texts handed
// in are measured, so the cost does not grow with the number of rows here.
void FrmReport::fitColumns(const std::vector<QStringList>& longest)
{
    // Each column as wide as its header or its widest cell, measured as the list draws them;
    // the list scrolls sideways when they are wider than it.
    QStyleOptionViewItem cell;
    cell.initFrom(m_list);
    cell.features = QStyleOptionViewItem::HasDisplay;
    cell.textElideMode = Qt::ElideNone;
    const int icon = m_list->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_list);
    QHeaderView* header = m_list->horizontalHeader();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        int width = header->sectionSizeHint(c);
        QStyleOptionViewItem o = cell;
        // The first column is measured with room for a small icon beside its text; without it the
        // text there would be cut short by the icon's width.
        if (c == 0) {
            o.features |= QStyleOptionViewItem::HasDecoration;
            o.decorationSize = QSize(icon, icon);
        }
        const QStringList& texts = longest.at(size_t(c));
        // Entry 0 is passed over, as the header's width has already been taken from
        // sectionSizeHint, which allows for the header's own style.
        for (qsizetype i = 1; i < texts.size(); ++i) {
            o.text = texts[i];
            width = std::max(
                width, m_list->style()->sizeFromContents(QStyle::CT_ItemViewItem, &o, {}, m_list).width());
        }
        // A widest cell of 100 pixels gives a column of 112; one of 950 would give 962 and is held
        // at 900.
        m_list->setColumnWidth(c, std::min(width + 12, kWidestColumn)); // a little air between columns
    }
}

// Reads the fields here, on the window's thread, and hands copies to the worker, so later typing
// does not change a search under way. The date boxes take no part in it. Without a database there
// is no m_source and the call does nothing.
void FrmReport::runSearch()
{
    if (!m_source || m_reading || m_exporting)
        return;
    const SearchField field = searchFieldByName(m_searchIn->currentText()).value_or(SearchField::None);
    const QString text = m_text->text();
    const StatusFilter filter = status();
    // Setting the same columns again drops the old rows but keeps the headers while the new rows
    // are read.
    m_model->setColumns(m_model->list().columns);
    readList([field, text, filter](Db& db, const std::vector<QString>&) {
        return reports::runSearch(db, field, text, filter);
    });
}

// An empty choice starts no read: it only leaves an empty list under the bed columns. A disabled
// box also stops the call, so after the dues have run no other report starts from this screen
// until it is opened anew.
void FrmReport::runChosenReport()
{
    if (!m_product->isEnabled() || !m_source || m_reading || m_exporting)
        return;
    const std::optional<Report> report = reportByName(m_product->currentText());
    if (!report || m_product->currentText().isEmpty()) {
        m_model->setColumns(bedColumns());
        fitColumns(longestTexts(m_model->list()));
        return;
    }
    m_model->setColumns(reportColumns(*report));
    fitColumns(longestTexts(m_model->list()));
    ReportInput in;
    in.today = m_ctx.today();
    in.from = m_from->date();
    in.to = m_to->date();
    in.status = status();
    // The dues run once per opening of the screen (Refresh brings the box back).
    if (*report == Report::Due)
        m_product->setEnabled(false);
    // The beds are added on the worker, since the bed list may be read only under the connection's
    // lock. The captured input is constant inside the lambda, hence the copy.
    readList([report = *report, in](Db& db, const std::vector<QString>& beds) {
        ReportInput withBeds = in;
        withBeds.beds = beds;
        return runReport(db, report, withBeds);
    });
}

// The "Fast Search" box is left out on purpose of safety for its state: switching it back on after
// an export would also revive a box that the dues had switched off. runChosenReport checks
// m_exporting itself instead.
void FrmReport::setBusy(bool busy)
{
    m_exporting = busy;
    m_list->setEnabled(!busy);
    m_text->setEnabled(!busy);
    m_searchIn->setEnabled(!busy);
    m_home->setEnabled(!busy);
    m_refresh->setEnabled(!busy);
    if (busy)
        m_exportLine->setText(QStringLiteral("Writing the workbook..."));
}

// The sheet is built from the model before the worker starts, so the file holds the list as it was
// at the double-click. When an export or a read is already running the call returns without ever
// calling done.
void FrmReport::exportList(std::function<void(const QString&, const QString&)> done)
{
    if (m_exporting || m_reading)
        return;
    const QString title = exportTitle(m_text->text(), m_product->currentText());
    Sheet sheet = toSheet(m_model->list(), title);
    const QString path = exportFileName(m_ctx.programFolder, m_ctx.clock->now());
    setBusy(true);
    runInBackground(
        this,
        [sheet = std::move(sheet), path] {
            QString why;
            const bool ok = writeWorkbook(sheet, path, &why);
            return std::make_pair(ok, why);
        },
        [this, path, done = std::move(done)](const std::pair<bool, QString>& r) {
            // Comes first, so the fields work again before a warning is shown, and done may start
            // another export.
            setBusy(false);
            if (r.first) {
                m_lastExport = path;
                m_exportLine->setText(QStringLiteral("Saved ") + path);
            } else {
                m_exportLine->setText(QString());
                m_ctx.prompt->warning(QStringLiteral("The list could not be exported: ") + r.second);
            }
            if (done)
                done(r.first ? path : QString(), r.second);
        });
}

// Stays on the screen while a workbook is being written. A running read does not hold it back,
// because the worker keeps its own share of the connection.
void FrmReport::goHome()
{
    if (m_exporting)
        return;
    if (m_ctx.navigator)
        m_ctx.navigator->showHome();
}

// Resets nothing in place: it asks the navigator to open the reports screen again, which also
// starts the dates and the "Fast Search" box afresh.
void FrmReport::refresh()
{
    if (m_exporting)
        return;
    if (m_ctx.navigator)
        m_ctx.navigator->open(Screen::Reports);
}

// From the search text, the first Enter moves to "Search In" and the second runs the search.
// Returning true ends the key there, so neither the field nor the screen handles it a second time;
// other keys go on as usual.
bool FrmReport::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_text) {
                m_searchIn->setFocus();
                return true;
            }
            if (watched == m_searchIn) {
                runSearch();
                return true;
            }
            if (watched == m_product) {
                runChosenReport();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// A key that the focused field does not use travels up to its parent and arrives here too, which
// is why the focus is checked: otherwise Esc in a field could leave the screen.
void FrmReport::keyPressEvent(QKeyEvent* event)
{
    // Only Esc pressed on the screen itself, not inside one of its fields.
    if (event->key() == Qt::Key_Escape && (!focusWidget() || focusWidget() == this)) {
        goHome();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget* createReportScreen(AppContext& ctx) { return new FrmReport(ctx); }

} // namespace kv::reports
