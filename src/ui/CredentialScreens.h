#pragma once
// frmUser and frmPass: change the user name or the password, opened from the system screen.

#include <QWidget>

class QPushButton;

namespace kv {
class AppContext;
class LimitBox;

class CredentialChangeScreen : public QWidget {
    Q_OBJECT
public:
    enum class Kind { UserName, Password };
    CredentialChangeScreen(AppContext& ctx, Kind kind, QWidget* parent = nullptr);

    LimitBox* field(int i) const { return m_fields[i]; } // in Enter order
    QPushButton* saveButton() const { return m_save; }
    QPushButton* homeButton() const { return m_home; }
    void save();
    void goBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppContext& m_ctx;
    Kind m_kind;
    LimitBox* m_fields[4];
    QPushButton* m_save;
    QPushButton* m_home;
};

QWidget* createUserNameScreen(AppContext& ctx);
QWidget* createPasswordScreen(AppContext& ctx);

} // namespace kv
