#pragma once
// The WhatsApp panel of business setup: per kind of message SMS, WhatsApp or both, and how
// WhatsApp is reached (click to chat or the Business API with its phone number id, access
// token and a template per kind). Like the bank panel it only holds the values; the screen's
// save stores them. The stored token is never put back into its field.

#include "core/MessageChannels.h"

#include <QFrame>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv::setup {

class WhatsappPanel : public QFrame {
    Q_OBJECT
public:
    explicit WhatsappPanel(QWidget* parent = nullptr);

    void setSettings(const WhatsappSettings& s, bool tokenStored);
    // What the panel holds; the token is empty unless a new one was typed.
    WhatsappSettings settings() const;

    QComboBox* way() const { return m_way; }
    QLineEdit* phoneNumberId() const { return m_phoneId; }
    QLineEdit* token() const { return m_token; }
    QComboBox* channels(MessageKind kind) const { return m_rows[size_t(kind)].channels; }
    QLineEdit* templateName(MessageKind kind) const { return m_rows[size_t(kind)].templateName; }
    QLineEdit* language(MessageKind kind) const { return m_rows[size_t(kind)].language; }
    QCheckBox* document(MessageKind kind) const { return m_rows[size_t(kind)].document; }
    QPushButton* testButton() const { return m_test; }

signals:
    // "Send test WhatsApp": one message through the saved settings.
    void testRequested();
    // "Update" or Escape: the screen checks the values, closes the panel and says that Save
    // stores them.
    void updateRequested();

private:
    void wayChanged();

    struct KindRow {
        QComboBox* channels = nullptr;
        QLineEdit* templateName = nullptr;
        QLineEdit* language = nullptr;
        QCheckBox* document = nullptr; // receipts and settlements only
    };
    QComboBox* m_way = nullptr;
    QLineEdit* m_phoneId = nullptr;
    QLineEdit* m_token = nullptr;
    QLabel* m_wayHelp = nullptr;
    QPushButton* m_test = nullptr;
    std::array<KindRow, kMessageKinds.size()> m_rows;
};

} // namespace kv::setup
