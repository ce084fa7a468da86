/*
 * Shows the business settings on one screen, with bank, serial number and WhatsApp details in
 * panels that open over it, and stores them together. Fields made by makeField() are registered by
 * name in m_fields, which lets load() fill them and readForm() collect them without a list of
 * their own. Closing a panel only hides it; save() checks the start numbers and the UPI ID, writes
 * everything, and then refreshes the settings the program works with. A text snapshot taken after
 * load and after each save tells goBack() whether to ask about unsaved changes. The test buttons
 * send with the saved settings, not with those still being typed.
 */
#include "FrmUserSetup.h"

#include "BusinessSettings.h"

#include "accounts/UpiPayment.h"

#include "ui/ScreenParts.h"
#include "core/AppContext.h"
#include "ui/LimitBox.h"
#include "ui/PasswordBox.h"
#include "messaging/TestActions.h"

#include <QCheckBox>
#include <QDir>
#include <QFocusEvent>
#include <QFrame>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

namespace kv::setup {
namespace {

// Focus that comes and goes with a message box or the window itself is no entering or
// leaving of a field.
bool operatorMove(QEvent* e)
{
    // The cast does not check the type, so callers must test for a focus event first, as
    // eventFilter() does in the same condition.
    const auto reason = static_cast<QFocusEvent*>(e)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

QLabel* caption(const QString& text)
{
    auto* l = new QLabel(text);
    l->setObjectName(QStringLiteral("caption"));
    return l;
}

// The colour is left open: white is the resting state, and toggleBlink() alternates it with red on
// the bank line.
const QString kBankLineStyle = QStringLiteral(
    "QLabel { background: #1d4f91; border-radius: 3px; padding: 3px 8px; font-weight: bold; color: %1; }");

const QString kPanelKeptTip =
    QStringLiteral("Keeps these values on the screen and closes the panel; Save stores them");

} // namespace

// The order matters: the three boxes and the panels create the fields, the connections follow, and
// only then does load() fill them in. The snapshot of the saved state comes last.
FrmUserSetup::FrmUserSetup(AppContext& ctx, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_chooser(fileDialogChooser())
{
    setObjectName(QStringLiteral("FrmUserSetup"));
    setWindowTitle(QStringLiteral("Business Details"));

    auto* heading = screenHeading(QStringLiteral("Business Details"));

    auto* columns = new QHBoxLayout;
    columns->addWidget(buildBusinessBox(), 10);
    columns->addWidget(buildSmsBox(), 9);
    columns->addWidget(buildContactsBox(), 10);

    auto* tabLine = new QLabel(QStringLiteral("Use TAB to move into Next Field, SHIFT+TAB to go Back"));
    tabLine->setStyleSheet(QStringLiteral("color: #555;"));
    m_helpPicture = makeHelpPicture();
    m_helpPicture->setPixmap(helpImage(0, 40));
    m_help = makeHelpLine();
    m_save = new QPushButton(QStringLiteral(" &Save      "));
    m_save->setObjectName(QStringLiteral("CmdSave"));
    m_home = new QPushButton(QStringLiteral(" &Home"));
    m_home->setObjectName(QStringLiteral("AButton1"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_helpPicture);
    bottom->addWidget(m_help, 1);
    bottom->addWidget(m_save);
    bottom->addWidget(m_home);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(12, 4, 12, 4);
    lay->setSpacing(4);
    lay->addWidget(heading, 0, Qt::AlignHCenter);
    lay->addLayout(columns);
    lay->addWidget(tabLine);
    lay->addLayout(bottom);

    // The panels are children of the screen but in no layout, so they float above the columns and
    // are placed when they are opened.
    m_bankPanel = buildPanel(QStringLiteral("Bank Details"), "AButton2",
                             {{QStringLiteral("Bank Name"), "TxtBankName"},
                              {QStringLiteral("Account Name"), "TxtAccountName"},
                              {QStringLiteral("Account No"), "TxtAccountNo"},
                              {QStringLiteral("Branch"), "TxtBranch"},
                              {QStringLiteral("IFSC Code"), "TxtIFSCCode"},
                              {QStringLiteral("UPI ID"), "TxtUpiId"},
                              {QStringLiteral("UPI Payee Name"), "TxtUpiName"}});
    m_serialPanel = buildPanel(QStringLiteral("Serial Numbers"), "AButton4",
                               {{QStringLiteral("Form Number"), "TxtFormNo"},
                                {QStringLiteral("AR Number"), "txtARNo"},
                                {QStringLiteral("RR Number"), "TxtRRNo"}});
    m_whatsappPanel = new WhatsappPanel(this);

    // Whole in the smallest window (1000x650), Save and Home included, without scroll bars.
    setFixedSize(990, 520);

    m_rotator = new HelpRotator(m_help, this);
    // The blinking is only prepared here; load() starts it when no bank name is stored.
    m_blink.setInterval(300);
    connect(&m_blink, &QTimer::timeout, this, &FrmUserSetup::toggleBlink);
    connect(m_save, &QPushButton::clicked, this, &FrmUserSetup::save);
    connect(m_home, &QPushButton::clicked, this, &FrmUserSetup::goBack);
    connect(m_browse, &QPushButton::clicked, this, &FrmUserSetup::browseLogo);
    connect(m_testSms, &QPushButton::clicked, this, [this] { runTestSend(TestKind::Sms); });
    connect(m_testEmail, &QPushButton::clicked, this, [this] { runTestSend(TestKind::Email); });
    connect(m_whatsappPanel, &WhatsappPanel::testRequested, this,
            [this] { runTestSend(TestKind::Whatsapp); });
    connect(m_whatsappPanel, &WhatsappPanel::updateRequested, this,
            [this] { closePanel(m_whatsappPanel); });
    // Yes and No are two check boxes that switch each other off. Clearing one does not tick the
    // other, so both may be empty. load() runs after this connection, so a stored Yes takes the
    // same path, notice included.
    connect(m_yes, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        m_ctx.prompt->plain(
            QStringLiteral("You must have Internet access to enable software to send SMS to customers"));
        m_no->setChecked(false);
    });
    // The clearing sends another toggled signal, but with false, which both handlers ignore, so
    // the two do not call each other in a loop.
    connect(m_no, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_yes->setChecked(false);
    });

    if (ctx.navigator)
        ctx.navigator->setOperation(QStringLiteral("Business Details >> Add or Modify"));
    // The starting choice is No; it stands when load() finds nothing stored.
    m_yes->setChecked(false);
    m_no->setChecked(true);
    load();
    // Taken after load(), so the stored values themselves do not count as changes.
    m_savedState = state();
}

// The chosen logo is kept in a member and not in a field, so it is added by hand, set apart by a
// control character that is not normally typed.
QString FrmUserSetup::state() const { return typedState(this) + u'\x1f' + m_chosenLogo; }

bool FrmUserSetup::hasUnsavedChanges() const { return state() != m_savedState; }

// Creates a field from its definition, which gives the length, the allowed characters, the default
// text and whether it is a secret. The name must be known to businessField(), as the result is
// used without a test. Each name should be used once, since a second field would take the first
// one's place in m_fields.
LimitBox* FrmUserSetup::makeField(const char* name)
{
    const BusinessField* def = businessField(QLatin1String(name));
    const bool secret = def->kind == FieldKind::Secret || def->kind == FieldKind::SmsSecret;
    // Secrets get a PasswordBox, which is handled as a LimitBox everywhere else, so loading,
    // reading and Enter work alike for both.
    LimitBox* box = secret ? new PasswordBox(def->maxLength, def->allowed)
                           : new LimitBox(def->maxLength, def->allowed);
    box->setObjectName(QLatin1String(name));
    box->setText(def->defaultText);
    box->installEventFilter(this);
    // From here on the field takes part in load() and readForm(); a field made without this
    // function would have to be handled in both by hand.
    m_fields[QLatin1String(name)] = box;
    return box;
}

// The fields span two columns so that the logo row below can put the picture and its Browse button
// side by side.
QWidget* FrmUserSetup::buildBusinessBox()
{
    auto* box = new QGroupBox(QStringLiteral("Business"));
    auto* g = new QGridLayout(box);
    const std::pair<const char*, const char*> rows[] = {
        {"Name", "TxtCompanyName"}, {"Address", "TxtAdd1"},      {"City", "TxtAdd2"},
        {"Phone", "TxtPhone"},      {"Fax", "TxtFax"},           {"Web", "TxtPGWeb"},
        {"Mobile", "TxtPGMobile"},  {"Email ", "TxtCodeIntial"}, {"Password", "TxtEmailPass"}};
    int r = 0;
    for (const auto& [text, name] : rows) {
        g->addWidget(caption(QLatin1String(text)), r, 0);
        g->addWidget(makeField(name), r, 1, 1, 2);
        ++r;
    }
    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("PGLogo"));
    m_logo->setFixedSize(150, 72);
    m_logo->setAlignment(Qt::AlignCenter);
    m_logo->setStyleSheet(QStringLiteral("background: white; border: 1px solid #8a9ab0;"));
    m_browse = new QPushButton(QStringLiteral("&Browse"));
    m_browse->setObjectName(QStringLiteral("AButton3"));
    g->addWidget(caption(QStringLiteral("Logo")), r, 0, Qt::AlignTop);
    g->addWidget(m_logo, r, 1);
    g->addWidget(m_browse, r, 2, Qt::AlignBottom);
    // The empty row below the logo takes the spare height and keeps the rows above close together.
    g->setRowStretch(r + 1, 1);
    return box;
}

// The three gateway fields come from makeField(). The Webcode box is a text area outside m_fields,
// so load(), readForm() and checkWebcode() deal with it by name.
QWidget* FrmUserSetup::buildSmsBox()
{
    auto* box = new QGroupBox(QStringLiteral("SMS"));
    auto* g = new QGridLayout(box);
    g->addWidget(caption(QStringLiteral("Should I sent SMS automatically ??")), 0, 0, 1, 2);
    m_yes = new QCheckBox(QStringLiteral("Yes"));
    m_yes->setObjectName(QStringLiteral("Check1"));
    m_no = new QCheckBox(QStringLiteral("No"));
    m_no->setObjectName(QStringLiteral("Check2"));
    auto* ticks = new QHBoxLayout;
    ticks->addWidget(m_yes);
    ticks->addWidget(m_no);
    ticks->addStretch();
    g->addLayout(ticks, 1, 0, 1, 2);
    const std::pair<const char*, const char*> rows[] = {
        {"User ID", "TxtWebSMSUID"}, {"Password", "TxtWebSMSPASS"}, {"Sender ID", "TxtWebSMSSID"}};
    int r = 2;
    for (const auto& [text, name] : rows) {
        g->addWidget(caption(QLatin1String(text)), r, 0);
        g->addWidget(makeField(name), r, 1);
        ++r;
    }
    m_webcode = new QPlainTextEdit;
    m_webcode->setObjectName(QStringLiteral("TxtWebSMSCode"));
    // The example template is the starting text, and it stays when load() finds no settings or
    // finds SMS switched off.
    m_webcode->setPlainText(exampleWebcode());
    m_webcode->setTabChangesFocus(true);
    m_webcode->setFixedHeight(110);
    // Lets the filter check the template when the operator leaves it.
    m_webcode->installEventFilter(this);
    // The template takes at most its column's length.
    connect(m_webcode, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_webcode->toPlainText();
        if (text.size() > kWebcodeLength) {
            // Setting the shortened text would send textChanged again from inside its own handler;
            // the blocker holds that back.
            QSignalBlocker block(m_webcode);
            // The text is cut at its end, wherever the typing was: five characters pasted into the
            // middle of a full template push its last five out. The new text puts the cursor at
            // the start, so the next line moves it to the end.
            m_webcode->setPlainText(text.left(kWebcodeLength));
            m_webcode->moveCursor(QTextCursor::End);
        }
    });
    g->addWidget(caption(QStringLiteral("Webcode")), r, 0, Qt::AlignTop);
    g->addWidget(m_webcode, r, 1);
    ++r;
    m_testSms = new QPushButton(QStringLiteral("Send test SMS"));
    m_testSms->setObjectName(QStringLiteral("cmdTestSms"));
    m_testEmail = new QPushButton(QStringLiteral("Send test e-mail"));
    m_testEmail->setObjectName(QStringLiteral("cmdTestEmail"));
    m_testSms->setToolTip(
        QStringLiteral("Sends one SMS to the owner's mobile with the saved gateway settings"));
    m_testEmail->setToolTip(
        QStringLiteral("Sends one e-mail to the owner's address from the saved mail account"));
    auto* tests = new QHBoxLayout;
    tests->addWidget(m_testSms);
    tests->addWidget(m_testEmail);
    tests->addStretch();
    g->addLayout(tests, r, 0, 1, 2);
    g->setRowStretch(r + 1, 1);
    return box;
}

// Stacks the contact table, the day counts and the three lines that open the panels.
QWidget* FrmUserSetup::buildContactsBox()
{
    auto* box = new QGroupBox(QStringLiteral("Contacts and Reminders"));
    auto* v = new QVBoxLayout(box);
    auto* g = new QGridLayout;
    g->addWidget(caption(QStringLiteral("Mobile")), 0, 1);
    g->addWidget(caption(QStringLiteral("Email")), 0, 2);
    // Each row names the person and then the fields for mobile and mail. The names are the keys in
    // m_fields and must match the field definitions letter for letter, odd spellings included.
    const std::tuple<const char*, const char*, const char*> people[] = {
        {"Maintenance", "TxtMaintainMobile", "TxtMaintianEmail"},
        {"Room Ready", "TxtRoomReadyMobile", "TxtRommReadyEmail"},
        {"Accounts", "TxtAccountMobile", "TxtxAccountEmail"},
        {"Owner", "TxtOwnerMobile", "TxtOwnerEmail"}};
    int r = 1;
    for (const auto& [who, mobile, mail] : people) {
        g->addWidget(caption(QLatin1String(who)), r, 0);
        LimitBox* m = makeField(mobile);
        m->setFixedWidth(100);
        g->addWidget(m, r, 1);
        g->addWidget(makeField(mail), r, 2);
        ++r;
    }
    g->setColumnStretch(2, 1);
    v->addLayout(g);

    // A field for a short number: the same as makeField(), but narrow.
    auto small = [this](const char* name) {
        LimitBox* b = makeField(name);
        b->setFixedWidth(40);
        return b;
    };
    auto* d = new QGridLayout;
    d->addWidget(caption(QStringLiteral("Email Reports in ")), 0, 0);
    d->addWidget(small("TxtEmailReport"), 0, 1);
    d->addWidget(caption(QStringLiteral("Days")), 0, 3);
    m_birthday = new QCheckBox(QStringLiteral("Birthday Wish ?"));
    m_birthday->setObjectName(QStringLiteral("ChkBdayWish"));
    d->addWidget(m_birthday, 3, 2, 1, 3);
    d->addWidget(caption(QStringLiteral("Intimation           in Days")), 1, 0);
    d->addWidget(small("TxtIntimationDays"), 1, 1);
    d->addWidget(caption(QStringLiteral("Due Reminder sent before ")), 2, 0);
    d->addWidget(small("TxtDueReminder1"), 2, 1);
    d->addWidget(small("TxtDueReminder2"), 2, 2);
    d->addWidget(caption(QStringLiteral("Days")), 2, 3);
    d->addWidget(caption(QStringLiteral("Stay Duration (Months)")), 3, 0);
    d->addWidget(small("TxtDefaultStay"), 3, 1);
    d->addWidget(caption(QStringLiteral("Leaving Days : ")), 4, 0);
    d->addWidget(small("TxtVacat"), 4, 1);
    d->addWidget(caption(QStringLiteral("Days")), 4, 3);
    // Column 5 holds nothing and takes the spare width, so the short fields stay next to their
    // captions.
    d->setColumnStretch(5, 1);
    v->addLayout(d);

    m_bankLine = new QLabel(QStringLiteral("Click Here to Update Bank Details"));
    m_bankLine->setObjectName(QStringLiteral("Label42"));
    m_serialLine = new QLabel(QStringLiteral("Click Here to Update Serial Number"));
    m_serialLine->setObjectName(QStringLiteral("Label44"));
    m_whatsappLine = new QLabel(QStringLiteral("Click Here to Set Up WhatsApp"));
    m_whatsappLine->setObjectName(QStringLiteral("LblWhatsapp"));
    // Plain labels that work as links: the hand cursor shows it, and eventFilter() opens the
    // matching panel when the mouse button is released.
    for (QLabel* l : {m_bankLine, m_serialLine, m_whatsappLine}) {
        l->setCursor(Qt::PointingHandCursor);
        l->setStyleSheet(kBankLineStyle.arg(QStringLiteral("white")));
        l->installEventFilter(this);
        v->addWidget(l, 0, Qt::AlignLeft);
    }
    v->addStretch();
    return box;
}

// Builds a hidden panel with a row for each name and an Update button. Its fields join m_fields
// like the others, so they are loaded and saved even if the panel is never opened.
QFrame* FrmUserSetup::buildPanel(const QString& title, const char* buttonName,
                                 const std::vector<std::pair<QString, const char*>>& rows)
{
    auto* panel = new QFrame(this);
    // The title also decides the object name: any title other than "Bank Details" gives
    // "FraSerial", so a third panel built here would need a name of its own.
    panel->setObjectName(title == QLatin1String("Bank Details") ? QStringLiteral("FraBank")
                                                                : QStringLiteral("FraSerial"));
    panel->setFrameShape(QFrame::Box);
    // Tied to the object name so that the border is drawn round the panel only and not round the
    // frames inside it.
    panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: #e4ebf5; border: 2px solid #1d4f91; }")
                             .arg(panel->objectName()));
    auto* g = new QGridLayout(panel);
    auto* head = new QLabel(title);
    head->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px; color: #1d4f91;"));
    g->addWidget(head, 0, 0, 1, 2, Qt::AlignHCenter);
    int r = 1;
    for (const auto& [text, name] : rows) {
        g->addWidget(caption(text), r, 0);
        g->addWidget(makeField(name), r, 1);
        ++r;
    }
    auto* update = new QPushButton(QStringLiteral("&Update"));
    update->setObjectName(QLatin1String(buttonName));
    update->setToolTip(kPanelKeptTip);
    g->addWidget(update, r, 1, Qt::AlignRight);
    connect(update, &QPushButton::clicked, this, [this, panel] { closePanel(panel); });
    // Escape closes the panel as its Update does; the values stay for the screen's save.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), panel);
    // Escape acts only while the focus is in this panel, so the two panels' shortcuts do not get
    // in each other's way.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this, panel] { closePanel(panel); });
    // The height grows with the rows: the bank panel with 7 gets 70 + 34 * 7 = 308 pixels, the
    // serial panel with 3 gets 172.
    panel->setFixedSize(420, 70 + 34 * int(rows.size()));
    panel->hide();
    return panel;
}

// Fills the screen from the database. When nothing is stored yet it returns at once, and the
// defaults set while building remain. The password key is passed on for the stored secrets.
void FrmUserSetup::load()
{
    const std::optional<StoredBusiness> stored = loadBusiness(*m_ctx.db, m_ctx.secrets.passwordKey);
    if (!stored)
        return;
    // A stored name without a field on this screen is passed over.
    for (auto it = stored->fields.begin(); it != stored->fields.end(); ++it)
        if (LimitBox* f = field(it.key()))
            f->setText(it.value());
    // The stored template is shown only when SMS is on; otherwise the example text stays in the
    // box.
    if (stored->smsOn) {
        m_yes->setChecked(true);
        m_webcode->setPlainText(stored->webcode);
    } else {
        // With settings stored and SMS off, the starting tick on No is taken away, and neither box
        // is ticked.
        m_no->setChecked(false);
    }
    m_birthday->setChecked(stored->birthday);
    // The flag goes along so that the panel knows about a stored token.
    m_whatsappPanel->setSettings(stored->whatsapp, stored->whatsappTokenStored);
    // The blinking line draws the operator to the bank details while no bank name is stored.
    if (stored->bankName.isEmpty())
        m_blink.start();
    if (!stored->logoName.isEmpty())
        showPicture(m_logo, QDir(m_ctx.programFolder).filePath(stored->logoName));
}

// Gives null for an unknown name. load() tests for that because its names come from outside; calls
// with a fixed name rely on the field having been built.
LimitBox* FrmUserSetup::field(const QString& name) const
{
    auto it = m_fields.find(name);
    return it == m_fields.end() ? nullptr : it->second;
}

// Each tick of the timer swaps the colour of the bank line between red and white.
void FrmUserSetup::toggleBlink()
{
    m_blinkRed = !m_blinkRed;
    m_bankLine->setStyleSheet(
        kBankLineStyle.arg(m_blinkRed ? QStringLiteral("red") : QStringLiteral("white")));
}

// Centres the panel on the fixed screen: with 990 x 520 and a panel of 420 x 308 it lands at 285,
// 106. Raising it puts it above the columns and any other open panel.
void FrmUserSetup::showBankPanel()
{
    m_bankPanel->move((width() - m_bankPanel->width()) / 2, (height() - m_bankPanel->height()) / 2);
    m_bankPanel->raise();
    m_bankPanel->show();
    field(QStringLiteral("TxtBankName"))->setFocus();
}

void FrmUserSetup::showWhatsappPanel()
{
    // Brought to the size of its contents first, because the centring below uses the width and
    // height.
    m_whatsappPanel->adjustSize();
    m_whatsappPanel->move((width() - m_whatsappPanel->width()) / 2,
                          (height() - m_whatsappPanel->height()) / 2);
    m_whatsappPanel->raise();
    m_whatsappPanel->show();
    m_whatsappPanel->way()->setFocus();
}

// Update (or Escape) on a panel keeps its values on the screen; they are stored by Save,
// which the help line says. A UPI ID is checked here already, where it was typed.
bool FrmUserSetup::closePanel(QFrame* panel)
{
    // Only the bank panel holds a UPI ID. A refused one keeps the panel open with the field
    // selected, whether the operator pressed Update or Escape.
    if (panel == m_bankPanel && !checkUpi())
        return false;
    panel->hide();
    // A panel that is neither of the first two is taken as the WhatsApp panel, so a further panel
    // needs its own case here.
    const QString what = panel == m_bankPanel      ? QStringLiteral("Bank details")
        : panel == m_serialPanel                   ? QStringLiteral("Serial numbers")
                                                   : QStringLiteral("WhatsApp settings");
    const QString text = what + QStringLiteral(" kept on the screen: press Save to store them.");
    m_help->setText(text);
    showStatusWord(this, text);
    // Leads straight to the step that is still needed: Enter or Space there stores the values.
    m_save->setFocus();
    return true;
}

// Shows the problem and puts the operator on the field; true means there is nothing to correct.
// Both closePanel() and save() rely on it, so a wrong ID stops the save even when its panel was
// never opened.
bool FrmUserSetup::checkUpi()
{
    LimitBox* upi = field(QStringLiteral("TxtUpiId"));
    const auto problem = accounts::checkUpiId(upi->text());
    if (!problem)
        return true;
    m_ctx.prompt->warning(*problem);
    // When called from save() the panel may be hidden, and a field in a hidden panel cannot take
    // the focus. Opening the panel focuses the bank name, so the UPI field gets the focus
    // afterwards.
    if (!m_bankPanel->isVisible())
        showBankPanel();
    upi->setFocus();
    upi->selectAll();
    return false;
}

void FrmUserSetup::showSerialPanel()
{
    m_serialPanel->move((width() - m_serialPanel->width()) / 2, (height() - m_serialPanel->height()) / 2);
    m_serialPanel->raise();
    m_serialPanel->show();
    field(QStringLiteral("TxtFormNo"))->setFocus();
}

// Handles the clickable lines, Enter, and the entering and leaving of fields in one place. Only
// Enter in a field is consumed; all other events go on to the widget.
bool FrmUserSetup::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonRelease) {
        if (watched == m_bankLine)
            showBankPanel();
        else if (watched == m_serialLine)
            showSerialPanel();
        else if (watched == m_whatsappLine)
            showWhatsappPanel();
    } else if (type == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Limited to the single-line fields: in the Webcode box Enter still starts a new line.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<LimitBox*>(watched)) {
            focusNextChild();
            return true;
        }
    } else if (type == QEvent::FocusIn && operatorMove(event)) {
        // The notice appears each time the operator enters the business mail field. Closing it
        // returns the focus with a window reason, which operatorMove() rejects; otherwise the
        // notice would open again without end.
        if (watched == field(QStringLiteral("TxtCodeIntial")))
            m_ctx.prompt->plain(QStringLiteral("As of now I am supporting only Gmail, if you dont have "
                                               "gmail then please do open and update me"));
    } else if (type == QEvent::FocusOut && operatorMove(event) && !m_leaving) {
        // The business's address and mobile are offered as the owner's; an empty one would
        // only wipe what the owner's fields hold.
        auto offer = [this](const char* from, const char* to) {
            // Spaces alone count as empty, but a real value is copied exactly as typed. It
            // replaces what the owner's field held before.
            const QString text = field(QLatin1String(from))->text();
            if (!text.trimmed().isEmpty())
                field(QLatin1String(to))->setText(text);
        };
        if (watched == field(QStringLiteral("TxtCodeIntial")))
            offer("TxtCodeIntial", "TxtOwnerEmail");
        else if (watched == field(QStringLiteral("TxtPGMobile")))
            offer("TxtPGMobile", "TxtOwnerMobile");
        else if (watched == m_webcode)
            checkWebcode();
    }
    return QWidget::eventFilter(watched, event);
}

// Runs when the operator leaves the template: it marks the part in question, shows the message and
// brings the focus back.
void FrmUserSetup::checkWebcode()
{
    // The namespace is needed because this method has the same name and would hide the function
    // that does the checking.
    const WebcodeCheck check = setup::checkWebcode(m_webcode->toPlainText());
    // A negative start means there is no part to mark; a message may still follow.
    if (check.selStart >= 0) {
        QTextCursor c = m_webcode->textCursor();
        c.setPosition(check.selStart);
        // Keeping the anchor turns the move into a selection: a start of 5 and a length of 3 mark
        // the characters from position 5 up to 8.
        c.setPosition(check.selStart + check.selLength, QTextCursor::KeepAnchor);
        m_webcode->setTextCursor(c);
    }
    if (!check.message.isEmpty()) {
        m_ctx.prompt->info(check.message);
        m_webcode->setFocus();
    }
}

// Takes a copy of the whole screen for checking and saving. The fields of closed panels are
// included, because m_fields does not depend on what is visible.
BusinessForm FrmUserSetup::readForm() const
{
    BusinessForm form;
    for (const auto& [name, box] : m_fields)
        form.fields.insert(name, box->text());
    form.webcode = m_webcode->toPlainText();
    form.smsYes = m_yes->isChecked();
    form.smsNo = m_no->isChecked();
    form.birthday = m_birthday->isChecked();
    form.chosenLogo = m_chosenLogo;
    form.whatsapp = m_whatsappPanel->settings();
    return form;
}

// Returns true only when everything is stored; goBack() uses this to decide whether it may leave.
// Both checks come before the database is touched, so a rejected value stores nothing.
bool FrmUserSetup::save()
{
    BusinessSaveResult result;
    const BusinessForm form = readForm();
    if (const auto problem = checkStartNumbers(form)) {
        m_ctx.prompt->warning(problem->message);
        // The panel is opened first because it focuses its own first field; the field with the
        // problem takes the focus after that.
        showSerialPanel();
        field(problem->field)->setFocus();
        field(problem->field)->selectAll();
        return false;
    }
    if (!checkUpi())
        return false;
    try {
        result = saveBusiness(*m_ctx.db, m_ctx.secrets.passwordKey, form, m_ctx.today());
    } catch (const DbError& e) {
        m_ctx.prompt->critical(QStringLiteral("The settings could not be saved: ")
                               + QString::fromUtf8(e.what()));
        return false;
    }
    // Reported by the store rather than checked above. The cursor goes to the name, and the screen
    // keeps what was typed.
    if (result == BusinessSaveResult::NameMissing) {
        field(QStringLiteral("TxtCompanyName"))->setFocus();
        return false;
    }
    m_whatsappPanel->token()->clear(); // stored now; never shown again
    // Taken after the token field is emptied, so that emptying it does not look like an unsaved
    // change.
    m_savedState = state();
    // Every screen and rule works with what is saved from now on: no restart.
    m_ctx.refreshSettings();
    m_ctx.prompt->plain(savedMessage(result));
    // After the message, so the help line still shows the outcome once the box is closed.
    m_help->setText(savedHelpLine(result));
    return true;
}

// The logo file is copied as soon as it is chosen, while its name is stored with the next save.
void FrmUserSetup::browseLogo()
{
    const QString chosen = m_chooser ? m_chooser(this, QString::fromLatin1(kPictureFilter)) : QString();
    if (chosen.isEmpty())
        return;
    const QString name = logoFileName(chosen);
    QString error;
    // The name is kept only after a good copy, so a failed one leaves the previous logo choice in
    // place.
    if (!copyPicture(chosen, QDir(m_ctx.programFolder).filePath(name), &error)) {
        m_ctx.prompt->critical(QStringLiteral("The logo could not be copied; the old one is kept.\n")
                               + error);
        return;
    }
    showPicture(m_logo, chosen);
    // Becomes part of state(), so choosing a logo with a new name counts as an unsaved change.
    m_chosenLogo = name;
}

void FrmUserSetup::goBack()
{
    if (hasUnsavedChanges()) {
        const PromptAnswer answer = m_ctx.prompt->question(QString::fromLatin1(kUnsavedQuestion), Prompt::defaultTitle(),
                                                           PromptButtons::YesNoCancel, PromptAnswer::Yes);
        // Cancel stays on the screen, and so does Yes when the save fails, so nothing typed is
        // lost that way. No leaves and drops the changes.
        if (answer == PromptAnswer::Cancel || (answer == PromptAnswer::Yes && !save()))
            return;
    }
    // From here on the filter ignores fields losing the focus; otherwise leaving would copy values
    // to the owner's fields or open the template message.
    m_leaving = true;
    m_blink.stop();
    if (!m_ctx.navigator)
        return;
    if (!m_ctx.navigator->open(kv::Screen::System))
        m_ctx.navigator->showHome();
}

// Created without a parent, so whoever calls this has to take over the screen.
QWidget* createUserSetupScreen(AppContext& ctx) { return new FrmUserSetup(ctx); }

// The test actions use what is saved: the operator saves, then tests, without a restart.
void FrmUserSetup::runTestSend(TestKind kind)
{
    if (!m_ctx.db)
        return;
    // Comes before the settings are used below, so the test sees the same values as the rest of
    // the program.
    m_ctx.refreshSettings(); // what is saved, also by another desk
    const SettingsSnapshot& saved = m_ctx.settings;
    const std::initializer_list<QPushButton*> buttons = {m_testSms, m_testEmail,
                                                         m_whatsappPanel->testButton()};
    // All three are locked during a test, so a second one cannot be started from this screen
    // before the first has reported.
    for (QPushButton* b : buttons)
        b->setEnabled(false);
    // Passed to the send functions as the last step of a test; the buttons stay locked until it is
    // called.
    auto done = [this](const TestSendOutcome& outcome) {
        m_testSms->setEnabled(true);
        m_testEmail->setEnabled(true);
        // The WhatsApp button comes back only when the second entry of the way list is chosen,
        // whichever test was running.
        m_whatsappPanel->testButton()->setEnabled(m_whatsappPanel->way()->currentIndex() == 1);
        if (outcome.ok)
            m_ctx.prompt->info(outcome.report);
        else
            m_ctx.prompt->warning(outcome.report);
    };
    // The receiver is taken from the screen even if not saved yet; the fallback is used only when
    // that field is empty.
    const auto typed = [this](const char* name, const QString& fallback) {
        const QString t = field(QString::fromLatin1(name))->text();
        return t.isEmpty() ? fallback : t;
    };
    // An empty owner's mobile gives way to the business mobile on the screen. SMS and WhatsApp
    // tests share this number.
    const QString ownerMobile = typed("TxtOwnerMobile", field(QStringLiteral("TxtPGMobile"))->text());
    switch (kind) {
    case TestKind::Sms:
        startTestSms(m_ctx, ownerMobile, this, done);
        break;
    case TestKind::Whatsapp:
        startTestWhatsapp(m_ctx, ownerMobile, this, done);
        break;
    case TestKind::Email:
        // Without an owner's address the mail goes to the saved mail account itself.
        startTestEmail(m_ctx, typed("TxtOwnerEmail", saved.mailUser), this, done);
        break;
    }
}

} // namespace kv::setup
