#pragma once
// The document viewer panel: it lies over the screen that made the document and shows the
// document laid out as it prints, with zoom, pages, printing and the PDF in the desktop's
// viewer. The close picture PicFront hands control back to the screen.

#include "DocumentPages.h"
#include "DocumentRender.h"

#include <QFrame>

#include <functional>
#include <memory>

class QLabel;
class QPrinter;
class QPushButton;
class QTextDocument;

namespace kv {
class AppContext;
} // namespace kv

namespace kv::documents {

class FrmReportL : public QFrame {
    Q_OBJECT
public:
    FrmReportL(AppContext& ctx, PreparedDocument doc, QWidget* screen, std::function<void()> closed);
    ~FrmReportL() override;

    DocumentPages* pages() const { return m_viewer; }
    int pageCount() const;
    int currentPage() const;
    double zoom() const;

    void zoomIn();
    void zoomOut();
    void nextPage();
    void previousPage();
    void print();
    bool openInDesktopViewer();
    void closePanel();
    // The PDF "Open in PDF Viewer" opens, once it is written.
    void setPdfPath(const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintPages(QPrinter* printer);
    void showPageNumber();

    AppContext& m_ctx;
    PreparedDocument m_doc;
    std::unique_ptr<QTextDocument> m_layout;
    QString m_pdfPath;
    std::function<void()> m_closed;
    DocumentPages* m_viewer = nullptr;
    QLabel* m_pageLabel = nullptr;
    QLabel* m_close = nullptr;
    QPushButton* m_open = nullptr;
};

} // namespace kv::documents
