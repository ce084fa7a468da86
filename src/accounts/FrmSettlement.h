#pragma once
// FrmSettlement ("Settelment Procedure"): the account of a leaving tenant, its payout and
// cheque, and the closing of the tenancy, which frees the bed.

#include "Settlement.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kv {
class AppContext;
class ChatOfferButton;
class LimitBox;
class ProgressWindow;
} // namespace kv

namespace kv::accounts {

class FrmSettlement : public QWidget {
    Q_OBJECT
public:
    explicit FrmSettlement(AppContext& ctx, QWidget* parent = nullptr);

    // Loads the bed chosen in "Room No".
    void loadBed();
    void save();
    // Selects a bed of "Room No" as the operator would and loads it; false when it is not listed.
    bool chooseBed(const QString& bed);
    // The close picture of the document view: the screen empty again.
    void reset();
    // The payout timer's work: the final payout and the cheque amount from the fields.
    void recompute();

    QComboBox* roomBox() const { return m_room; }
    QLineEdit* nameBox() const { return m_name; }
    QLineEdit* mobileBox() const { return m_mobile; }
    QLineEdit* emailBox() const { return m_email; }
    QDateEdit* joiningBox() const { return m_joining; }
    QDateEdit* intimatedBox() const { return m_intimated; }
    QDateEdit* leavingBox() const { return m_leaving; }
    QLineEdit* depositBox() const { return m_deposit; }
    QLineEdit* totalRentBox() const { return m_totalRent; }
    QLineEdit* amountPaidBox() const { return m_paid; }
    LimitBox* deductionBox() const { return m_deduction; }
    LimitBox* deduction1Box() const { return m_deduction1; }
    QLineEdit* payoutBox() const { return m_payout; }
    LimitBox* bankBox() const { return m_bank; }
    LimitBox* chequeNoBox() const { return m_chequeNo; }
    QLineEdit* chequeAmountBox() const { return m_chequeAmount; }
    QLabel* scheduleNote() const { return m_note; }
    QPushButton* saveButton() const { return m_save; }
    QWidget* viewer() const { return m_viewer; }
    ChatOfferButton* whatsappButton() const { return m_whatsapp; }
    const SettlementFigures& figures() const { return m_figures; }
    const std::vector<int>& progressSteps() const { return m_steps; }
    QString lastDocumentPath() const { return m_documentPath; }

signals:
    void settled(const QString& bed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showFigures();
    void setProgress(int v);
    void goHome();

    AppContext& m_ctx;
    QComboBox* m_room;
    QLineEdit* m_name;
    QLineEdit* m_mobile;
    QLineEdit* m_email;
    QDateEdit* m_joining;
    QDateEdit* m_intimated;
    QDateEdit* m_leaving;
    QLineEdit* m_deposit;
    QLineEdit* m_totalRent;
    QLineEdit* m_paid;
    LimitBox* m_deduction;
    LimitBox* m_deduction1;
    QLineEdit* m_payout;
    LimitBox* m_bank;
    LimitBox* m_chequeNo;
    QLineEdit* m_chequeAmount;
    QLabel* m_note;
    QPushButton* m_save;
    QPushButton* m_home;
    ChatOfferButton* m_whatsapp = nullptr;
    QTimer m_timer;
    SettlementSettings m_settings;
    SettlementFigures m_figures;
    bool m_loaded = false;
    QDate m_today;
    QString m_signature;
    QString m_documentPath;
    QPointer<QWidget> m_viewer;
    ProgressWindow* m_progress = nullptr;
    std::vector<int> m_steps;
};

QWidget* createSettlementScreen(AppContext& ctx);

} // namespace kv::accounts
