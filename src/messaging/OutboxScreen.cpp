/*
 * Shows the unsent messages in a table and lets the operator queue one again or delete it. A read
 * runs on a worker thread into a Read value, comes back to the window's thread and replaces m_rows
 * inside a model reset; the model and the buttons work from that one vector. The sender's changed
 * signal leads to a delayed reload, while its messageFinished signal only updates the status line.
 * Resend and cancel write to the store through the window's own database connection and then
 * reload, so rows are not edited in place.
 */
#include "OutboxScreen.h"

#include "OutboxSender.h"

#include "core/AppContext.h"
#include "core/Background.h"
#include "core/ReadConnection.h"

#include <QAbstractTableModel>
#include <functional>
#include <utility>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kv {
namespace {

// The order must match the column numbers in cellText; columnCount comes from this list, so a new
// heading also needs a case there.
const QStringList kHeaders = {QStringLiteral("Time"),      QStringLiteral("Channel"),
                              QStringLiteral("To"),        QStringLiteral("Subject / text"),
                              QStringLiteral("State"),     QStringLiteral("Tries"),
                              QStringLiteral("Last error")};

QString channelCaption(Channel c)
{
    switch (c) {
    case Channel::Sms:
        return QStringLiteral("SMS");
    case Channel::Whatsapp:
        return QStringLiteral("WhatsApp");
    case Channel::Email:
        break;
    }
    return QStringLiteral("E-mail");
}

QString cellText(const OutboxRow& r, int column)
{
    switch (column) {
    case 0:
        return r.createdAt.toString(QStringLiteral("dd-MMM-yyyy HH:mm"));
    case 1:
        return channelCaption(r.channel);
    // Name and address are joined, so a recipient 0123 named Ann reads "Ann <0123>"; without a
    // name the recipient stands alone.
    case 2:
        return r.recipientName.isEmpty() ? r.recipient
                                         : r.recipientName + QStringLiteral(" <") + r.recipient + u'>';
    case 3:
        return r.summary();
    case 4:
        return stateName(r.state);
    case 5:
        return QString::number(r.attempts);
    case 6:
        return r.lastError;
    default:
        return {};
    }
}

} // namespace

// Holds no rows itself: it reads the screen's vector through a reference, so that vector must
// outlive its use and change only inside reset(). A change outside it would leave the view with
// stale row counts and indexes.
class OutboxModel final : public QAbstractTableModel {
public:
    explicit OutboxModel(const std::vector<OutboxRow>& rows, QObject* parent)
        : QAbstractTableModel(parent), m_rows(rows)
    {
    }
    void reset(const std::function<void()>& change)
    {
        beginResetModel();
        change();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(kHeaders.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(m_rows.size()))
            return {};
        if (role == Qt::DisplayRole || (role == Qt::ToolTipRole && index.column() >= 3))
            return cellText(m_rows[size_t(index.row())], index.column());
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kHeaders.size())
            return kHeaders[section];
        return {};
    }

private:
    const std::vector<OutboxRow>& m_rows;
};

// The model is built before m_rows, which is declared later in the class; binding the reference is
// fine, but the model's constructor must not read the rows.
OutboxScreen::OutboxScreen(AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_model(new OutboxModel(m_rows, this)), m_table(new QTableView),
      m_counts(new QLabel), m_status(new QLabel), m_resend(new QPushButton(QStringLiteral("&Resend"))),
      m_cancel(new QPushButton(QStringLiteral("Cancel &message")))
{
    setObjectName(QStringLiteral("FrmOutbox"));
    setWindowTitle(QStringLiteral("Outbox"));
    auto* heading = new QLabel(QStringLiteral("Messages waiting to be sent, and failed messages"));
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    m_table->setObjectName(QStringLiteral("OutboxList"));
    m_table->setModel(m_model);
    // Column widths from the first rows only: measuring thousands of texts takes seconds.
    m_table->horizontalHeader()->setResizeContentsPrecision(200);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_resend->setObjectName(QStringLiteral("CmdResend"));
    m_cancel->setObjectName(QStringLiteral("CmdCancel"));
    auto* home = new QPushButton(QStringLiteral(" &Home"));
    home->setObjectName(QStringLiteral("CmdExit"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_counts, 1);
    buttons->addWidget(m_resend);
    buttons->addWidget(m_cancel);
    buttons->addWidget(home);
    m_status->setObjectName(QStringLiteral("LblOutboxStatus"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(heading);
    lay->addWidget(m_table, 1);
    lay->addWidget(m_status);
    lay->addLayout(buttons);

    connect(m_resend, &QPushButton::clicked, this, &OutboxScreen::resendSelected);
    connect(m_cancel, &QPushButton::clicked, this, &OutboxScreen::cancelSelected);
    connect(home, &QPushButton::clicked, this, [this] {
        if (m_ctx.navigator)
            m_ctx.navigator->showHome();
        else
            close();
    });
    // setModel gives the table a new selection model, so this connection has to come after it.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &OutboxScreen::updateButtons);
    m_reloadTimer.setSingleShot(true);
    m_reloadTimer.setInterval(kReloadDelayMs);
    connect(&m_reloadTimer, &QTimer::timeout, this, &OutboxScreen::reload);
    if (m_ctx.outbox) {
        connect(m_ctx.outbox, &OutboxSender::changed, this, &OutboxScreen::reloadSoon);
        connect(m_ctx.outbox, &OutboxSender::messageFinished, this, &OutboxScreen::showResendOutcome);
    }
    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(QStringLiteral("Outbox: messages waiting and failed"));
    reload();
}

OutboxScreen::~OutboxScreen() = default;

void OutboxScreen::reloadSoon()
{
    // A running timer is left alone rather than restarted, so steady news cannot put the reload
    // off: calls at 0, 200 and 400 ms give one reload at about 500 ms.
    if (!m_reloadTimer.isActive())
        m_reloadTimer.start();
}

struct OutboxScreen::Read {
    std::vector<OutboxRow> rows;
    outbox::Counts counts;
    QString error; // empty: read
};

void OutboxScreen::reload()
{
    // This read covers whatever the waiting timer was for, so letting it fire would only repeat
    // the work.
    m_reloadTimer.stop();
    if (m_reading) {
        // A flag, not a count: ten calls during one read lead to one further read.
        m_readAgain = true;
        return;
    }
    if (!m_ctx.db) {
        Read nothing;
        showRead(nothing);
        emit reloaded();
        return;
    }
    // Made on first use and kept for later reads. The worker's lambda holds its own share, so the
    // connection survives even if the screen is destroyed during a read.
    if (!m_connection)
        m_connection = std::make_shared<ReadConnection>(m_ctx.db->path(), m_ctx.secrets.databasePassword);
    m_reading = true;
    runInBackground(
        this,
        [connection = m_connection] {
            Read r;
            try {
                connection->use([&](Db& db) {
                    r.rows = outbox::openRows(db);
                    r.counts = outbox::counts(db);
                });
            } catch (const DbError& e) {
                r.error = QString::fromUtf8(e.what());
            }
            return r;
        },
        [this](Read r) {
            m_reading = false;
            showRead(r);
            // The flag is cleared before the next read starts, so a request during that read can
            // set it anew. reloaded() waits for the last read of such a chain.
            if (std::exchange(m_readAgain, false))
                reload();
            else
                emit reloaded();
        });
}

void OutboxScreen::showRead(Read& read)
{
    // Taken before the reset, which clears the selection; the id finds the message again even if
    // it moved to another row. A message no longer listed leaves nothing selected.
    const std::optional<qlonglong> keep = selectedId();
    if (!read.error.isEmpty()) {
        // The list on view stays as it was.
        m_counts->setText(QStringLiteral("The outbox could not be read: ") + read.error);
        return;
    }
    m_model->reset([&] { m_rows = std::move(read.rows); });
    if (keep) {
        for (int i = 0; i < int(m_rows.size()); ++i)
            if (m_rows[size_t(i)].id == *keep) {
                m_table->selectRow(i);
                break;
            }
    }
    // Sized once, when there is something to size by; later reloads keep the operator's widths.
    if (!m_columnsSized && !m_rows.empty()) {
        m_table->resizeColumnsToContents();
        m_columnsSized = true;
    }
    m_counts->setText(
        QStringLiteral("%1 pending, %2 failed").arg(read.counts.pending).arg(read.counts.failed));
    // Needed even when the same message is selected again, since its state may have changed, and a
    // model reset clears the selection without a selectionChanged signal.
    updateButtons();
}

std::optional<qlonglong> OutboxScreen::selectedId() const
{
    const QModelIndexList chosen = m_table->selectionModel()->selectedRows();
    if (chosen.isEmpty())
        return std::nullopt;
    const int row = chosen.first().row();
    if (row < 0 || row >= int(m_rows.size()))
        return std::nullopt;
    return m_rows[size_t(row)].id;
}

void OutboxScreen::updateButtons()
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    const bool chosen = selectedId().has_value();
    const OutboxState state = chosen ? m_rows[size_t(rows.first().row())].state : OutboxState::Sent;
    // A message on its way can be neither sent again nor stopped.
    m_resend->setEnabled(chosen && state != OutboxState::Sending);
    m_cancel->setEnabled(chosen && state != OutboxState::Sending);
}

void OutboxScreen::resendSelected()
{
    const std::optional<qlonglong> id = selectedId();
    if (!id || !m_ctx.db)
        return;
    try {
        outbox::resend(*m_ctx.db, *id, m_ctx.clock->now());
    } catch (const DbError& e) {
        m_ctx.prompt->critical(QStringLiteral("The message could not be queued again: ")
                               + QString::fromUtf8(e.what()));
        return;
    }
    // Set before kick(), so that showResendOutcome knows the message when the pass reports on it.
    // A second Resend replaces the id, and the first one's outcome is then not shown.
    m_resent = *id;
    m_status->setText(m_ctx.outbox ? QStringLiteral("Sending again...")
                                   : QStringLiteral("Queued again; it goes when the program sends its outbox."));
    reload();
    if (m_ctx.outbox)
        m_ctx.outbox->kick();
}

void OutboxScreen::showResendOutcome(qlonglong id, OutboxState state, const QString& reason)
{
    if (id != m_resent)
        return;
    // 0 means no Resend is waited for; later reports on this message leave the status line alone.
    m_resent = 0;
    switch (state) {
    case OutboxState::Sent:
        m_status->setText(QStringLiteral("Sent"));
        return;
    case OutboxState::Failed:
        m_status->setText(QStringLiteral("Failed for good: ") + reason);
        return;
    default:
        break;
    }
    // The signal carries no time, so the next try is read from the store, where a retry is
    // recorded before the signal goes out. If the read fails or the message is gone, the text
    // leaves the time out.
    QDateTime next;
    try {
        if (const auto row = outbox::find(*m_ctx.db, id))
            next = row->nextTry;
    } catch (const DbError&) {
    }
    m_status->setText((next.isValid() ? QStringLiteral("Will try again at %1").arg(next.toString(QStringLiteral("HH:mm")))
                                      : QStringLiteral("Will try again"))
                      + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
}

void OutboxScreen::cancelSelected()
{
    const std::optional<qlonglong> id = selectedId();
    if (!id || !m_ctx.db)
        return;
    // This reference points into m_rows, which a reload replaces, so after the question only the
    // copied id is used.
    const OutboxRow& row = m_rows[size_t(m_table->selectionModel()->selectedRows().first().row())];
    const QString to = row.recipientName.isEmpty() ? row.recipient : row.recipientName + QStringLiteral(", ") + row.recipient;
    // Both texts go in through one arg() call, so a %2 inside a name is not taken for a
    // placeholder.
    if (m_ctx.prompt->question(QStringLiteral("Cancel the message to %1 (\"%2\")? It is deleted and never sent.")
                                   .arg(to, row.summary()),
                               QStringLiteral("Cancel message"), PromptButtons::YesNo, PromptAnswer::No)
        != PromptAnswer::Yes)
        return;
    try {
        outbox::cancel(*m_ctx.db, *id);
    } catch (const DbError& e) {
        m_ctx.prompt->critical(QStringLiteral("The message could not be cancelled: ")
                               + QString::fromUtf8(e.what()));
    }
    // Runs after a failed cancel too, so the list shows what the store really holds.
    reload();
    // The screen listens to this signal as well, so a second reload follows after the delay;
    // kick() is not called, as a deletion leaves nothing new to send.
    if (m_ctx.outbox)
        emit m_ctx.outbox->changed();
}

QWidget* createOutboxScreen(AppContext& ctx) { return new OutboxScreen(ctx); }

} // namespace kv
