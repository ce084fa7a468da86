#pragma once
// FrmIntimation: records an occupant's notice of leaving (the day the notice came and the
// leaving day) and confirms it by SMS and e-mail. The rules are in Notice.h.

#include <QDate>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace kv {
class AppContext;
class ChatOfferButton;
} // namespace kv

namespace kv::tenancy {

class FrmIntimation : public QWidget {
    Q_OBJECT
public:
    explicit FrmIntimation(AppContext& ctx, QWidget* parent = nullptr);

    QComboBox* bedList() const { return m_bed; }
    QDateEdit* leavingDate() const { return m_leaving; }
    QDateEdit* intimationDate() const { return m_intimation; }
    QLabel* occupantName() const { return m_name; }
    QLabel* occupantMobile() const { return m_mobile; }
    QLabel* occupantEmail() const { return m_email; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* homeButton() const { return m_home; }
    ChatOfferButton* whatsappButton() const { return m_whatsapp; }
    // The notice period as read when the screen opened.
    QString noticeDaysSetting() const { return m_noticeDays; }

    // CmdSave.
    void save();
    void goHome();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBedDetails();
    void intimationChanged();
    // Sets a date field without treating it as the operator's choice.
    void setDate(QDateEdit* field, const QDate& date);

    AppContext& m_ctx;
    QComboBox* m_bed;
    QDateEdit* m_leaving;
    QDateEdit* m_intimation;
    QLabel* m_name;
    QLabel* m_mobile;
    QLabel* m_email;
    QPushButton* m_save;
    QPushButton* m_home;
    ChatOfferButton* m_whatsapp = nullptr;
    QString m_noticeDays;
    bool m_settingDate = false;
};

QWidget* createIntimationScreen(AppContext& ctx);

} // namespace kv::tenancy
