#pragma once
// FrmPreBook: reserves a bed for a person who joins later (name, mobile, amount paid, joining
// day). The rules are in PreBooking.h.

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

namespace kv {
class AppContext;
class LimitBox;
} // namespace kv

namespace kv::tenancy {

class FrmPreBook : public QWidget {
    Q_OBJECT
public:
    explicit FrmPreBook(AppContext& ctx, QWidget* parent = nullptr);

    QComboBox* bedList() const { return m_bed; }
    QDateEdit* joiningDate() const { return m_joining; }
    LimitBox* name() const { return m_name; }
    LimitBox* mobile() const { return m_mobile; }
    LimitBox* amount() const { return m_amount; }
    QLabel* occupantName() const { return m_occupantName; }
    QLabel* occupantMobile() const { return m_occupantMobile; }
    QLabel* leavingOn() const { return m_leaving; }
    QLabel* joinedOn() const { return m_joined; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* homeButton() const { return m_home; }

    // CmdSave.
    void save();
    // As when the screen is opened: empty fields, today's joining day, the beds read again.
    void reload();
    void goHome();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showBedDetails();
    void clearCaptions();

    AppContext& m_ctx;
    QComboBox* m_bed;
    QDateEdit* m_joining;
    LimitBox* m_name;
    LimitBox* m_mobile;
    LimitBox* m_amount;
    QLabel* m_occupantName;
    QLabel* m_occupantMobile;
    QLabel* m_leaving;
    QLabel* m_joined;
    QPushButton* m_save;
    QPushButton* m_home;
};

QWidget* createPreBookScreen(AppContext& ctx);

} // namespace kv::tenancy
