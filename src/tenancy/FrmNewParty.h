#pragma once
// FrmNewParty: admits a tenant into a vacant bed, or reopens an admission by its form number
// (F2 lists them, F5 loads one) and saves it again. The rules are in Admission.h.

#include "Admission.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;

namespace kv {
class AppContext;
class LimitBox;
class ChatOfferButton;
class ProgressWindow;
} // namespace kv

namespace kv::tenancy {

inline constexpr const char* kAdmissionOperation = "New Tenant Addition or Existing Updation ";
inline constexpr const char* kAdmissionHelp =
    "Press F2 to get Old Form Number and after selecting press F5 to Retrive data.";
inline constexpr const char* kEmailExpected = "an e-mail address such as name@example.com";
inline constexpr const char* kNoRooms =
    "Please add Room Details, without this you can not enroll any one !!!";

class FrmNewParty : public QWidget {
    Q_OBJECT
public:
    enum class Mode { New, Retrieve, Update };

    explicit FrmNewParty(AppContext& ctx, QWidget* parent = nullptr);
    ~FrmNewParty() override;

    Mode mode() const { return m_mode; }
    QTabWidget* tabs() const { return m_tabs; }
    // A field by its object name (TxtName, CmbFormNo, DtpDOB, ...).
    QWidget* field(const QString& name) const;
    // Every field and button in the order Tab visits them.
    std::vector<QWidget*> tabOrder() const;
    QLabel* totalBookings() const { return m_totalBookings; }
    QLabel* bookedByCount() const { return m_bookedByCount; }
    QLabel* refCount() const { return m_refCount; }
    QLabel* roomType() const { return m_roomType; }
    QLabel* preBookingNotice() const { return m_notice; }
    QLabel* proofsStatus() const { return m_proofsStatus; }
    QPushButton* saveButton() const { return m_save; }
    ChatOfferButton* whatsappButton() const { return m_whatsapp; }
    // The stored document of a kind (its file name); a scan picked since is stored at Save.
    QString documentName(int kind) const { return m_documents.at(size_t(kind)); }
    bool hasPickedScan(int kind) const { return m_picked.at(size_t(kind)).has_value(); }
    QWidget* viewer() const { return m_viewer; }

    // The open-file dialog of the "&Browse" buttons; tests give their own.
    using FileChooser = std::function<QString(QWidget* parent, const QString& filter)>;
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    void save();
    void pickDocument(int kind);
    void retrieveList(); // F2
    void loadAdmission(); // F5 in retrieve mode
    void goHome();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // saveAdmission and the welcome messages in one transaction.
    SaveOutcome saveWithMessages(const Admission& fields);
    void buildTab1(QWidget* page);
    void buildTab2(QWidget* page);
    void buildTab3(QWidget* page);
    void fillLists();
    void enterPressed(QWidget* w);
    void focusLeft(QWidget* w);
    void focusNext(QWidget* w);
    void computeAge();
    void bedDetails();
    void bedsForSex();
    void showCount(QComboBox* combo);
    void zeroFillFormNo();
    bool checkFormNo(); // true when the warning was shown
    Admission fromFields() const;
    void toFields(const Admission& a);
    void showDocumentPicture(int kind, const QByteArray& data);
    void enterUpdateMode();
    void setBusy(ProgressWindow* progress);
    void endBusy(ProgressWindow* progress);
    bool documentKeyMissing();

    AppContext& m_ctx;
    Mode m_mode = Mode::New;
    std::optional<LoadedAdmission> m_loaded;
    std::array<QString, 6> m_documents;
    PickedScans m_picked; // scans picked since the last save, stored by the next one
    std::array<QLabel*, 6> m_pictures{};
    QString m_signature;
    FileChooser m_chooser;

    QTabWidget* m_tabs = nullptr;
    QComboBox* m_formNo = nullptr;
    QDateEdit* m_formDate = nullptr;
    LimitBox* m_name = nullptr;
    QDateEdit* m_dob = nullptr;
    LimitBox* m_age = nullptr;
    LimitBox* m_email = nullptr;
    LimitBox* m_mobile = nullptr;
    LimitBox* m_whatsApp = nullptr;
    QComboBox* m_sex = nullptr;
    QComboBox* m_bed = nullptr;
    LimitBox* m_deposit = nullptr;
    LimitBox* m_rent = nullptr;
    QDateEdit* m_joining = nullptr;
    QComboBox* m_bookedBy = nullptr;
    QComboBox* m_ref = nullptr;
    LimitBox* m_refMobile = nullptr;
    LimitBox* m_parentName = nullptr;
    QComboBox* m_medical = nullptr;
    QComboBox* m_insurer = nullptr;
    LimitBox* m_cardName = nullptr;
    LimitBox* m_insuranceContact = nullptr;
    QLabel* m_totalBookings = nullptr;
    QLabel* m_bookedByCount = nullptr;
    QLabel* m_refCount = nullptr;
    QLabel* m_roomType = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_proofsStatus = nullptr;
    QPushButton* m_save = nullptr;
    ChatOfferButton* m_whatsapp = nullptr;
    std::vector<ChatOffer> m_chatOffers; // made by the save under way
    QPushButton* m_save3 = nullptr;
    QPointer<QWidget> m_viewer;

    // Every field in Enter order, with the column it fills ("" for none).
    struct Field {
        QWidget* widget;
        QString column;
    };
    std::vector<Field> m_fields;
};

QWidget* createAdmissionScreen(AppContext& ctx);

} // namespace kv::tenancy
