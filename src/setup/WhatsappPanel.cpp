/*
 * Builds the WhatsApp settings panel and moves values between its fields and a WhatsappSettings.
 * setSettings fills the fields and settings reads them back; the buttons and Escape only emit
 * signals, so storing is left to the receiver. The chosen way decides which fields can be edited,
 * and wayChanged applies that to the fields, the test button and the help text. The rows of the
 * message kinds sit in one array indexed by kind, which building, filling and reading share.
 */
#include "WhatsappPanel.h"

#include "ui/LimitBox.h"
#include "ui/PasswordBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace kv::setup {
namespace {

// These words are captions and values at once: setSettings looks up channelsText() among them, and
// settings passes the chosen word to fromChannelsText. A changed word has to match on both sides.
const QStringList kChannelChoices = {QStringLiteral("SMS"), QStringLiteral("WhatsApp"),
                                     QStringLiteral("Both")};
// Template names are lower-case letters, digits and underscores; language codes like en_US.
const QString kTemplateChars =
    QStringLiteral("abcdefghijklmnopqrstuvwxyz") + Chars::Digits + QLatin1Char('_');
const QString kLanguageChars = Chars::Alnum + QLatin1Char('_');

// The key ends the object names of a kind's fields; hyphens are taken out, so a name like "a-b"
// gives "ab".
QString kindKey(MessageKind k)
{
    QString name = messageKindName(k);
    return name.replace(QLatin1Char('-'), QString());
}

} // namespace

WhatsappPanel::WhatsappPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("FraWhatsapp"));
    setFrameShape(QFrame::Box);
    // The selector names this one frame. QLabel is a QFrame too, so a plain QFrame rule would draw
    // the border around each label in the panel.
    setStyleSheet(QStringLiteral("QFrame#FraWhatsapp { background: #e4ebf5; border: 2px solid #1d4f91; }"));
    auto* g = new QGridLayout(this);
    auto* head = new QLabel(QStringLiteral("WhatsApp"));
    head->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12pt;"));
    g->addWidget(head, 0, 0, 1, 5, Qt::AlignHCenter);

    m_way = new QComboBox;
    m_way->setObjectName(QStringLiteral("CmbWhatsappWay"));
    m_way->addItems({QStringLiteral("Click to chat"), QStringLiteral("Business API")});
    m_wayHelp = new QLabel;
    m_wayHelp->setWordWrap(true);
    g->addWidget(new QLabel(QStringLiteral("Send WhatsApp by")), 1, 0);
    g->addWidget(m_way, 1, 1, 1, 2);
    g->addWidget(m_wayHelp, 2, 0, 1, 5);

    auto* phoneId = new LimitBox(30, Chars::Digits);
    phoneId->setObjectName(QStringLiteral("TxtWhatsappPhoneId"));
    phoneId->setPlaceholderText(QStringLiteral("from Meta's WhatsApp Business settings"));
    // Operators mix it up with the phone number itself.
    phoneId->setExpected(QStringLiteral("the \"Phone number ID\" (digits, not the phone number) that Meta's "
                                        "WhatsApp Business settings show for the number, under API Setup"));
    // The member is a plain QLineEdit pointer, so the calls that belong to LimitBox are made
    // through the local variable first.
    m_phoneId = phoneId;
    m_token = new PasswordBox(600, QString());
    m_token->setObjectName(QStringLiteral("TxtWhatsappToken"));
    g->addWidget(new QLabel(QStringLiteral("Phone number id")), 3, 0);
    g->addWidget(m_phoneId, 3, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Access token")), 4, 0);
    g->addWidget(m_token, 4, 1, 1, 4);

    // Rows 0 to 4 hold the title, the way, its help text, the phone number id and the token.
    int r = 5;
    const QStringList heads = {QStringLiteral("Message"), QStringLiteral("Send by"),
                               QStringLiteral("Template"), QStringLiteral("Language"), QStringLiteral("PDF")};
    for (int c = 0; c < heads.size(); ++c) {
        auto* l = new QLabel(heads[c]);
        l->setStyleSheet(QStringLiteral("font-weight: bold;"));
        g->addWidget(l, r, c);
    }
    ++r;
    for (MessageKind kind : kMessageKinds) {
        // The kind's numeric value is the index, here and in the accessors, so the values of
        // kMessageKinds must stay below the size of the array.
        KindRow& row = m_rows[size_t(kind)];
        row.channels = new QComboBox;
        row.channels->setObjectName(QStringLiteral("CmbChannels_") + kindKey(kind));
        row.channels->addItems(kChannelChoices);
        row.templateName = new LimitBox(100, kTemplateChars);
        row.templateName->setObjectName(QStringLiteral("TxtTemplate_") + kindKey(kind));
        row.templateName->setPlaceholderText(QStringLiteral("none: a text message"));
        row.language = new LimitBox(10, kLanguageChars);
        row.language->setObjectName(QStringLiteral("TxtLanguage_") + kindKey(kind));
        row.language->setPlaceholderText(QStringLiteral("en"));
        row.language->setMaximumWidth(90);
        g->addWidget(new QLabel(messageKindCaption(kind)), r, 0);
        g->addWidget(row.channels, r, 1);
        g->addWidget(row.templateName, r, 2);
        g->addWidget(row.language, r, 3);
        // For the other kinds the document pointer stays null, and code that uses it has to test
        // it first.
        if (kindHasDocument(kind)) {
            row.document = new QCheckBox;
            row.document->setObjectName(QStringLiteral("ChkDocument_") + kindKey(kind));
            row.document->setToolTip(
                QStringLiteral("Send the PDF with the message (a template needs a document header)"));
            g->addWidget(row.document, r, 4, Qt::AlignHCenter);
        }
        ++r;
    }
    // Spare width goes to the template names, the longest entries of the table.
    g->setColumnStretch(2, 1);
    auto* update = new QPushButton(QStringLiteral("&Update"));
    update->setObjectName(QStringLiteral("AButton5"));
    m_test = new QPushButton(QStringLiteral("Send test WhatsApp"));
    m_test->setObjectName(QStringLiteral("cmdTestWhatsapp"));
    m_test->setToolTip(
        QStringLiteral("Sends one text message to the owner's mobile with the saved Business API "
                       "settings (save first)"));
    connect(m_test, &QPushButton::clicked, this, &WhatsappPanel::testRequested);
    // r has moved past the last kind by now, so the buttons land below the table however many
    // kinds there are.
    g->addWidget(m_test, r, 0, 1, 2, Qt::AlignLeft);
    g->addWidget(update, r, 3, 1, 2, Qt::AlignRight);
    update->setToolTip(
        QStringLiteral("Keeps these values on the screen and closes the panel; Save stores them"));
    connect(update, &QPushButton::clicked, this, &WhatsappPanel::updateRequested);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape acts only while the focus is inside the panel; the default window-wide context would
    // also catch it elsewhere on the screen.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &WhatsappPanel::updateRequested);
    connect(m_way, &QComboBox::currentIndexChanged, this, [this] { wayChanged(); });
    // The first entry became current when the items were added, before the connection existed, so
    // the starting state has to be applied by hand.
    wayChanged();
    setFixedWidth(640);
    // An explicit hide keeps the panel closed when its parent is shown; the screen has to open it.
    hide();
}

void WhatsappPanel::wayChanged()
{
    // Index 1 is "Business API" by the order of addItems in the constructor. setSettings and
    // settings rely on the same position.
    const bool api = m_way->currentIndex() == 1;
    m_wayHelp->setText(
        api ? QStringLiteral("Messages go from the Business API in the background, like SMS. Without a "
                             "template only tenants who wrote within 24 hours receive them.")
            : QStringLiteral("The screen that made a message offers \"Send on WhatsApp\", which opens "
                             "it in the web browser to send from your own WhatsApp."));
    // Disabling leaves the contents alone, so switching the way back and forth loses nothing and
    // settings still reads these fields.
    m_phoneId->setEnabled(api);
    m_token->setEnabled(api);
    m_test->setEnabled(api);
    for (KindRow& row : m_rows) {
        row.templateName->setEnabled(api);
        row.language->setEnabled(api);
        if (row.document)
            row.document->setEnabled(api);
    }
}

void WhatsappPanel::setSettings(const WhatsappSettings& s, bool tokenStored)
{
    m_way->setCurrentIndex(s.way == WhatsappWay::CloudApi ? 1 : 0);
    m_phoneId->setText(s.phoneNumberId);
    // Emptied on each fill, so only the placeholder tells whether a token is stored, and a token
    // that settings returns was typed after this call.
    m_token->clear();
    m_token->setPlaceholderText(tokenStored ? QStringLiteral("stored; type a new one to replace it")
                                            : QStringLiteral("none stored"));
    for (MessageKind kind : kMessageKinds) {
        const KindChannels& k = s.of(kind);
        KindRow& row = m_rows[size_t(kind)];
        // A text that is not among the choices gives index -1, which leaves the box with nothing
        // selected.
        row.channels->setCurrentIndex(int(kChannelChoices.indexOf(k.channelsText())));
        row.templateName->setText(k.templateName);
        row.language->setText(k.templateLanguage);
        if (row.document)
            row.document->setChecked(k.sendDocument);
    }
    // The index change at the top emits its signal only when the index really differs, so the
    // state is applied here in either case.
    wayChanged();
}

WhatsappSettings WhatsappPanel::settings() const
{
    WhatsappSettings s;
    s.way = m_way->currentIndex() == 1 ? WhatsappWay::CloudApi : WhatsappWay::ClickToChat;
    s.phoneNumberId = m_phoneId->text().trimmed();
    s.accessToken = m_token->text().trimmed();
    for (MessageKind kind : kMessageKinds) {
        const KindRow& row = m_rows[size_t(kind)];
        // The channels create the value and the template fields are then added to it, so this line
        // has to come before the assignments below.
        KindChannels k = KindChannels::fromChannelsText(row.channels->currentText());
        k.templateName = row.templateName->text().trimmed();
        k.templateLanguage = row.language->text().trimmed();
        // A kind without a check box reports false.
        k.sendDocument = row.document && row.document->isChecked();
        s.of(kind) = k;
    }
    return s;
}

} // namespace kv::setup
