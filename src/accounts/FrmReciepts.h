#pragma once
// FrmReciepts ("Reciepts...."): advance and rent receipts for the occupied beds, new or
// corrected, with the account box of the chosen bed, the printed receipt and the tenant's
// SMS and e-mail.

#include "Receipts.h"

#include <QPointer>
#include <functional>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QDialog;
class QDateEdit;
class QFrame;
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

class FrmReciepts : public QWidget {
    Q_OBJECT
public:
    explicit FrmReciepts(AppContext& ctx, QWidget* parent = nullptr);

    void chooseKind(Series s);
    void save();
    // Selects a bed of "Room No" as the operator would and loads it; false when it is not listed.
    bool chooseBed(const QString& bed);
    void startEdit();
    // "Import statement": the review of a statement's credits over this screen.
    void importStatement();
    // "Payment request" for the chosen bed (shown only when business setup has a UPI ID).
    void showPaymentRequest();
    // Re&fresh and the close picture of the printed receipt: the screen empty, kind panel up.
    void reset();

    QDateEdit* dateBox() const { return m_date; }
    QComboBox* roomBox() const { return m_room; }
    LimitBox* amountBox() const { return m_amount; }
    QLineEdit* numberBox() const { return m_number; }
    QComboBox* serialList() const { return m_serials; }
    LimitBox* narrationBox() const { return m_narration; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* mobileLabel() const { return m_mobile; }
    QLabel* wordsLabel() const { return m_words; }
    QLabel* receivableLabel() const { return m_receivable; }
    QLabel* receivedLabel() const { return m_received; }
    QLabel* balanceLabel() const { return m_balance; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* editButton() const { return m_edit; }
    QFrame* kindPanel() const { return m_kindPanel; }
    QPushButton* advanceButton() const { return m_advanceBtn; }
    QPushButton* rentButton() const { return m_rentBtn; }
    QPushButton* importButton() const { return m_import; }
    QPushButton* requestButton() const { return m_request; }
    // The statement review or payment request while one is open.
    QDialog* collectionDialog() const { return m_collection; }
    // How "Import statement" asks for the file (the open-file dialog unless set).
    void setStatementChooser(std::function<QString(QWidget*)> chooser) { m_statementChooser = std::move(chooser); }
    bool blinking() const { return m_blink.isActive(); }
    bool editing() const { return !m_editSerial.isEmpty(); }
    // The printed receipt's viewer while it is shown.
    QWidget* viewer() const { return m_viewer; }
    ChatOfferButton* whatsappButton() const { return m_whatsapp; }
    const ReceiptAccount& account() const { return m_account; }
    // The progress bar values of the last save, in order.
    const std::vector<int>& progressSteps() const { return m_steps; }

signals:
    // A receipt was stored (and its messages handed over).
    void receiptSaved(const QString& serialNo);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadBed();
    void showAccount();
    void setWords();
    void toggleBlink();
    void chooseSerial(int index);
    void updateSaveState();
    void setProgress(int v);
    void goHome();

    AppContext& m_ctx;
    QDateEdit* m_date;
    QComboBox* m_room;
    LimitBox* m_amount;
    QLineEdit* m_number;
    QComboBox* m_serials;
    LimitBox* m_narration;
    QLabel* m_kindCaption;
    QLabel* m_name;
    QLabel* m_mobile;
    QLabel* m_words;
    QLabel* m_receivable;
    QLabel* m_received;
    QLabel* m_balance;
    QPushButton* m_save;
    QPushButton* m_edit;
    QPushButton* m_refresh;
    QPushButton* m_home;
    ChatOfferButton* m_whatsapp = nullptr;
    QFrame* m_kindPanel;
    QPushButton* m_advanceBtn;
    QPushButton* m_rentBtn;
    QPushButton* m_kindHome;
    QPushButton* m_import;
    QPushButton* m_request;
    QDialog* m_collection = nullptr;
    std::function<QString(QWidget*)> m_statementChooser;
    QTimer m_blink;
    bool m_blinkRed = false;
    Series m_series = Series::Advance;
    bool m_kindChosen = false;
    ReceiptAccount m_account;
    QString m_editSerial; // SerialNo being corrected
    QString m_editBed; // its bed
    QString m_signature;
    QPointer<QWidget> m_viewer;
    ProgressWindow* m_progress = nullptr;
    std::vector<int> m_steps;
};

QWidget* createRecieptsScreen(AppContext& ctx);

} // namespace kv::accounts
