#include "AXScrolling.h"

#include <QFocusEvent>
#include <QFont>
#include <QPainter>

#include <algorithm>
#include <array>

namespace kv {
namespace {

constexpr int kFirstCode = 33;
constexpr int kLastCode = 255;
constexpr int kCodeCount = kLastCode - kFirstCode + 1;

// Glyph widths in pixels for codes 33 to 255, in code order, as the strips are laid out.
// 151 is as wide as the picture it shares with 150, 173 as wide as the one it shares with 172.
constexpr std::array<int, kCodeCount> kWidths = {
    6,  8,  13, 11, 20, 15, 5,  8,  7,  11, 13, 7,  8,  6,  8,  13, // 33-48
    12, 11, 11, 13, 12, 12, 11, 13, 13, 6,  6,  13, 13, 13, 10, 16, // 49-64
    12, 12, 12, 14, 11, 11, 14, 13, 6,  8,  14, 11, 16, 13, 15, 13, // 65-80
    15, 13, 12, 13, 13, 15, 18, 15, 15, 13, 8,  8,  7,  13, 10, 8, // 81-96
    12, 12, 11, 13, 13, 10, 13, 12, 6,  8,  12, 6,  17, 12, 13, 12, // 97-112
    13, 9,  11, 10, 12, 13, 17, 13, 13, 11, 11, 6,  11, 13, 8,  14, // 113-128
    8,  6,  11, 11, 16, 10, 10, 8,  25, 12, 7,  20, 8,  13, 8,  8, // 129-144
    7,  6,  11, 11, 10, 10, 18, 8,  16, 11, 7,  19, 8,  11, 15, 6, // 145-160
    7,  11, 12, 12, 13, 6,  10, 8,  16, 9,  10, 13, 13, 16, 8,  8, // 161-176
    13, 9,  9,  8,  13, 10, 6,  8,  9,  11, 11, 18, 18, 18, 10, 15, // 177-192
    15, 15, 15, 15, 15, 19, 13, 11, 11, 11, 11, 7,  7,  8,  8,  15, // 193-208
    13, 15, 15, 15, 15, 15, 13, 16, 13, 13, 13, 13, 15, 13, 12, 12, // 209-224
    12, 12, 12, 12, 12, 18, 11, 13, 13, 13, 13, 8,  8,  9,  8,  13, // 225-240
    12, 13, 13, 13, 13, 13, 13, 13, 12, 12, 12, 12, 13, 12, 13, // 241-255
};

struct GlyphTable {
    std::array<Glyph, kCodeCount> glyphs{};
    int stripWidth = 0;
};

// Offsets follow the widths, except where the strips share or overlap pictures.
GlyphTable buildGlyphTable()
{
    GlyphTable t;
    int offset = 0;
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        const int i = code - kFirstCode;
        if (code > kFirstCode) {
            const Glyph& prev = t.glyphs[size_t(i - 1)];
            offset = prev.offset + prev.width;
            if (code == 151 || code == 173)
                offset = prev.offset;
            else if (code == 198)
                offset = prev.offset + prev.width - 1;
        }
        t.glyphs[size_t(i)] = {offset, kWidths[size_t(i)]};
        t.stripWidth = std::max(t.stripWidth, offset + kWidths[size_t(i)]);
    }
    return t;
}

const GlyphTable& glyphTable()
{
    static const GlyphTable table = buildGlyphTable();
    return table;
}

// Codes 128 to 159 carry the usual Western single-byte pictures in the strips.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The picture drawn for a code; 0 where the strip stays blank.
char16_t pictureOf(int code)
{
    if (code == 127 || code == 160 || code == 173)
        return 0;
    if (code >= 128 && code < 160)
        return kHighControls[size_t(code - 128)];
    return char16_t(code);
}

constexpr std::array<QRgb, kGlyphStripCount> kStripColours = {
    qRgb(255, 255, 255), qRgb(255, 70, 70),  qRgb(60, 235, 60), qRgb(255, 230, 0),
    qRgb(0, 220, 255),   qRgb(255, 150, 20), qRgb(255, 80, 255)};

QImage makeStrip(int index)
{
    const GlyphTable& t = glyphTable();
    QImage strip(t.stripWidth, kTickerHeightPx, QImage::Format_RGB32);
    strip.fill(Qt::black);
    QPainter p(&strip);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(16);
    // Hard pixel edges: the ticker is meant to look like a dot-matrix sign.
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    p.setPen(QColor::fromRgb(kStripColours[size_t(index)]));
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        const char16_t ch = pictureOf(code);
        if (!ch)
            continue;
        const Glyph g = t.glyphs[size_t(code - kFirstCode)];
        QRect cell(g.offset, 0, g.width, kTickerHeightPx);
        // The first columns of the strip double as the blank cell: keep them empty.
        if (cell.left() < kBlankCellWidth)
            cell.setLeft(kBlankCellWidth);
        p.setClipRect(cell);
        p.drawText(cell, Qt::AlignCenter, QString(QChar(ch)));
    }
    return strip;
}

} // namespace

Glyph glyphFor(int code)
{
    if (code < kFirstCode || code > kLastCode)
        return {};
    return glyphTable().glyphs[size_t(code - kFirstCode)];
}

int glyphStripWidth() { return glyphTable().stripWidth; }

int glyphStripIndex(int foreColor) { return foreColor >= 1 && foreColor <= 6 ? foreColor : 0; }

const QImage& glyphStrip(int index)
{
    static const std::array<QImage, kGlyphStripCount> strips = [] {
        std::array<QImage, kGlyphStripCount> s;
        for (int i = 0; i < kGlyphStripCount; ++i)
            s[size_t(i)] = makeStrip(i);
        return s;
    }();
    return strips[size_t(glyphStripIndex(index))];
}

QColor glyphStripColour(int index) { return QColor::fromRgb(kStripColours[size_t(glyphStripIndex(index))]); }

int textImageWidth(const QString& text) { return layoutTextImage(text, 0).width; }

TextImage layoutTextImage(const QString& text, int foreColor)
{
    TextImage img;
    img.strip = glyphStripIndex(foreColor);
    const Glyph blank{0, kBlankCellWidth};
    auto add = [&img](const Glyph& g) {
        img.x.push_back(img.width);
        img.pieces.push_back(g);
        img.width += g.width;
    };
    for (const char c : text.toLatin1()) {
        const int code = static_cast<unsigned char>(c);
        if (code < 32)
            continue;
        if (code == 32) {
            for (int i = 0; i < 4; ++i)
                add(blank);
            continue;
        }
        add(glyphFor(code));
    }
    add(blank); // the closing blank cell
    return img;
}

void drawTextImagePart(QPainter& p, const TextImage& image, int srcX, int destX, int width)
{
    const int shift = destX - srcX;
    const int end = std::min(srcX + width, image.width);
    srcX = std::max(srcX, 0);
    if (srcX >= end)
        return;
    const QImage& strip = glyphStrip(image.strip);
    // The first piece that reaches past srcX.
    size_t i = size_t(std::upper_bound(image.x.begin(), image.x.end(), srcX) - image.x.begin());
    i = i ? i - 1 : 0;
    for (; i < image.pieces.size() && image.x[i] < end; ++i) {
        const Glyph& g = image.pieces[i];
        const int from = std::max(srcX, image.x[i]);
        const int to = std::min(end, image.x[i] + g.width);
        if (to > from)
            p.drawImage(QPoint(from + shift, 0), strip,
                        QRect(g.offset + (from - image.x[i]), 0, to - from, kTickerHeightPx));
    }
}

QImage drawTextImage(const QString& text, int foreColor)
{
    const TextImage layout = layoutTextImage(text, foreColor);
    QImage img(layout.width, kTickerHeightPx, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    drawTextImagePart(p, layout, 0, 0, layout.width);
    return img;
}

AXScrolling::AXScrolling(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(kTickerHeightPx);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_blank = QImage(kBlankCellWidth, kTickerHeightPx, QImage::Format_RGB32);
    m_blank.fill(Qt::black);
    m_timer.setInterval(kTickerIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &AXScrolling::tick);
    // A new control scrolls its default text at once.
    setScrolling(true);
}

QSize AXScrolling::sizeHint() const { return {400, kTickerHeightPx}; }

void AXScrolling::restartWithNewValue()
{
    m_timer.stop();
    if (!m_scrolling)
        return; // taken up at the next start
    m_restart = true;
    clear();
    m_image = layoutTextImage(m_text, m_foreColor);
    m_timer.start();
}

void AXScrolling::setText(const QString& text)
{
    m_text = text;
    restartWithNewValue();
}

void AXScrolling::setScrollMode(int mode)
{
    m_mode = mode;
    restartWithNewValue();
}

void AXScrolling::setForeColor(int colour)
{
    m_foreColor = colour;
    restartWithNewValue();
}

void AXScrolling::setScrolling(bool on)
{
    m_scrolling = on;
    if (!on) {
        m_timer.stop();
        return;
    }
    clear();
    m_image = layoutTextImage(m_text, m_foreColor);
    m_timer.start();
}

void AXScrolling::clear()
{
    if (m_canvas.isNull())
        return;
    QPainter p(&m_canvas);
    for (int x = 0; x < m_canvas.width(); x += kBlankCellWidth)
        p.drawImage(QPoint(x, 0), m_blank);
    p.end();
    update();
}

void AXScrolling::copyToCanvas(int srcX, int destX, int width)
{
    m_srcX = srcX;
    m_destX = destX;
    m_copyWidth = width;
    if (width <= 0 || m_canvas.isNull())
        return;
    QPainter p(&m_canvas);
    drawTextImagePart(p, m_image, srcX, destX, width);
}

void AXScrolling::syncWidth()
{
    const int usable = std::max(0, width() / 5 * 5);
    if (usable == m_usable && !m_canvas.isNull())
        return;
    m_usable = usable;
    m_canvas = QImage(std::max(1, m_usable), kTickerHeightPx, QImage::Format_RGB32);
    m_canvas.fill(Qt::black);
}

void AXScrolling::tick()
{
    // A hidden control learns its size only when shown; follow it here too.
    syncWidth();
    const int T = m_image.width;
    const int W = m_usable;
    if (m_restart) {
        m_restart = false;
        if (m_mode == 0) {
            m_pos = W - kTickerStepPx;
            m_srcX = 0;
        } else {
            m_pos = kTickerStepPx;
            m_srcX = kTickerStepPx;
            m_copyWidth = kTickerStepPx;
            m_destX = 0;
        }
    }
    if (m_mode == 0) {
        // Leftwards: the text enters at the right edge; the closing blank cell wipes the
        // column it leaves behind.
        if (m_pos >= 1)
            copyToCanvas(0, m_pos, std::min(T, W - m_pos));
        else
            copyToCanvas(-m_pos, 0, T + m_pos);
        if (m_srcX + kTickerStepPx < T)
            m_pos -= kTickerStepPx;
        else
            m_restart = true;
    } else {
        // Rightwards: the text's tail enters at the left edge; once the whole text is in,
        // the image itself moves right.
        if (T < m_pos) {
            const int from = m_destX;
            copyToCanvas(0, m_destX + kTickerStepPx, T);
            // Nothing in the image covers the columns it moved off; blank them.
            if (!m_canvas.isNull()) {
                QPainter p(&m_canvas);
                p.drawImage(QPoint(from, 0), m_blank);
            }
        } else {
            copyToCanvas(T - m_pos, 0, m_pos < W ? m_pos : W);
        }
        if (m_destX + kTickerStepPx < W)
            m_pos += kTickerStepPx;
        else
            m_restart = true;
    }
    update();
}

void AXScrolling::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_canvas.isNull())
        p.drawImage(0, 0, m_canvas);
}

void AXScrolling::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (height() != kTickerHeightPx)
        setFixedHeight(kTickerHeightPx);
    syncWidth();
    clear();
}

void AXScrolling::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    // Focus coming back when a message box closes is not the operator's doing; reacting to
    // it would show the box again and again.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        emit focusEntered();
}

} // namespace kv
