#pragma once
// The viewer's pages: the sheets of a laid-out document one under another on a grey desk,
// drawn straight from the layout the printer also gets, at the zoom the operator chose.
// Drawing from the layout itself keeps the first view of a document cheap: nothing is
// recorded or printed before it is seen.

#include <QAbstractScrollArea>
#include <QSizeF>

class QPageLayout;
class QTextDocument;

namespace kv::documents {

class DocumentPages : public QAbstractScrollArea {
    Q_OBJECT
public:
    // `doc` is laid out in pages of the printable part of `page` and outlives this view.
    DocumentPages(QTextDocument* doc, const QPageLayout& page, QWidget* parent);

    int pageCount() const;
    int currentPage() const; // 1-based: the page at the middle of the view
    void setCurrentPage(int page);
    double zoom() const { return m_zoom; }
    void setZoom(double zoom); // the operator's zoom: the view no longer follows its width
    void zoomIn(double factor);
    void zoomOut(double factor);
    void fitToWidth(); // a sheet as wide as the view, also as the view is resized

signals:
    void viewChanged(); // zoom or scroll position moved

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double fittingZoom() const;
    void updateBars();
    QRectF sheetRect(int index) const; // in viewport pixels

    QTextDocument* m_doc;
    QSizeF m_paper; // a whole sheet, in the layout's pixels
    QPointF m_body; // where the printable part starts on the sheet
    double m_zoom = 1.0;
    bool m_fit = true;
};

} // namespace kv::documents
