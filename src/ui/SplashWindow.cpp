/*
 * Shows a picture centred on the primary screen, waits, then fades it out and closes. Showing the
 * window starts a one-shot timer; its timeout, a click or a key leads to startFade(), which hands
 * over to a fast repeating timer that drives fadeStep(). The two flags let the fade run only once.
 */
#include "SplashWindow.h"

#include "core/Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace kv {

SplashWindow::SplashWindow(const QString& programFolder, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_picture = QPixmap(QDir(programFolder).filePath(kSplashFile));
    resize(m_picture.isNull() ? QSize(520, 300) : m_picture.size());
    m_display.setSingleShot(true);
    m_display.setInterval(5000);
    connect(&m_display, &QTimer::timeout, this, &SplashWindow::startFade);
    m_fade.setInterval(1);
    connect(&m_fade, &QTimer::timeout, this, &SplashWindow::fadeStep);
}

void SplashWindow::showEvent(QShowEvent* e)
{
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - rect().center());
    setWindowOpacity(1.0);
    if (!m_fading && !m_done)
        m_display.start();
    QWidget::showEvent(e);
    // Key presses reach keyPressEvent() only while the window is active and has the focus.
    activateWindow();
    setFocus();
}

void SplashWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_picture.isNull())
        p.drawPixmap(0, 0, m_picture);
}

void SplashWindow::mousePressEvent(QMouseEvent*) { startFade(); }
void SplashWindow::keyPressEvent(QKeyEvent*) { startFade(); }

void SplashWindow::startFade()
{
    if (m_fading || m_done)
        return;
    m_fading = true;
    m_display.stop();
    m_fade.start();
}

void SplashWindow::fadeStep()
{
    // From 255 the level falls 253, 251 and so on, and reaches 1 on tick 127, which ends the fade.
    m_level -= 2;
    ++m_ticks;
    setWindowOpacity(qMax(m_level, 0) / 255.0);
    if (m_level <= 1) {
        m_fade.stop();
        m_fading = false;
        m_done = true;
        close();
        emit finished();
    }
}

} // namespace kv
