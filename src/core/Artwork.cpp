/*
 * Draws the program's pictures with QPainter. The splash and background are rendered in memory,
 * writeDefaultArtwork stores them as PNG files in the program folder, and commonBackground reads
 * the stored background back, drawing the default when it can't be loaded. The state icons and
 * ready marks are painted afresh at the size asked for, and internetPicture lays one over the
 * other. Nothing is cached here, so each call loads or paints again.
 */
#include "Artwork.h"

#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kv {

QImage defaultSplashImage()
{
    QImage img(520, 300, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels. Clearing them keeps the corners outside the rounded
    // panel transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 300);
    g.setColorAt(0, QColor(18, 52, 96, 240));
    g.setColorAt(1, QColor(6, 22, 48, 230));
    QPainterPath path;
    // The 4 pixel inset leaves room for the outline: a pen 3 wide reaches 1.5 pixels beyond the
    // path and would be clipped at the image edge.
    path.addRoundedRect(QRectF(4, 4, 512, 292), 28, 28);
    p.fillPath(path, g);
    p.setPen(QPen(QColor(255, 200, 60), 3));
    p.drawPath(path);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"), 30, QFont::Bold);
    p.setFont(f);
    p.drawText(QRect(0, 70, 520, 60), Qt::AlignCenter, QStringLiteral("Korvel Vivirave"));
    f.setPointSize(16);
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(255, 200, 60));
    p.drawText(QRect(0, 140, 520, 40), Qt::AlignCenter, QStringLiteral("Zavize V UR Management"));
    f.setPointSize(10);
    p.setFont(f);
    p.setPen(QColor(200, 210, 230));
    p.drawText(QRect(0, 230, 520, 30), Qt::AlignCenter,
               QStringLiteral("Hostel and paying-guest house manager"));
    return img;
}

QImage defaultBackgroundImage(const QSize& size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(22, 58, 102));
    g.setColorAt(1, QColor(10, 28, 56));
    // Covers every pixel, so this image needs no clearing first.
    p.fillRect(img.rect(), g);
    return img;
}

bool writeDefaultArtwork(const QString& programFolder)
{
    const QDir dir(programFolder);
    bool ok = true;
    // A picture already there is kept, so an installation's own file survives.
    if (!QFileInfo::exists(dir.filePath(kSplashFile)))
        ok = defaultSplashImage().save(dir.filePath(kSplashFile), "PNG") && ok;
    // save stands before "&& ok", so the background is still written after the splash has failed,
    // while the result stays false.
    if (!QFileInfo::exists(dir.filePath(kBackgroundFile)))
        ok = defaultBackgroundImage().save(dir.filePath(kBackgroundFile), "PNG") && ok;
    return ok;
}

QPixmap commonBackground(const QString& programFolder)
{
    QPixmap pm(QDir(programFolder).filePath(kBackgroundFile));
    // Null when the file is missing or can't be read as an image. The default then stands in
    // without being written to disk.
    if (pm.isNull())
        pm = QPixmap::fromImage(defaultBackgroundImage());
    return pm;
}

QPixmap stateIcon(StateIcon which, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    const QRectF r(3, 3, size - 6, size - 6);
    switch (which) {
    case StateIcon::Internet:
        p.drawEllipse(r);
        p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        // The narrow inner ellipse makes the circle a globe. At size 28 the outer one is 22 wide
        // and this one 22 - 7 - 7 = 8.
        p.drawEllipse(r.adjusted(size * 0.25, 0, -size * 0.25, 0));
        break;
    case StateIcon::Sms:
        p.drawRoundedRect(r.adjusted(0, 2, 0, -6), 4, 4);
        p.drawLine(QPointF(r.left() + 5, r.bottom() - 6), QPointF(r.left() + 3, r.bottom()));
        break;
    case StateIcon::Email:
        p.drawRect(r.adjusted(0, 4, 0, -4));
        p.drawLine(QPointF(r.left(), r.top() + 4), r.center());
        p.drawLine(r.center(), QPointF(r.right(), r.top() + 4));
        break;
    case StateIcon::Birthday:
        p.drawRect(QRectF(r.left() + 2, r.center().y(), r.width() - 4, r.height() / 2));
        p.drawLine(QPointF(r.center().x(), r.top() + 2), QPointF(r.center().x(), r.center().y()));
        break;
    }
    return pm;
}

QPixmap readyMark(bool ready, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ready ? QColor(40, 210, 80) : QColor(230, 50, 50));
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return pm;
}

QPixmap internetPicture(bool connected, int size)
{
    QPixmap pm = stateIcon(StateIcon::Internet, size);
    QPainter p(&pm);
    // Puts the 12 pixel mark flush in the lower right corner: at size 28 it starts at 16.
    p.drawPixmap(size - 12, size - 12, readyMark(connected, 12));
    return pm;
}

} // namespace kv
