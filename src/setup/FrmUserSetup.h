/*
 * Declares a QWidget form that keeps its text boxes in a map by name and its other controls in
 * plain pointers, with getters through which outside code can look at them. The form's content can
 * be put into one string by state(), and m_savedState holds that of the last load or save, so the
 * two belong together. The bank and serial panels are frames inside the form, with one
 * closePanel() for them. A timer held as a member carries the blinking of the bank line.
 */
#pragma once
// FrmUserSetup: the business's details and the settings that steer the other screens.

#include "SetupCommon.h"
#include "SetupScreens.h"
#include "WhatsappPanel.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <map>

class QCheckBox;
class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace kv {
class AppContext;
class LimitBox;
} // namespace kv

namespace kv::setup {
// Declared without its fields, which is enough for readForm() to name it as a return type; code
// that calls readForm() needs the full definition.
struct BusinessForm;

class FrmUserSetup : public QWidget {
    Q_OBJECT
public:
    explicit FrmUserSetup(AppContext& ctx, QWidget* parent = nullptr);

    LimitBox* field(const QString& name) const;
    QPlainTextEdit* webcode() const { return m_webcode; }
    QCheckBox* smsYes() const { return m_yes; }
    QCheckBox* smsNo() const { return m_no; }
    QLabel* helpLine() const { return m_help; }
    QLabel* bankLine() const { return m_bankLine; }
    QFrame* bankPanel() const { return m_bankPanel; }
    QFrame* serialPanel() const { return m_serialPanel; }
    QLabel* whatsappLine() const { return m_whatsappLine; }
    WhatsappPanel* whatsappPanel() const { return m_whatsappPanel; }
    // Answered from the timer itself, so there is no second flag that could disagree with it.
    bool bankLineBlinking() const { return m_blink.isActive(); }
    HelpRotator* helpRotator() const { return m_rotator; }
    // Kept for the messaging tools; hidden until they are connected.
    QPushButton* testSmsButton() const { return m_testSms; }
    QPushButton* testEmailButton() const { return m_testEmail; }
    QString chosenLogo() const { return m_chosenLogo; }

    // The open-file dialog; tests give their own.
    void setPictureChooser(PictureChooser chooser) { m_chooser = std::move(chooser); }

    // False when a check refused the values or they could not be stored.
    bool save();
    bool hasUnsavedChanges() const;
    void browseLogo();
    void goBack();
    void showBankPanel();
    void showSerialPanel();
    void showWhatsappPanel();

protected:
    // Sees the events of objects this form is installed on as a filter; returning true keeps an
    // event from reaching its object.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LimitBox* makeField(const char* name);
    QWidget* buildBusinessBox();
    QWidget* buildSmsBox();
    QWidget* buildContactsBox();
    QFrame* buildPanel(const QString& title, const char* buttonName,
                       const std::vector<std::pair<QString, const char*>>& rows);
    void load();
    QString state() const;
    bool closePanel(QFrame* panel);
    bool checkUpi();
    void checkWebcode();
    void toggleBlink();
    BusinessForm readForm() const;

    enum class TestKind { Sms, Email, Whatsapp };
    void runTestSend(TestKind kind);

    // Held by reference, so the context has to outlive the form.
    AppContext& m_ctx;
    std::map<QString, LimitBox*> m_fields;
    QPlainTextEdit* m_webcode = nullptr;
    QCheckBox* m_yes = nullptr;
    QCheckBox* m_no = nullptr;
    QCheckBox* m_birthday = nullptr;
    QLabel* m_logo = nullptr;
    QLabel* m_help = nullptr;
    QLabel* m_helpPicture = nullptr;
    QLabel* m_bankLine = nullptr;
    QLabel* m_serialLine = nullptr;
    QFrame* m_bankPanel = nullptr;
    QFrame* m_serialPanel = nullptr;
    QLabel* m_whatsappLine = nullptr;
    WhatsappPanel* m_whatsappPanel = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_home = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_testSms = nullptr;
    QPushButton* m_testEmail = nullptr;
    HelpRotator* m_rotator = nullptr;
    // Held by value, so it ends with the form's members, before the QWidget destructor deletes
    // child widgets.
    QTimer m_blink;
    bool m_blinkRed = false;
    bool m_leaving = false;
    QString m_chosenLogo;
    QString m_savedState; // what was loaded or last saved
    PictureChooser m_chooser;
};

} // namespace kv::setup
