/*
 * Gives the setup screens their picture handling, help line and painted icons. A picture goes from
 * the chooser, whose filter text is translated for Qt, through copyPicture, which reads the source
 * completely before it touches the target, to showPicture, which scales it into a label.
 * HelpRotator keeps itself running: each advance shows one of two texts and starts the single-shot
 * timer again for the other. The icons are drawn in fractions of the requested size, so they need
 * no image files.
 */
#include "SetupCommon.h"

#include "core/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace kv::setup {

QString dialogFilter(const QString& pairs)
{
    // The parts are read in pairs, and a last label without patterns is dropped.
    // "Pictures|*.png;*.jpg" becomes "Pictures (*.png *.jpg)", because Qt separates patterns with
    // blanks.
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString label = parts[i].trimmed();
        const QString patterns = parts[i + 1].split(QLatin1Char(';')).join(QLatin1Char(' '));
        // A label that already ends with its pattern in brackets is taken as it is.
        if (!label.endsWith(QLatin1Char(')')))
            label += QStringLiteral(" (") + patterns + QLatin1Char(')');
        filters << label;
    }
    return filters.join(QStringLiteral(";;"));
}

PictureChooser fileDialogChooser()
{
    return [](QWidget* parent, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Open"), QString(), dialogFilter(filter));
    };
}

QString pictureExtension(const QString& chosenFile)
{
    // Only the part after the last dot counts, with its case kept: "photo.old.JPG" gives ".JPG". A
    // name without an extension yields an empty text, not a lone dot.
    const QString suffix = QFileInfo(chosenFile).suffix();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

bool copyPicture(const QString& source, const QString& target, QString* error)
{
    const QFileInfo src(source), dst(target);
    // Canonical paths see through links and relative parts. The target must be tested for
    // existence first, because a missing file has an empty canonical path and two missing files
    // would compare as the same one.
    if (dst.exists() && src.canonicalFilePath() == dst.canonicalFilePath())
        return true;
    QFile in(source);
    // isFile also turns away a folder.
    if (!src.isFile() || !in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1 cannot be read.").arg(source);
        return false;
    }
    const QByteArray data = in.readAll();
    // absolutePath is the folder that holds the target, not the target itself. mkpath also
    // succeeds when that folder is already there.
    if (!QDir().mkpath(dst.absolutePath())) {
        if (error)
            *error = QStringLiteral("The folder %1 cannot be created.").arg(dst.absolutePath());
        return false;
    }
    // The old picture stays whole until the new one is completely written.
    return kv::files::writeAtomically(target, data, error);
}

void showPicture(QLabel* label, const QString& file)
{
    const QPixmap pic(file);
    if (pic.isNull()) {
        // Clearing keeps the picture shown before from staying beside a file that cannot be read.
        label->clear();
        return;
    }
    // The label's size at this moment is used, so the label should have its size before the call;
    // a later resize does not scale the picture again.
    label->setPixmap(pic.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

QString HelpRotator::fillText()
{
    return QStringLiteral("Hi, Please note If you left any field blank then software may not "
                          "function properly, please fill up all information. ");
}

QString HelpRotator::careText()
{
    return QStringLiteral("In case you have any difficulty to understand with this, please call "
                          "to customer care or dealer to resolve the issue.");
}

HelpRotator::HelpRotator(QLabel* line, QObject* parent) : QObject(parent), m_line(line)
{
    // The two waits differ, so each advance starts the next one itself instead of relying on a
    // repeating timer.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HelpRotator::advance);
    restart();
}

void HelpRotator::restart()
{
    // The cycle begins again with the fill text, 30 seconds from now; until then the line keeps
    // whatever it shows.
    m_nextIsFill = true;
    m_timer.start(30000);
}

void HelpRotator::advance()
{
    m_line->setText(m_nextIsFill ? fillText() : careText());
    // The first text stays for a minute, the second for half a minute.
    m_timer.start(m_nextIsFill ? 60000 : 30000);
    // Flipped last, because the text and the wait above must both be chosen with the same value.
    m_nextIsFill = !m_nextIsFill;
}

// A value of 0 paints the question mark and any other value the pencil. Coordinates are fractions
// of the size: at 48 the pen is 48 / 24 = 2 pixels wide.
QPixmap helpImage(int which, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(QPen(QColor(20, 60, 120), s / 24));
    if (which == 0) {
        // A question mark in a circle.
        p.setBrush(QColor(255, 214, 90));
        p.drawEllipse(QRectF(s * 0.06, s * 0.06, s * 0.88, s * 0.88));
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(int(s * 0.6));
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("?"));
    } else {
        // A pencil over a sheet.
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.12, s * 0.08, s * 0.6, s * 0.8));
        for (int i = 1; i <= 4; ++i)
            p.drawLine(QPointF(s * 0.2, s * (0.12 + 0.14 * i)), QPointF(s * 0.6, s * (0.12 + 0.14 * i)));
        QPainterPath pencil;
        pencil.moveTo(s * 0.9, s * 0.2);
        pencil.lineTo(s * 0.98, s * 0.28);
        pencil.lineTo(s * 0.55, s * 0.8);
        pencil.lineTo(s * 0.45, s * 0.86);
        pencil.lineTo(s * 0.48, s * 0.74);
        pencil.closeSubpath();
        p.setBrush(QColor(240, 160, 40));
        p.drawPath(pencil);
    }
    return pm;
}

QPixmap bedIcon(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const qreal s = size;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(29, 79, 145));
    p.drawRect(QRectF(s * 0.05, s * 0.3, s * 0.12, s * 0.6)); // head board
    p.drawRect(QRectF(s * 0.05, s * 0.6, s * 0.9, s * 0.15)); // frame
    p.drawRect(QRectF(s * 0.83, s * 0.6, s * 0.12, s * 0.3)); // foot
    // The blanket spans 0.45 to 0.6 of the height, ending at the top edge of the frame, and starts
    // at 0.45 of the width, where the pillow ends.
    p.setBrush(QColor(230, 236, 245));
    p.drawRoundedRect(QRectF(s * 0.2, s * 0.42, s * 0.25, s * 0.16), 2, 2); // pillow
    p.setBrush(QColor(120, 170, 220));
    p.drawRect(QRectF(s * 0.45, s * 0.45, s * 0.5, s * 0.15)); // blanket
    return pm;
}

QLabel* makeHelpPicture()
{
    // Created without a parent, so it has no owner until the caller puts it into a layout or
    // widget.
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("IMgHelp"));
    return picture;
}

QLabel* makeHelpLine()
{
    auto* line = new QLabel;
    line->setObjectName(QStringLiteral("LblHelp"));
    line->setWordWrap(true);
    line->setMinimumHeight(40);
    line->setStyleSheet(QStringLiteral("color: #7a2e00; font-weight: bold;"));
    return line;
}

} // namespace kv::setup
