/*
 * Shows the credits of a statement file in a table, lets the operator decide on them line by line,
 * and turns the taken ones into receipts. The dialog owns the review and the table model only
 * points at it, so a decision goes into the review first and the model is then told to repaint.
 * Loading reads and matches the file and swaps in a new review; the action methods work on the
 * selected row. Creating receipts saves the accepted lines, hands over their documents and
 * messages, and loads the same file again with the earlier decisions kept.
 */
#include "FrmStatementReview.h"

#include "ReceiptHandOver.h"

#include "core/AppContext.h"
#include "core/Dates.h"
#include "core/Outbox.h"
#include "messaging/MessageText.h"
#include "ui/ProgressWindow.h"
#include "ui/ScreenParts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv::accounts {

void StatementReviewModel::setReview(StatementReview* review)
{
    // The reset makes attached views drop their indexes and count the rows again. A null review is
    // allowed and gives an empty table.
    beginResetModel();
    m_review = review;
    endResetModel();
}

// The row passed in is ignored and the whole table is reported as changed. The guard avoids asking
// for row -1 when the table is empty.
void StatementReviewModel::lineChanged(int)
{
    // A change of one line can change the kinds of the others on the same bed.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int StatementReviewModel::rowCount(const QModelIndex& parent) const
{
    // Lines set aside follow the review's own lines: with 5 lines and 2 set aside there are 7
    // rows, and rows 5 and 6 are the set-aside ones. A valid parent gives 0, since a table row has
    // no children.
    return parent.isValid() || !m_review ? 0 : m_review->size() + int(m_review->aside().size());
}

// Date and amount are returned as they are held, without the formatting that data() applies to the
// review's own lines. Columns without a case of their own stay blank.
QVariant StatementReviewModel::asideData(const AsideLine& a, int column, int role) const
{
    if (role == Qt::ForegroundRole)
        return QColor(Qt::darkGray);
    if (role == Qt::TextAlignmentRole && column == Amount)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case Take:
        return QStringLiteral("No receipt");
    case Date:
        return a.date;
    case Amount:
        return a.amount;
    case Reason:
        return a.reason;
    case Narration:
        return a.narration;
    default:
        return QString();
    }
}

int StatementReviewModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StatementReviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The section number indexes this array directly, so the names must stay in the order of the
    // Column enum, and a new column needs its name at the same position.
    static const char* const names[] = {"Take", "Date",   "Amount",    "Bed",      "Tenant",
                                        "Kind", "Reason", "Narration", "Reference"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}

QVariant StatementReviewModel::data(const QModelIndex& index, int role) const
{
    if (!m_review || !index.isValid() || index.row() >= rowCount())
        return {};
    // Taking off the number of review lines gives the place in the set-aside list: with 5 lines,
    // row 6 reads entry 1. Below this point the row is a valid index into the review.
    if (index.row() >= m_review->size())
        return asideData(m_review->aside().at(size_t(index.row() - m_review->size())), index.column(), role);
    const ReviewLine& l = m_review->line(index.row());
    const StatementLine& s = l.proposal.line;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case Take:
            if (!l.takeable())
                return QStringLiteral("Receipted");
            return l.taken ? QStringLiteral("Yes") : QStringLiteral("Skip");
        case Date:
            return dates::screen(s.date);
        case Amount:
            return money::text(s.amount);
        case Bed:
            return l.bed;
        case Tenant:
            return l.bed.isEmpty() ? QString() : l.tenant;
        // The kind shows only once a bed is known and the line can still be taken.
        case Kind:
            return l.bed.isEmpty() || !l.takeable() ? QString() : seriesType(l.kind);
        // The proposal's reason explains the proposed bed, so it holds only while that bed stands.
        // If A1 was proposed and the line now has B2, the operator's choice is given as the reason
        // instead.
        case Reason: {
            if (!l.takeable() || l.bed == l.proposal.bed)
                return l.proposal.reason;
            return QStringLiteral("chosen by the operator");
        }
        case Narration:
            return s.narration;
        case Reference:
            return s.reference;
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == Amount)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && !l.takeable())
        return QColor(Qt::darkGray);
    // Taken is tested first, so a line that was left for the operator turns from amber to green
    // once it is accepted. A skipped line with any other match state keeps the plain background.
    if (role == Qt::BackgroundRole && l.takeable()) {
        if (l.taken)
            return QColor(0xe3, 0xf4, 0xe1);
        if (l.proposal.state == MatchState::LeftForOperator)
            return QColor(0xfd, 0xf1, 0xd8);
    }
    return {};
}

FrmStatementReview::FrmStatementReview(AppContext& ctx, QWidget* parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName(QStringLiteral("FrmStatementReview"));
    setWindowTitle(QStringLiteral("Import statement"));
    // Kept as a replaceable function so that setFileChooser can supply the path without a file
    // dialog. A cancelled dialog returns an empty string, which chooseAndLoad treats as nothing to
    // load.
    m_chooser = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Import statement"), QString(),
                                            QStringLiteral("Statements (*.csv *.txt *.xlsx);;All files (*)"));
    };
    m_file = new QLabel;
    m_file->setObjectName(QStringLiteral("LblFile"));
    m_file->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // a long path widens nothing
    auto* open = new QPushButton(QStringLiteral("&Open statement..."));
    open->setObjectName(QStringLiteral("CmdOpen"));
    m_model = new StatementReviewModel(this);
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("LstLines"));
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_summary = new QLabel;
    m_summary->setObjectName(QStringLiteral("LblSummary"));
    m_summary->setWordWrap(true);

    m_accept = new QPushButton(QStringLiteral("&Accept"));
    m_accept->setObjectName(QStringLiteral("CmdAccept"));
    m_skip = new QPushButton(QStringLiteral("S&kip"));
    m_skip->setObjectName(QStringLiteral("CmdSkip"));
    m_bed = new QComboBox;
    m_bed->setObjectName(QStringLiteral("CmbBed"));
    m_bed->setMinimumWidth(120);
    m_kind = new QComboBox;
    m_kind->setObjectName(QStringLiteral("CmbKind"));
    // The order matters: index 0 is rent and index 1 is advance, both in the handler connected
    // below and in refresh().
    m_kind->addItems({seriesType(Series::Rent), seriesType(Series::Advance)});
    m_create = new QPushButton(QStringLiteral("&Create receipts"));
    m_create->setObjectName(QStringLiteral("CmdCreate"));
    auto* close = new QPushButton(QStringLiteral("C&lose"));
    close->setObjectName(QStringLiteral("CmdClose"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_file, 1);
    top->addWidget(open);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_accept);
    actions->addWidget(m_skip);
    actions->addWidget(new QLabel(QStringLiteral("Bed")));
    actions->addWidget(m_bed);
    actions->addWidget(new QLabel(QStringLiteral("Kind")));
    actions->addWidget(m_kind);
    actions->addStretch();
    actions->addWidget(m_create);
    actions->addWidget(close);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(screenHeading(QStringLiteral("Import statement")), 0, Qt::AlignHCenter);
    lay->addLayout(top);
    lay->addWidget(m_table, 1);
    lay->addWidget(m_summary);
    lay->addLayout(actions);
    resize(sizeWithin(parent, QSize(1240, 640))); // never larger than the main window

    connect(open, &QPushButton::clicked, this, [this] { chooseAndLoad(); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_accept, &QPushButton::clicked, this, &FrmStatementReview::acceptSelected);
    connect(m_skip, &QPushButton::clicked, this, &FrmStatementReview::skipSelected);
    connect(m_create, &QPushButton::clicked, this, [this] { createReceipts(); });
    // The activated signal comes only from a choice by the user, not from setCurrentIndex. So
    // refresh() can set both boxes to match the selected line without writing back into the
    // review.
    connect(m_bed, &QComboBox::activated, this, [this](int i) {
        if (i >= 0)
            changeBed(m_bed->itemText(i));
    });
    connect(m_kind, &QComboBox::activated, this,
            [this](int i) { changeKind(i == 1 ? Series::Advance : Series::Rent); });
    // The table's selection model exists only after setModel, so this connection has to come
    // later. Setting another model on the table would replace the selection model and lose the
    // connection.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex&, const QModelIndex&) { refresh(); });
    refresh();
}

bool FrmStatementReview::chooseAndLoad()
{
    // False without any message when there is no chooser or no path; load() reports its own
    // failures.
    const QString path = m_chooser ? m_chooser(this) : QString();
    return !path.isEmpty() && load(path);
}

bool FrmStatementReview::load(const QString& path) { return load(path, nullptr); }

// The steps that report failure work on local objects, so after an unreadable file or a DbError
// the previous review, path and table are still in place. When an earlier review is given, its
// decisions are carried over before the new one is shown.
bool FrmStatementReview::load(const QString& path, const StatementReview* earlier)
{
    const Statement st = readStatement(path);
    if (!st.ok) {
        m_ctx.prompt->warning(st.error);
        return false;
    }
    try {
        auto matcher = std::make_unique<StatementMatcher>(*m_ctx.db, m_ctx.today());
        StatementReview review(st, *matcher);
        if (earlier)
            review.keepDecisions(*earlier);
        // The model lets go of the review before it is replaced and gets it back below, so the
        // table never works with rows of the old one. The review is replaced before the matcher,
        // so the old matcher outlives the review that was built with it.
        m_model->setReview(nullptr);
        m_review = std::move(review);
        m_matcher = std::move(matcher);
    } catch (const DbError& e) {
        m_ctx.prompt->critical(QStringLiteral("The statement cannot be matched: ")
                               + QString::fromUtf8(e.what()));
        return false;
    }
    m_path = path;
    m_file->setText(QFileInfo(path).fileName());
    m_bed->clear();
    m_bed->addItems(m_matcher->beds());
    m_model->setReview(&m_review);
    m_table->resizeColumnsToContents();
    m_table->setColumnWidth(StatementReviewModel::Reason, 320);
    m_table->setColumnWidth(StatementReviewModel::Narration, 360);
    if (m_review.size() > 0)
        selectLine(0);
    // A model reset clears the current row without a signal, so the controls are brought up to
    // date here even when there was no line to select.
    refresh();
    return true;
}

// The current table row, or -1 when there is none. It can lie past the review's lines when a
// set-aside row is selected, so callers check the upper bound too.
int FrmStatementReview::selected() const
{
    const QModelIndex i = m_table->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void FrmStatementReview::selectLine(int row)
{
    m_table->setCurrentIndex(m_model->index(row, 0));
    refresh();
}

void FrmStatementReview::acceptSelected()
{
    const int i = selected();
    if (i < 0 || i >= m_review.size())
        return;
    // The warning appears only when the line could have been taken; accepting an already receipted
    // line is refused silently.
    if (!m_review.accept(i) && m_review.line(i).takeable())
        m_ctx.prompt->warning(QStringLiteral("Choose the bed this payment is for first."));
    m_model->lineChanged(i);
    refresh();
}

void FrmStatementReview::skipSelected()
{
    const int i = selected();
    if (i < 0 || i >= m_review.size())
        return;
    m_review.skip(i);
    m_model->lineChanged(i);
    refresh();
}

void FrmStatementReview::changeBed(const QString& bed)
{
    const int i = selected();
    // The range is checked first, so changeBed is called only with a valid line. A refused change
    // leaves the table as it is.
    if (i < 0 || i >= m_review.size() || !m_review.changeBed(i, bed))
        return;
    m_model->lineChanged(i);
    refresh();
}

void FrmStatementReview::changeKind(Series kind)
{
    const int i = selected();
    if (i < 0 || i >= m_review.size() || !m_review.changeKind(i, kind))
        return;
    m_model->lineChanged(i);
    refresh();
}

// Sets the controls from the selected line and the review. It has to run after each change of
// selection, decision or statement, because the buttons hold no state of their own.
void FrmStatementReview::refresh()
{
    int i = selected();
    if (i >= m_review.size())
        i = -1; // a line set aside
    const bool editable = i >= 0 && m_review.line(i).takeable();
    m_accept->setEnabled(editable);
    m_skip->setEnabled(editable);
    m_bed->setEnabled(editable);
    m_kind->setEnabled(editable && !m_review.line(i).bed.isEmpty());
    if (i >= 0) {
        const ReviewLine& l = m_review.line(i);
        // The search ignores case. A bed that is not in the list gives -1, which leaves the box
        // blank.
        m_bed->setCurrentIndex(m_bed->findText(l.bed, Qt::MatchFixedString));
        m_kind->setCurrentIndex(l.kind == Series::Advance ? 1 : 0);
    }
    m_create->setEnabled(m_review.takenCount() > 0);
    // Blank until a statement has been loaded; a loaded file without credits still gets its
    // summary, because the path is set by then.
    QString summary = m_review.size() || !m_path.isEmpty() ? m_review.summary() : QString();
    if (!m_review.dateNote().isEmpty())
        summary += QLatin1Char('\n') + m_review.dateNote();
    m_summary->setText(summary);
}

// Returns the number of receipts saved, or 0 when nothing was accepted or the save failed.
// Problems in the later hand-over are listed in the closing message and do not lower the count.
int FrmStatementReview::createReceipts()
{
    const std::vector<AcceptedLine> accepted = m_review.accepted();
    if (accepted.empty())
        return 0;
    StatementSave saved;
    // Passed to the save as a callback. The signature is read once, and one outbox gathers the
    // messages of all receipts so that they are stored in a single call.
    const auto storeMessages = [this](const std::vector<SavedReceipt>& receipts) {
        const QString signature = AutoTextLoa(*m_ctx.db);
        Outbox outbox(m_ctx.clock->now());
        for (const SavedReceipt& r : receipts)
            addReceiptMessages(m_ctx, r, signature, outbox);
        outbox.store(*m_ctx.db);
    };
    try {
        saved = saveStatementReceipts(*m_ctx.db, accepted, m_ctx.settings, m_ctx.today(), storeMessages);
    } catch (const DbError& e) {
        m_ctx.prompt->critical(QStringLiteral("No receipt was saved, and nothing was sent: ")
                               + QString::fromUtf8(e.what()));
        return 0;
    }
    if (!saved.ok) {
        m_ctx.prompt->warning(saved.error);
        return 0;
    }
    // The receipts are stored: their documents and messages follow, with the bar moving.
    ProgressWindow* progress = createProgressWindow(QStringLiteral("FrmProgress"), this);
    // The window deletes itself when closed, so the pointer must not be used after close() below.
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->show();
    const int total = int(saved.receipts.size());
    const HandOverResult handed = handOverReceipts(m_ctx, saved.receipts, [&](int done) {
        // Whole percent, rounded down: 3 of 8 gives 37. A total of 0 shows 100 and avoids dividing
        // by zero.
        progress->setValue(total ? done * 100 / total : 100);
        // Lets the bar repaint while holding back clicks and keys, so the operator cannot start a
        // second run in the middle of this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    progress->close();
    QString text = QStringLiteral("%1 receipts saved").arg(total);
    // The first and last serial numbers may be read only when the list is not empty.
    if (total > 0)
        text += QStringLiteral(" (%1 to %2)")
                    .arg(saved.receipts.front().serialNo, saved.receipts.back().serialNo);
    text += QLatin1Char('.');
    if (saved.alreadyTaken > 0)
        text += QStringLiteral(" %1 lines were receipted meanwhile and left out.").arg(saved.alreadyTaken);
    if (!handed.failures.isEmpty())
        text += QLatin1Char('\n') + handed.failures.join(QLatin1Char('\n'));
    m_ctx.prompt->info(text);
    emit receiptsCreated(total);
    // Read again: the lines just taken now show as receipted, the others as they were left.
    const StatementReview earlier = m_review;
    // The count is returned whatever this load gives, since the receipts are already stored.
    load(m_path, &earlier);
    return total;
}

} // namespace kv::accounts
