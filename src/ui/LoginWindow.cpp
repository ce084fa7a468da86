/*
 * Asks for a user name and password and emits loggedIn() once the account accepts them. Each field
 * shows its caption as real text in grey, and a property on the field tells that hint from typed
 * text, so the fields are read through typedUser() and typedPassword(). One event filter on both
 * fields and the two clickable labels lifts the hints, handles Enter and Escape and answers
 * clicks. A failed login shows a message and resets the fields for another try.
 */
#include "LoginWindow.h"

#include "core/AppContext.h"
#include "core/Artwork.h"
#include "PasswordBox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kv {
namespace {
const QString kUserHint = QStringLiteral("User Name");
const QString kPassHint = QStringLiteral("Password");
// Dynamic property that is true while the field's text is only its hint. It has to change together
// with the text, which showHint() sees to.
const char* kHintProperty = "kvShowingHint";
} // namespace

void confirmQuit(AppContext& ctx)
{
    if (ctx.prompt->question(QStringLiteral("Do you really want to quit kve?"), QStringLiteral("DORVL"),
                             PromptButtons::YesNo, PromptAnswer::No)
        == PromptAnswer::Yes)
        ctx.terminate(0);
}

LoginWindow::LoginWindow(AppContext& ctx, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_ctx(ctx), m_user(new LimitBox(50)),
      m_pass(new PasswordBox(50)), m_login(new QPushButton(QStringLiteral("Login"))), m_logo(new QLabel),
      m_close(new QLabel(QStringLiteral("\u2715")))
{
    setObjectName(QStringLiteral("frmLogin"));
    setFixedSize(460, 300);
    m_background = commonBackground(ctx.programFolder);
    m_user->setObjectName(QStringLiteral("txtUser"));
    m_pass->setObjectName(QStringLiteral("txtPass"));
    // The fields' captions are the grey hints inside them; assistive tools get them as names.
    m_user->setAccessibleName(kUserHint);
    m_pass->setAccessibleName(kPassHint);
    m_login->setObjectName(QStringLiteral("AButton1"));
    m_logo->setObjectName(QStringLiteral("picLogo"));
    m_close->setObjectName(QStringLiteral("picClose"));
    m_logo->setPixmap(stateIcon(StateIcon::Internet, 40));
    m_logo->setCursor(Qt::PointingHandCursor);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setStyleSheet(QStringLiteral("color: white; font-size: 16px; font-weight: bold;"));

    auto* title = new QLabel(QStringLiteral("Korvel Vivirave"));
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 24px; font-weight: bold;"));
    auto* subtitle = new QLabel(QStringLiteral("Zavize V UR Management"));
    subtitle->setStyleSheet(QStringLiteral("color: rgb(255,200,60); font-size: 15px;"));
    auto* version = new QLabel(QStringLiteral("Professional Version %1.%2.%3")
                                   .arg(KV_VERSION_MAJOR)
                                   .arg(KV_VERSION_MINOR)
                                   .arg(KV_VERSION_PATCH));
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setStyleSheet(QStringLiteral("color: rgb(220,225,235);"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_logo);
    top->addStretch();
    top->addWidget(m_close, 0, Qt::AlignTop);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(18, 12, 18, 14);
    lay->addLayout(top);
    lay->addWidget(title, 0, Qt::AlignHCenter);
    lay->addWidget(subtitle, 0, Qt::AlignHCenter);
    lay->addSpacing(10);
    lay->addWidget(m_user);
    lay->addWidget(m_pass);
    lay->addWidget(m_login);
    lay->addStretch();
    lay->addWidget(version, 0, Qt::AlignRight);

    // The filter sees events before the widgets do. The labels need it because a QLabel has no
    // clicked signal.
    for (QWidget* w : {static_cast<QWidget*>(m_user), static_cast<QWidget*>(m_pass),
                       static_cast<QWidget*>(m_logo), static_cast<QWidget*>(m_close)})
        w->installEventFilter(this);
    showHint(m_user, true);
    showHint(m_pass, true);
    connect(m_login, &QPushButton::clicked, this, &LoginWindow::checkLogin);
}

// Both directions replace the field's text, so lifting a hint also erases anything typed. Callers
// check the property first or mean to empty the field.
void LoginWindow::showHint(LimitBox* field, bool hint)
{
    field->setProperty(kHintProperty, hint);
    // The password is masked with a degree sign; a hint stands in grey.
    const QString mask = field == m_pass ? QStringLiteral(" lineedit-password-character: 176;") : QString();
    if (hint) {
        // The password box leaves its masked mode here, or its hint would show as a row of mask
        // characters.
        field->setEchoMode(QLineEdit::Normal);
        field->setText(field == m_user ? kUserHint : kPassHint);
        field->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128);") + mask);
    } else {
        field->clear();
        field->setStyleSheet(QStringLiteral("color: black;") + mask);
        if (field == m_pass)
            field->setEchoMode(QLineEdit::Password);
    }
}

QString LoginWindow::typedUser() const
{
    // Without this test an untouched field would send the words "User Name" to the login.
    return m_user->property(kHintProperty).toBool() ? QString() : m_user->text();
}

QString LoginWindow::typedPassword() const
{
    return m_pass->property(kHintProperty).toBool() ? QString() : m_pass->text();
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<LimitBox*>(watched);
    if (field && event->type() == QEvent::FocusIn && field->property(kHintProperty).toBool()) {
        // No return here: the event goes on to the field, which still needs it for its own focus
        // handling.
        showHint(field, false);
    } else if (field && event->type() == QEvent::FocusOut && field == m_user && m_user->text().isEmpty()) {
        // Only the user name gets its hint back when left empty; the password field stays blank
        // until clearFields().
        showHint(m_user, true);
    } else if (field && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            confirmQuit(m_ctx);
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (field == m_user)
                m_pass->setFocus();
            else
                checkLogin();
            // The key counts as handled, so the field's own key handling does not see it.
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_close) {
            // The cross ends the program at once, while Escape asks first through confirmQuit().
            m_ctx.terminate(0);
            return true;
        }
        if (watched == m_logo) {
            // Only the initial user name is filled in; the password is always typed.
            showHint(m_user, false);
            m_user->setText(m_ctx.install.initialUser);
            // Moving the focus raises FocusIn, which lifts the password hint through this same
            // filter. A password already typed is kept, since its hint property is false.
            m_pass->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LoginWindow::clearFields()
{
    m_user->clear();
    m_pass->clear();
    // Lifted by hand because setFocus() below raises no FocusIn if the user field already has the
    // focus. The password hint is set before the focus moves, so the next visit to that field
    // lifts it.
    showHint(m_user, false);
    showHint(m_pass, true);
    m_user->setFocus();
}

void LoginWindow::checkLogin()
{
    switch (m_ctx.account->login(typedUser(), typedPassword())) {
    case AccountOutcome::FileRecreated:
        m_ctx.prompt->critical(missingCredentialsText(m_ctx.install.initialUser, false),
                               QStringLiteral("Login Error"));
        clearFields();
        return;
    // Both outcomes share one message, which does not say whether the name or the password was
    // wrong.
    case AccountOutcome::Refused:
    case AccountOutcome::BadUserName:
        m_ctx.prompt->warning(QStringLiteral("Invalid User Name or Password!"),
                              QStringLiteral("Login Failure"));
        clearFields();
        return;
    case AccountOutcome::Success:
        // The window is closed before the signal, so slots connected directly run with the login
        // already gone from view.
        close();
        emit loggedIn();
        return;
    }
}

void LoginWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(rect(), m_background);
    p.setPen(QPen(QColor(255, 200, 60), 2));
    // One pixel in, so the two-pixel pen is not cut off: the left line is centred on 1 and covers
    // 0 to 2.
    p.drawRect(rect().adjusted(1, 1, -1, -1));
}

void LoginWindow::showEvent(QShowEvent* e)
{
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        // Centred across, with a third of the spare height above: on a 1920 by 1080 screen at 0,0
        // the window goes to x = (1920 - 460) / 2 = 730 and y = (1080 - 300) / 3 = 260.
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 3);
    }
    QWidget::showEvent(e);
    activateWindow();
    m_user->setFocus();
}

void LoginWindow::changeEvent(QEvent* e)
{
    // Activation can come later than showEvent(), so the focus is set again here. This also
    // happens on return from a message box, whichever field was in use before.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        m_user->setFocus();
    QWidget::changeEvent(e);
}

} // namespace kv
