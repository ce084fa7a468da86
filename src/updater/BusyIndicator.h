#pragma once

#include <QTimer>
#include <QWidget>

namespace kvu {

// A ring of dots turning while the utility is busy.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget* parent = nullptr);
    void setRunning(bool on);
    bool isRunning() const { return m_timer.isActive(); }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace kvu
