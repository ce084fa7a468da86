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
    bool isRunning() const { return timer_.isActive(); }
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QTimer timer_;
    int step_ = 0;
};

} // namespace kvu
