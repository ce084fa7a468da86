/*
 * Draws twelve dots in a circle and moves the brightest one on by a step every 80 ms, so a turn
 * takes 960 ms.
 */
#include "BusyIndicator.h"

#include <QPainter>

#include <cmath>

namespace kvu {

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
}

void BusyIndicator::setRunning(bool on)
{
    // Starting an active timer again would restart its interval, so repeated calls with the same
    // value are ignored.
    if (on == m_timer.isActive())
        return;
    on ? m_timer.start() : m_timer.stop();
    setVisible(on);
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF c(width() / 2.0, height() / 2.0);
    const double r = width() / 2.0 - 5;
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6.0;
        // Steps since dot i was the brightest. At step 3, dot 3 has age 0 and is opaque, while dot
        // 4 has age 11 and an opacity of about 0.15.
        const int age = (m_step - i + 12) % 12;
        QColor col(0x2a, 0x6f, 0xb8);
        col.setAlphaF(1.0 - age / 13.0);
        p.setBrush(col);
        p.drawEllipse(c + QPointF(std::cos(a) * r, std::sin(a) * r), 3.2, 3.2);
    }
}

} // namespace kvu
