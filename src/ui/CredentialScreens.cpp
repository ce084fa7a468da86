/*
 * Builds one four-field form that serves both for changing the user name and for changing the
 * password, the kind deciding captions, masking and which account call is made. Both forms keep
 * the same field order: current name, current password, new value, retyped value. The constructor,
 * the Enter key handling and save() all rely on that order. save() hands the four texts to the
 * account object, and its outcome decides which fields are emptied and where the focus lands;
 * success leaves through goBack().
 */
#include "CredentialScreens.h"

#include "core/AppContext.h"
#include "PasswordBox.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {

CredentialChangeScreen::CredentialChangeScreen(AppContext& ctx, Kind kind, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_kind(kind), m_save(new QPushButton(QStringLiteral(" &Save"))),
      m_home(new QPushButton(QStringLiteral(" &Home")))
{
    const bool user = kind == Kind::UserName;
    setObjectName(user ? QStringLiteral("frmUser") : QStringLiteral("frmPass"));
    setWindowTitle(user ? QStringLiteral("Change of User Name") : QStringLiteral("Change of User Password"));
    m_home->setObjectName(QStringLiteral("cmdCancel"));
    m_save->setObjectName(QStringLiteral("cmdSave"));

    // Captions, object names and m_fields share one index, so a change of order must be made in
    // all of them and in save().
    const QStringList captions = user ? QStringList{"Current Name", "Current Password", "New Name", "Retype"}
                                      : QStringList{"Current Name", "Current Password", "New", "Retype"};
    const QStringList names = user ? QStringList{"txtUser", "txtPass", "txtNU1", "txtNU2"}
                                   : QStringList{"txtUser", "txtPass", "txtNP1", "txtNP2"};
    auto* heading = new QLabel(windowTitle());
    heading->setObjectName(QStringLiteral("lblHeading"));
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    auto* form = new QFormLayout;
    for (int i = 0; i < 4; ++i) {
        // The current password (1) is masked on both forms; fields 2 and 3 are masked only when
        // they hold a new password, so a new user name stays readable.
        const bool masked = i == 1 || (!user && i >= 2);
        m_fields[i] = masked ? new PasswordBox(50) : new LimitBox(50);
        m_fields[i]->setObjectName(names[i]);
        if (masked) {
            // The style property takes a character code; 42 is the asterisk.
            m_fields[i]->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        }
        m_fields[i]->installEventFilter(this);
        form->addRow(captions[i], m_fields[i]);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_home);
    // The fields and buttons were created without a parent; adding their layouts to this one,
    // which is installed on the screen, makes the screen their owner.
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(heading, 0, Qt::AlignHCenter);
    lay->addLayout(form);
    lay->addLayout(buttons);
    setFixedSize(420, 240);

    if (ctx.navigator)
        ctx.navigator->setOperation(user ? QStringLiteral("Edit/Change the Existing User Name")
                                         : QStringLiteral("Edit/Change the Existing Password"));
    connect(m_save, &QPushButton::clicked, this, &CredentialChangeScreen::save);
    connect(m_home, &QPushButton::clicked, this, &CredentialChangeScreen::goBack);
}

// Sees the fields' key presses before they do. Returning true consumes the key, so Escape and
// Enter go no further; everything else takes the normal path. Enter in field 0 moves the focus to
// field 1, and so on, until Enter in field 3 saves.
bool CredentialChangeScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            goBack();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            for (int i = 0; i < 4; ++i)
                if (watched == m_fields[i]) {
                    if (i == 3)
                        save();
                    else
                        m_fields[i + 1]->setFocus();
                    return true;
                }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CredentialChangeScreen::goBack()
{
    // The system screen is the hub these screens belong to; without it, home.
    if (m_ctx.navigator && !m_ctx.navigator->open(kv::Screen::System))
        m_ctx.navigator->showHome();
}

// Reached from the button and from Enter in the last field. The new value and its retype are not
// compared here; both go to the account object, which must be set, as must the prompt.
void CredentialChangeScreen::save()
{
    const bool user = m_kind == Kind::UserName;
    const QString a = m_fields[0]->text(), b = m_fields[1]->text(), c = m_fields[2]->text(),
                  d = m_fields[3]->text();
    const AccountOutcome outcome =
        user ? m_ctx.account->changeUserName(a, b, c, d) : m_ctx.account->changePassword(a, b, c, d);
    switch (outcome) {
    case AccountOutcome::FileRecreated:
        m_ctx.prompt->critical(missingCredentialsText(m_ctx.install.initialUser, true),
                               QStringLiteral("Login Error"));
        // Only the current name and password are emptied; the new values stay, so they need not be
        // typed again.
        m_fields[0]->clear();
        m_fields[1]->clear();
        m_fields[0]->setFocus();
        return;
    case AccountOutcome::Success:
        m_ctx.prompt->info(user ? QStringLiteral("User Name changed successfully.")
                                : QStringLiteral("Password changed successfully."),
                           QStringLiteral("Changes Successful"));
        goBack();
        return;
    case AccountOutcome::BadUserName:
        m_ctx.prompt->warning(QString::fromUtf8(kBadUserNameText), QStringLiteral("Changes Unsuccessful"));
        // The current name and password are kept here, and only the rejected name and its retype
        // have to be entered again.
        m_fields[2]->clear();
        m_fields[3]->clear();
        m_fields[2]->setFocus();
        return;
    case AccountOutcome::Refused:
        m_ctx.prompt->warning(user ? QStringLiteral("Changes not successful, Please Retry.")
                                   : QStringLiteral("Changes not successful Please Retry."),
                              QStringLiteral("Changes Unsuccessful"));
        // This outcome does not tell which entry was at fault, so all four are emptied and entry
        // starts over at the first.
        for (LimitBox* f : m_fields)
            f->clear();
        m_fields[0]->setFocus();
        return;
    }
}

// The screen is returned without a parent, so the caller has to give it one or delete it.
QWidget* createUserNameScreen(AppContext& ctx)
{
    return new CredentialChangeScreen(ctx, CredentialChangeScreen::Kind::UserName);
}

QWidget* createPasswordScreen(AppContext& ctx)
{
    return new CredentialChangeScreen(ctx, CredentialChangeScreen::Kind::Password);
}

} // namespace kv
