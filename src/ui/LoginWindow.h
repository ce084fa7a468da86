#pragma once
// frmLogin: user name and password before the main window opens.

#include <QWidget>

class QLabel;
class QPushButton;

namespace kv {
class AppContext;
class LimitBox;

// The quit question of the login window; Yes ends the program at once.
void confirmQuit(AppContext& ctx);

class LoginWindow : public QWidget {
    Q_OBJECT
public:
    explicit LoginWindow(AppContext& ctx, QWidget* parent = nullptr);
    LimitBox* userField() const { return m_user; }
    LimitBox* passwordField() const { return m_pass; }
    QPushButton* loginButton() const { return m_login; }
    QLabel* logo() const { return m_logo; }
    QLabel* closePicture() const { return m_close; }
    // The typed texts; a field showing its grey hint counts as empty.
    QString typedUser() const;
    QString typedPassword() const;
    void checkLogin();

signals:
    void loggedIn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void showHint(LimitBox* field, bool hint);
    void clearFields();

    AppContext& m_ctx;
    LimitBox* m_user;
    LimitBox* m_pass;
    QPushButton* m_login;
    QLabel* m_logo;
    QLabel* m_close;
    QPixmap m_background;
};

} // namespace kv
