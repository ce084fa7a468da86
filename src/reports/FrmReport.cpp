#include "FrmReport.h"

#include "core/Dates.h"

#include "ReportListModel.h"

#include "core/AppContext.h"
#include "core/Background.h"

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
#include <QTreeView>
#include <QVBoxLayout>

namespace kv::reports {
namespace {

constexpr int kTwipsPerPixel = 15;
const QString kDateForm = QLatin1String(dates::kScreenFormat);

QDateEdit* datePicker(const QString& name)
{
    auto* d = new QDateEdit;
    d->setObjectName(name);
    d->setDisplayFormat(kDateForm);
    d->setCalendarPopup(true);
    d->setLocale(QLocale(QLocale::English));
    return d;
}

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
    m_searchIn->addItem(QString());
    m_searchIn->addItems(searchFieldNames());
    m_product = new QComboBox;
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
    m_list = new QTreeView;
    m_list->setObjectName(QStringLiteral("lvwData"));
    m_list->setModel(m_model);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setToolTip(QStringLiteral("Double click to Export in Excel"));
    m_list->header()->setStretchLastSection(false);
    m_list->setMinimumSize(1000, 380);
    connect(m_list, &QTreeView::doubleClicked, this, [this] { exportList(); });
    m_model->setColumns(tenantColumns());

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

    const QDate today = m_ctx.today();
    m_from->setDate(today);
    m_to->setDate(today.addDays(7));
    if (m_ctx.db) {
        try {
            m_beds = loadBedList(*m_ctx.db);
        } catch (const DbError&) {
        }
    }
    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(QString::fromLatin1(kReportsOperation));
}

StatusFilter FrmReport::status() const { return StatusFilter{m_live->isChecked()}; }

void FrmReport::showList(ReportList list)
{
    const bool failed = !list.ok;
    const QString why = list.error;
    m_model->setList(std::move(list));
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_list->setColumnWidth(c, m_model->list().columns[size_t(c)].width / kTwipsPerPixel + 8);
    m_exportLine->setText(failed ? QStringLiteral("The list could not be read to the end: ") + why
                                 : QStringLiteral("Rows: %1").arg(m_model->rowCount()));
}

void FrmReport::runSearch()
{
    if (!m_ctx.db)
        return;
    const std::optional<SearchField> field = searchFieldByName(m_searchIn->currentText());
    showList(reports::runSearch(*m_ctx.db, field.value_or(SearchField::None), m_text->text(), status()));
}

void FrmReport::runChosenReport()
{
    if (!m_product->isEnabled() || !m_ctx.db)
        return;
    const std::optional<Report> report = reportByName(m_product->currentText());
    if (!report || m_product->currentText().isEmpty()) {
        m_model->setColumns(bedColumns());
        return;
    }
    m_model->setColumns(reportColumns(*report));
    ReportInput in;
    in.today = m_ctx.today();
    in.from = m_from->date();
    in.to = m_to->date();
    in.status = status();
    in.beds = m_beds;
    // The dues run once per opening of the screen (Refresh brings the box back).
    if (*report == Report::Due)
        m_product->setEnabled(false);
    ReportList list = runReport(*m_ctx.db, *report, in);
    if (*report == Report::Due)
        m_to->setDate(list.dueRangeEnd);
    showList(std::move(list));
}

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

void FrmReport::exportList(std::function<void(const QString&, const QString&)> done)
{
    if (m_exporting)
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

void FrmReport::goHome()
{
    if (m_exporting)
        return;
    if (m_ctx.navigator)
        m_ctx.navigator->showHome();
}

void FrmReport::refresh()
{
    if (m_exporting)
        return;
    if (m_ctx.navigator)
        m_ctx.navigator->open(Screen::Reports);
}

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
