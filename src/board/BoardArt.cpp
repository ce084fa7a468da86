/*
 * Paints two small pictures in code on transparent pixmaps. Each is laid out on a fixed grid and
 * scaled to the size asked for, so coordinates are grid units, not pixels.
 */
#include "BoardArt.h"

#include <QPainter>

namespace kv::board {

QPixmap bedPicture(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The grid is 16 units wide: a size of 32 gives a scale of 2, and the outline grows with it to
    // 2 pixels.
    const qreal s = size / 16.0;
    p.scale(s, s);
    p.setPen(QPen(QColor(40, 40, 60), 1));
    p.setBrush(QColor(90, 70, 50));
    p.drawRect(QRectF(1, 5, 2, 9)); // head board
    p.drawRect(QRectF(13, 9, 2, 5)); // foot board
    p.setBrush(QColor(70, 120, 200));
    p.drawRect(QRectF(3, 9, 10, 3)); // mattress and cover
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3.5, 6.5, 4, 2.5), 1, 1); // pillow
    return pm;
}

QPixmap cakePicture(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 28.0;
    p.scale(s, s);
    p.setPen(QPen(QColor(120, 60, 30), 1));
    p.setBrush(QColor(250, 200, 120));
    p.drawRoundedRect(QRectF(4, 16, 20, 9), 2, 2); // lower tier
    p.setBrush(QColor(240, 120, 160));
    p.drawRoundedRect(QRectF(7, 10, 14, 7), 2, 2); // upper tier
    // Candles and flames are drawn without an outline, which would swamp shapes this narrow.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(QColor(80, 160, 230));
        // Candles start at x 9.5, 13.5 and 17.5; each flame starts half a unit further left and is
        // one unit wider, so it sits centred on its candle.
        p.drawRect(QRectF(9.5 + i * 4, 5, 1.5, 5)); // candles
        p.setBrush(QColor(255, 190, 0));
        p.drawEllipse(QRectF(9 + i * 4, 2, 2.5, 3)); // flames
    }
    return pm;
}

} // namespace kv::board
