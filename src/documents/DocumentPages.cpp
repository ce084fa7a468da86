/*
 * Shows a laid-out QTextDocument as a column of paper sheets that can be scrolled and zoomed. The
 * constructor works out the sheet size and the margin offset in layout pixels, and m_zoom scales
 * these to the screen. sheetRect places a sheet from the zoom and the scroll bar values, and
 * paintEvent draws by it. After a change of zoom or viewport size, updateBars must run before a
 * scroll position is set, so that the position is held to the new range.
 */
#include "DocumentPages.h"

#include <QPageLayout>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace kv::documents {

namespace {

constexpr int kGap = 12; // desk around and between the sheets, in screen pixels
constexpr double kMinZoom = 0.1;
constexpr double kMaxZoom = 8.0;
const QColor kDesk(0x9a, 0xa3, 0xae);
const QColor kEdge(0x6b, 0x73, 0x7d);

} // namespace

DocumentPages::DocumentPages(QTextDocument* doc, const QPageLayout& page, QWidget* parent)
    : QAbstractScrollArea(parent), m_doc(doc)
{
    // The layout's page is the printable part; the sheet adds the margins around it, in the
    // same pixels per millimetre.
    const QRectF full = page.fullRect(QPageLayout::Millimeter);
    const QRectF body = page.paintRect(QPageLayout::Millimeter);
    const QSizeF laid = doc->pageSize();
    // A 180 mm body laid out 720 pixels wide gives 4 pixels per millimetre, so a 210 mm sheet
    // becomes 840 pixels. The document needs its page size set before this point.
    const double perMm = body.width() > 0 ? laid.width() / body.width() : 1.0;
    m_paper = QSizeF(full.width() * perMm, full.height() * perMm);
    m_body = QPointF((body.left() - full.left()) * perMm, (body.top() - full.top()) * perMm);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
}

int DocumentPages::pageCount() const { return std::max(1, m_doc->pageCount()); }

// index counts from 0, unlike the page numbers of currentPage and setCurrentPage. The result is in
// viewport pixels, with the scrolling already taken off.
QRectF DocumentPages::sheetRect(int index) const
{
    const double w = m_paper.width() * m_zoom;
    const double h = m_paper.height() * m_zoom;
    const double contentWidth = w + 2 * kGap;
    const double x = contentWidth < viewport()->width() ? (viewport()->width() - w) / 2.0
                                                        : kGap - horizontalScrollBar()->value();
    const double y = kGap + index * (h + kGap) - verticalScrollBar()->value();
    return QRectF(x, y, w, h);
}

int DocumentPages::currentPage() const
{
    const double step = m_paper.height() * m_zoom + kGap;
    // The current page is the one under the middle of the viewport. With a step of 1012, a
    // viewport 600 high and the bar at 1012, middle is 1300, and floor(1.28) + 1 gives page 2.
    const double middle = verticalScrollBar()->value() + viewport()->height() / 2.0 - kGap;
    return std::clamp(int(std::floor(middle / step)) + 1, 1, pageCount());
}

void DocumentPages::setCurrentPage(int page)
{
    page = std::clamp(page, 1, pageCount());
    const double step = m_paper.height() * m_zoom + kGap;
    verticalScrollBar()->setValue(int(std::lround((page - 1) * step)));
}

void DocumentPages::setZoom(double zoom)
{
    m_fit = false;
    // Read before m_zoom changes, because the scroll value still belongs to the old sheet height.
    // updateBars then comes before setCurrentPage, since a scroll bar cuts its value to its
    // present range.
    const int page = currentPage();
    m_zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    updateBars();
    setCurrentPage(page);
    viewport()->update();
    emit viewChanged();
}

void DocumentPages::zoomIn(double factor) { setZoom(m_zoom * factor); }
void DocumentPages::zoomOut(double factor) { setZoom(m_zoom / factor); }

double DocumentPages::fittingZoom() const
{
    // A pixel short of the room, so rounding the sheet up never calls for a scroll bar across.
    const double room = viewport()->width() - 2 * kGap - 1;
    return room > 0 && m_paper.width() > 0 ? std::clamp(room / m_paper.width(), kMinZoom, kMaxZoom) : m_zoom;
}

void DocumentPages::fitToWidth()
{
    const int page = currentPage();
    m_fit = true;
    m_zoom = fittingZoom();
    updateBars();
    setCurrentPage(page);
    viewport()->update();
    emit viewChanged();
}

void DocumentPages::updateBars()
{
    const int w = int(std::ceil(m_paper.width() * m_zoom)) + 2 * kGap;
    // Three sheets 1000 pixels high need 3 * 1012 + 12 = 3048, so a viewport 600 high scrolls from
    // 0 to 2448.
    const int h = int(std::ceil(pageCount() * (m_paper.height() * m_zoom + kGap))) + kGap;
    horizontalScrollBar()->setRange(0, std::max(0, w - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, h - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(1, int(m_paper.height() * m_zoom / 20)));
}

void DocumentPages::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_fit)
        m_zoom = fittingZoom();
    updateBars();
    emit viewChanged();
}

void DocumentPages::scrollContentsBy(int, int)
{
    // Repaints the whole viewport instead of shifting pixels, as sheetRect reads the new bar
    // values at paint time.
    viewport()->update();
    emit viewChanged();
}

void DocumentPages::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), kDesk);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const double bodyHeight = m_doc->pageSize().height();
    const QRectF bodySize(QPointF(0, 0), QSizeF(m_doc->pageSize().width(), bodyHeight));
    for (int i = 0; i < pageCount(); ++i) {
        const QRectF sheet = sheetRect(i);
        if (!sheet.intersects(event->rect()))
            continue;
        p.setPen(kEdge);
        p.setBrush(Qt::white);
        p.drawRect(sheet.adjusted(-0.5, -0.5, 0.5, 0.5));
        p.save();
        p.setClipRect(sheet);
        p.translate(sheet.topLeft());
        p.scale(m_zoom, m_zoom);
        // Comes after the scale, so the margin is given in layout pixels and grows with the zoom.
        p.translate(m_body);
        // Page i of the layout is the band [i * bodyHeight, (i + 1) * bodyHeight).
        p.translate(0, -i * bodyHeight);
        m_doc->drawContents(&p, bodySize.translated(0, i * bodyHeight));
        p.restore();
    }
}

} // namespace kv::documents
