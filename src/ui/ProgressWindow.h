#pragma once
// The small "please wait" windows with a 0 to 100 bar that their caller moves. After ten
// seconds open they add a second line.

#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace kv {

class ProgressWindow : public QWidget {
    Q_OBJECT
public:
    ProgressWindow(const QString& objectName, const QString& firstLine, QWidget* parent = nullptr);
    void setValue(int value);
    int value() const;
    QString firstLine() const;
    bool secondLineShown() const;
    static QString secondLineText();

signals:
    void closed();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QLabel* m_first;
    QLabel* m_second;
    QProgressBar* m_bar;
    QTimer m_slow;
};

inline constexpr const char* kWorkingLine = "Please wait.... I am working on your request....";
inline constexpr const char* kBackupLine = "Please wait.... I am taking Backup of your data.....";

// FrmProgress123 (board load), FrmProgress (receipts, settlement, pre-booking documents),
// FrmProgresss (admission), FrmProLoading (backup on exit).
ProgressWindow* createProgressWindow(const QString& name, QWidget* parent = nullptr);

} // namespace kv
