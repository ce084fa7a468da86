/*
 * Checks a scrolling text control from its glyph table up to its motion. The glyph tests call free
 * functions and go from single glyph cells to whole text images and then to partial drawing, so a
 * wrong offset or width early on also upsets the later ones. The motion tests share a fixture that
 * starts with scrolling off; they set the text, switch scrolling on and call tick() themselves,
 * which makes each step countable. Results are read from position() and from pixels of the canvas.
 */
#include "ui/AXScrolling.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace kv;

namespace {

// True when column x of the image holds any glyph pixel.
bool inked(const QImage& img, int x)
{
    // The column must exist, since QImage::pixel gives no defined result outside the image. Black
    // means opaque black: qRgb sets alpha to 255.
    for (int y = 0; y < img.height(); ++y)
        if (img.pixel(x, y) != qRgb(0, 0, 0))
            return true;
    return false;
}

} // namespace

TEST(TickerGlyphs, TableFollowsWidthsWithThreeExceptions)
{
    EXPECT_EQ(glyphFor(33).offset, 0);
    EXPECT_EQ(glyphFor(33).width, 6);
    // Widths of codes 33 to 39. With the running sum checked below, code 34 starts at 6, 35 at 14,
    // and 39 at 73.
    const int first[] = {6, 8, 13, 11, 20, 15, 5};
    for (int code = 33; code <= 39; ++code)
        EXPECT_EQ(glyphFor(code).width, first[code - 33]) << code;
    for (char c : {'A', 'B', 'C'})
        EXPECT_EQ(glyphFor(c).width, 12) << c;
    EXPECT_EQ(glyphFor('W').width, 18);

    // Codes 151 and 173 start on the same column as the code before them, so that predecessor's
    // width is not added to the running sum.
    EXPECT_EQ(glyphFor(151).offset, glyphFor(150).offset);
    EXPECT_EQ(glyphFor(173).offset, glyphFor(172).offset);
    // Code 198 starts one column early and so shares a column with 197.
    EXPECT_EQ(glyphFor(198).offset, glyphFor(197).offset + glyphFor(197).width - 1);
    for (int code = 34; code <= 255; ++code) {
        if (code == 151 || code == 173 || code == 198)
            continue;
        EXPECT_EQ(glyphFor(code).offset, glyphFor(code - 1).offset + glyphFor(code - 1).width) << code;
        EXPECT_GT(glyphFor(code).width, 0) << code;
    }
    EXPECT_EQ(glyphStripWidth(), glyphFor(255).offset + glyphFor(255).width);
    // A space has no cell in the table; its 8 pixels are added when the text is laid out.
    EXPECT_EQ(glyphFor(32).width, 0);
    EXPECT_EQ(glyphFor(256).width, 0);
}

TEST(TickerGlyphs, StripsShareTheLayoutAndKeepTheBlankCellEmpty)
{
    for (int i = 0; i < kGlyphStripCount; ++i) {
        const QImage& strip = glyphStrip(i);
        EXPECT_EQ(strip.width(), glyphStripWidth());
        EXPECT_EQ(strip.height(), kTickerHeightPx);
        // Glyph 33 starts at offset 0, so its first two columns must stay black in each strip.
        EXPECT_FALSE(inked(strip, 0)) << i;
        EXPECT_FALSE(inked(strip, 1)) << i;
        // "A" is drawn in the strip's colour.
        const Glyph a = glyphFor('A');
        // One pixel of the exact colour is enough, so blended edge pixels do not matter.
        bool coloured = false;
        for (int x = a.offset; x < a.offset + a.width && !coloured; ++x)
            for (int y = 0; y < strip.height() && !coloured; ++y)
                coloured = strip.pixel(x, y) == glyphStripColour(i).rgb();
        EXPECT_TRUE(coloured) << i;
    }
}

TEST(TickerGlyphs, TextImageWidth)
{
    struct Case {
        QString text;
        int width;
    };
    const std::vector<Case> cases = {
        {"", 2}, // only the closing blank cell
        {"   ", 3 * 8 + 2}, // four blank cells per space
        {"A", 12 + 2},
        {"ABC W", 12 * 3 + 8 + 18 + 2},
        {QStringLiteral("\tA\n\r"), 12 + 2}, // codes below 32 take no room
        {QString(QChar(0xE9)), glyphFor(0xE9).width + 2}, // taken in Latin-1
        {QString(QChar(0x20B9)), glyphFor('?').width + 2}, // not in Latin-1: '?'
    };
    for (const Case& c : cases) {
        EXPECT_EQ(textImageWidth(c.text), c.width) << c.text.toStdString();
        EXPECT_EQ(drawTextImage(c.text, 0).width(), c.width) << c.text.toStdString();
    }
}

TEST(TickerGlyphs, ForeColourChoosesTheStrip)
{
    // 1 to 6 pick their own strip; 7, -1 and 99 fall back to strip 0.
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 1}, {6, 6}, {7, 0}, {-1, 0}, {99, 0}};
    for (auto [fore, strip] : cases)
        EXPECT_EQ(glyphStripIndex(fore), strip) << fore;
    EXPECT_EQ(drawTextImage("W!", 7), drawTextImage("W!", 0));
    EXPECT_NE(drawTextImage("W!", 3), drawTextImage("W!", 0));
}

TEST(TickerGlyphs, AnyPartOfTheImageIsDrawnAsInTheWhole)
{
    // \xC6 is code 198, whose cell overlaps its neighbour in the strip.
    const QString text = QStringLiteral("Rs. 1500 | Meena \xC6W");
    const QImage whole = drawTextImage(text, 4);
    const TextImage layout = layoutTextImage(text, 4);
    ASSERT_EQ(layout.width, whole.width());
    // The ranges start mid-glyph, take a single column, run past the end, and begin before the
    // image.
    for (auto [src, width] :
         std::vector<std::pair<int, int>>{{0, 5}, {3, 40}, {17, 1}, {50, 1000}, {-4, 10}}) {
        QImage part(60, kTickerHeightPx, QImage::Format_RGB32);
        part.fill(Qt::black);
        QPainter p(&part);
        drawTextImagePart(p, layout, src, 7, width);
        p.end();
        for (int x = 0; x < part.width(); ++x) {
            // Maps a target column back to the whole image. For src -4 and width 10, columns 11 to
            // 16 show image columns 0 to 5, and everything else must stay black.
            const int from = x - 7 + src;
            const bool inside =
                x >= 7 && from >= std::max(src, 0) && from < std::min(src + width, whole.width());
            for (int y = 0; y < kTickerHeightPx; ++y)
                ASSERT_EQ(part.pixel(x, y), inside ? whole.pixel(from, y) : qRgb(0, 0, 0))
                    << "src " << src << " x " << x << " y " << y;
        }
    }
}

class TickerMotion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A new control is already scrolling, so it is stopped here to let each test set its
        // properties before the first start.
        t.setScrolling(false);
        t.resize(203, 100); // usable width 200; the height stays fixed
        t.show();
    }
    AXScrolling t;
};

TEST_F(TickerMotion, NewControlDefaultsAndFixedSize)
{
    AXScrolling fresh;
    EXPECT_EQ(fresh.text().toStdString(), "Scrolling");
    EXPECT_TRUE(fresh.scrolling());
    EXPECT_TRUE(fresh.timerActive());
    EXPECT_EQ(fresh.scrollMode(), 0);
    EXPECT_EQ(fresh.foreColor(), 0);
    EXPECT_EQ(t.height(), kTickerHeightPx);
    EXPECT_EQ(t.usableWidth(), 200);
}

TEST_F(TickerMotion, LeftwardsTextWiderThanControlCrossesAndRestarts)
{
    const QString text = QStringLiteral("WWWWWWWWWWWWWW"); // 254 px, wider than the control
    t.setText(text);
    t.setScrolling(true);
    const int T = t.textImage().width;
    ASSERT_GT(T, t.usableWidth());
    t.tick();
    EXPECT_EQ(t.position(), 198 - 2); // entered at x = W - 2, then moved 2 left
    EXPECT_FALSE(inked(t.canvas(), 150));
    int ticks = 1;
    int previous = t.position();
    while (ticks < 1000) {
        t.tick();
        ++ticks;
        if (t.position() == previous)
            break; // the restart step leaves the position where it was
        previous = t.position();
        // At -100, canvas column 50 shows image column 150, inside the ninth W (columns 144 to
        // 161).
        if (previous == -100) {
            EXPECT_TRUE(inked(t.canvas(), 50)); // text is passing
        }
    }
    // From W - 2 until the image's last two columns are reached at the left edge.
    EXPECT_EQ(ticks, (198 + T - 2) / 2 + 1);
    t.tick(); // restart: back at the right edge
    EXPECT_EQ(t.position(), 196);
}

TEST_F(TickerMotion, EmptyTextRestartsAtOnce)
{
    t.setText(QString());
    t.setScrolling(true);
    for (int i = 0; i < 3; ++i) {
        t.tick();
        // Width 2 put through the count above would give 100 ticks, but empty text does not travel
        // at all.
        EXPECT_EQ(t.position(), 198) << i; // never moves on
    }
}

TEST_F(TickerMotion, RightwardsTextEntersAtLeftAndLeavesAtRight)
{
    t.setScrollMode(1);
    t.setText(QStringLiteral("ABC"));
    t.setScrolling(true);
    const int T = t.textImage().width; // 38
    t.tick();
    EXPECT_EQ(t.position(), 4);
    // The text's tail enters first: after a few steps the left columns carry glyph pixels.
    for (int i = 0; i < 10; ++i)
        t.tick();
    EXPECT_TRUE(inked(t.canvas(), 5));
    // One tick after the start plus the ten in the loop.
    int ticks = 11;
    // Position 4 is what the first tick of a pass gives, so seeing it again means a new pass has
    // begun. The limit of 1000 ends the loop if that never happens.
    while (t.position() != 4 && ticks < 1000) {
        t.tick();
        ++ticks;
    }
    EXPECT_LT(ticks, 1000);
    EXPECT_GT(ticks, (200 - T) / 2); // it travelled the whole width before restarting
}

TEST_F(TickerMotion, PropertyChangesRestartOnlyWhileScrolling)
{
    t.setText(QStringLiteral("AB"));
    EXPECT_FALSE(t.timerActive());
    t.setScrolling(true);
    EXPECT_TRUE(t.timerActive());
    for (int i = 0; i < 5; ++i)
        t.tick();
    // Five moves of 2 from 198.
    EXPECT_EQ(t.position(), 188);
    t.setForeColor(2); // restarts from the right edge, cleared
    EXPECT_TRUE(t.timerActive());
    // The A stood at columns 188 to 199 before the colour change, so a black column 190 shows that
    // the canvas was wiped.
    EXPECT_FALSE(inked(t.canvas(), 190));
    t.tick();
    EXPECT_EQ(t.position(), 196);

    t.setScrolling(false);
    EXPECT_FALSE(t.timerActive());
    const int before = t.textImage().width;
    t.setText(QStringLiteral("ABCDEF"));
    EXPECT_FALSE(t.timerActive());
    EXPECT_EQ(t.textImage().width, before); // taken up at the next start
    t.setScrolling(true);
    EXPECT_EQ(t.textImage().width, textImageWidth("ABCDEF"));
}
