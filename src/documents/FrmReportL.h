#pragma once
// The document viewer panel: it lies over the screen that made the document and shows the
// document laid out as it prints, with zoom, pages, printing and the PDF in the desktop's
// viewer. The close picture PicFront hands control back to the screen. The click-to-chat
// messages of the save that made the document are offered on its tool bar, "Send on WhatsApp",
// as long as the document is on view.

#include "DocumentPages.h"
#include "DocumentRender.h"

#include "core/Outbox.h"

#include <QFrame>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPrinter;
class QPushButton;
class QTextDocument;

namespace kv {
class AppContext;
class ChatOfferButton;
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
    // "Send on WhatsApp" on the tool bar, hidden while nothing is offered.
    ChatOfferButton* chatButton() const { return m_chat; }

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
    ChatOfferButton* m_chat = nullptr;
};

} // namespace kv::documents
