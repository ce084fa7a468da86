#pragma once
// AXScrolling: the one-line ticker that scrolls a text sideways, drawn with the program's own
// bitmap font. The font is seven glyph strips of the same layout in different colours; one
// glyph table (offset and width per character code 33 to 255) serves all of them.

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <vector>

class QPainter;

namespace kv {

struct Glyph {
    int offset = 0;
    int width = 0;
};

// 440 twips at 15 twips a pixel.
inline constexpr int kTickerHeightTwips = 440;
inline constexpr int kTickerHeightPx = kTickerHeightTwips / 15;
inline constexpr int kGlyphStripCount = 7;
inline constexpr int kBlankCellWidth = 2;
inline constexpr int kTickerStepPx = 2;
inline constexpr int kTickerIntervalMs = 25;

// The glyph of a character code (33 to 255); other codes have none (width 0).
Glyph glyphFor(int code);
// Width of every strip: the right end of the furthest glyph.
int glyphStripWidth();
// Strip 1 to 6 for ForeColor 1 to 6, strip 0 for any other value.
int glyphStripIndex(int foreColor);
// The strips are drawn once, on first use; each is kTickerHeightPx high.
const QImage& glyphStrip(int index);
// The colour a strip draws its glyphs in (its background is black).
QColor glyphStripColour(int index);

// Width of the text image: the glyph widths of the text taken in Latin-1, 8 pixels per
// blank, nothing for codes below 32, plus the closing blank cell.
int textImageWidth(const QString& text);
// The text image as the row of strip pieces it is made of, laid out once per text change.
// Any part of it is drawn from the strip on demand, so a long text (the dues of a large
// house run to hundreds of thousands of pixels) costs no picture of its full width.
struct TextImage {
    int strip = 0;
    std::vector<int> x; // left edge of each piece in the image
    std::vector<Glyph> pieces; // where each piece lies in the strip
    int width = 0; // T
};
TextImage layoutTextImage(const QString& text, int foreColor);
// Draws columns [srcX, srcX + width) of the image with their left edge at destX.
void drawTextImagePart(QPainter& p, const TextImage& image, int srcX, int destX, int width);
// The whole text drawn from the strip that ForeColor chooses.
QImage drawTextImage(const QString& text, int foreColor);

class AXScrolling : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(bool Scrolling READ scrolling WRITE setScrolling)
    Q_PROPERTY(int ScrollMode READ scrollMode WRITE setScrollMode)
    Q_PROPERTY(int ForeColor READ foreColor WRITE setForeColor)
public:
    explicit AXScrolling(QWidget* parent = nullptr);

    QString text() const { return m_text; }
    bool scrolling() const { return m_scrolling; }
    int scrollMode() const { return m_mode; }
    int foreColor() const { return m_foreColor; }

    void setText(const QString& text);
    void setScrolling(bool on);
    void setScrollMode(int mode);
    void setForeColor(int colour);

    // Usable width: the inner width rounded down to a multiple of 5.
    int usableWidth() const { return m_usable; }
    // What the control shows (usableWidth() x kTickerHeightPx).
    const QImage& canvas() const { return m_canvas; }
    const TextImage& textImage() const { return m_image; }
    int position() const { return m_pos; }
    bool timerActive() const { return m_timer.isActive(); }
    // One 25 ms step; public so the motion can be followed step by step.
    void tick();
    // Paints the blank picture over the whole width.
    void clear();

signals:
    // The operator moved the focus onto the ticker (not a window merely becoming active).
    void focusEntered();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    QSize sizeHint() const override;

private:
    void restartWithNewValue();
    void syncWidth();
    void copyToCanvas(int srcX, int destX, int width);

    QString m_text = QStringLiteral("Scrolling");
    bool m_scrolling = true;
    int m_mode = 0;
    int m_foreColor = 0;

    TextImage m_image;
    QImage m_canvas;
    QImage m_blank;
    int m_usable = 0;
    int m_pos = 0;
    int m_destX = 0;
    int m_srcX = 0;
    int m_copyWidth = 0;
    bool m_restart = true;
    QTimer m_timer;
};

} // namespace kv
