#pragma once
// frmSplash: the first window. It fades out five seconds after it is shown, or at once on a
// click or key; further input changes nothing.

#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace kv {

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(const QString& programFolder, QWidget* parent = nullptr);
    int opacityLevel() const { return m_level; } // 255 .. 1
    bool fading() const { return m_fading; }
    int fadeTicks() const { return m_ticks; }
    void startFade();

signals:
    void finished(); // the splash has closed; the login window comes next

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void fadeStep();

    QPixmap m_picture;
    QTimer m_display;
    QTimer m_fade;
    int m_level = 255;
    int m_ticks = 0;
    bool m_fading = false;
    bool m_done = false;
};

} // namespace kv
