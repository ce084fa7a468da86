#include "OutboxScreen.h"

#include "OutboxSender.h"

#include "core/AppContext.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv {
namespace {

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

} // namespace

OutboxScreen::OutboxScreen(AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_table(new QTableWidget(0, int(kHeaders.size()))), m_counts(new QLabel),
      m_resend(new QPushButton(QStringLiteral("&Resend"))),
      m_cancel(new QPushButton(QStringLiteral("&Cancel")))
{
    setObjectName(QStringLiteral("FrmOutbox"));
    setWindowTitle(QStringLiteral("Outbox"));
    auto* heading = new QLabel(QStringLiteral("Messages waiting to be sent, and failed messages"));
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    m_table->setObjectName(QStringLiteral("OutboxList"));
    m_table->setHorizontalHeaderLabels(kHeaders);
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
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(heading);
    lay->addWidget(m_table, 1);
    lay->addLayout(buttons);

    connect(m_resend, &QPushButton::clicked, this, &OutboxScreen::resendSelected);
    connect(m_cancel, &QPushButton::clicked, this, &OutboxScreen::cancelSelected);
    connect(home, &QPushButton::clicked, this, [this] {
        if (m_ctx.navigator)
            m_ctx.navigator->showHome();
        else
            close();
    });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, &OutboxScreen::updateButtons);
    if (m_ctx.outbox)
        connect(m_ctx.outbox, &OutboxSender::changed, this, &OutboxScreen::reload);
    if (m_ctx.navigator)
        m_ctx.navigator->setOperation(QStringLiteral("Outbox: messages waiting and failed"));
    reload();
}

void OutboxScreen::reload()
{
    const std::optional<qlonglong> keep = selectedId();
    m_rows.clear();
    outbox::Counts counts;
    if (m_ctx.db) {
        try {
            m_rows = outbox::openRows(*m_ctx.db);
            counts = outbox::counts(*m_ctx.db);
        } catch (const DbError& e) {
            m_counts->setText(QStringLiteral("The outbox could not be read: ") + QString::fromUtf8(e.what()));
        }
    }
    m_table->setRowCount(int(m_rows.size()));
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const OutboxRow& r = m_rows[size_t(i)];
        const QString to = r.recipientName.isEmpty()
            ? r.recipient
            : r.recipientName + QStringLiteral(" <") + r.recipient + u'>';
        const QStringList cells = {r.createdAt.toString(QStringLiteral("dd-MMM-yyyy HH:mm")),
                                   channelCaption(r.channel),
                                   to,
                                   r.summary(),
                                   stateName(r.state),
                                   QString::number(r.attempts),
                                   r.lastError};
        for (int c = 0; c < cells.size(); ++c)
            m_table->setItem(i, c, new QTableWidgetItem(cells[c]));
        if (keep && r.id == *keep)
            m_table->selectRow(i);
    }
    m_table->resizeColumnsToContents();
    if (m_counts->text().isEmpty() || m_ctx.db)
        m_counts->setText(QStringLiteral("%1 pending, %2 failed").arg(counts.pending).arg(counts.failed));
    updateButtons();
}

std::optional<qlonglong> OutboxScreen::selectedId() const
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= int(m_rows.size()) || m_table->selectionModel()->selectedRows().isEmpty())
        return std::nullopt;
    return m_rows[size_t(row)].id;
}

void OutboxScreen::updateButtons()
{
    const int row = m_table->currentRow();
    const bool chosen = selectedId().has_value();
    const OutboxState state = chosen ? m_rows[size_t(row)].state : OutboxState::Sent;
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
    }
    reload();
    if (m_ctx.outbox)
        m_ctx.outbox->kick();
}

void OutboxScreen::cancelSelected()
{
    const std::optional<qlonglong> id = selectedId();
    if (!id || !m_ctx.db)
        return;
    try {
        outbox::cancel(*m_ctx.db, *id);
    } catch (const DbError& e) {
        m_ctx.prompt->critical(QStringLiteral("The message could not be cancelled: ")
                               + QString::fromUtf8(e.what()));
    }
    reload();
    if (m_ctx.outbox)
        emit m_ctx.outbox->changed();
}

QWidget* createOutboxScreen(AppContext& ctx) { return new OutboxScreen(ctx); }

} // namespace kv
