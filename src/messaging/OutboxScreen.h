#pragma once
// The outbox screen: the messages that wait to be sent or failed (time, channel, to, subject
// or first words, state, tries, last error), with Resend and Cancel. Opened from the header
// bar's counts and from the system screen. The rules are in core/OutboxStore.h.

#include "core/OutboxStore.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

namespace kv {
class AppContext;

class OutboxScreen : public QWidget {
    Q_OBJECT
public:
    explicit OutboxScreen(AppContext& ctx, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    QPushButton* resendButton() const { return m_resend; }
    QPushButton* cancelButton() const { return m_cancel; }
    const std::vector<OutboxRow>& rows() const { return m_rows; }

    void reload();
    void resendSelected();
    void cancelSelected();

private:
    std::optional<qlonglong> selectedId() const;
    void updateButtons();

    AppContext& m_ctx;
    QTableWidget* m_table;
    QLabel* m_counts;
    QPushButton* m_resend;
    QPushButton* m_cancel;
    std::vector<OutboxRow> m_rows;
};

QWidget* createOutboxScreen(AppContext& ctx);

} // namespace kv
