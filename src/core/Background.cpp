/*
 * Holds the two thread pools, each sized once on first use, and the count of unfinished document
 * work. DocumentWorkMark raises and lowers that count, and finishDocumentWork waits for it to
 * reach zero.
 */
#include "Background.h"

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

#include <atomic>

namespace kv {

QThreadPool* backgroundPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(8);
        return true;
    }();
    (void)sized;
    return &pool;
}

QThreadPool* documentPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(1);
        pool.setExpiryTimeout(-1);
        return true;
    }();
    (void)sized;
    return &pool;
}

namespace {
std::atomic<int> g_documentWork{0};
}

DocumentWorkMark::DocumentWorkMark() { ++g_documentWork; }
DocumentWorkMark::~DocumentWorkMark() { --g_documentWork; }

bool finishDocumentWork(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (g_documentWork.load() > 0) {
        if (t.elapsed() > timeoutMs)
            return false;
        // Results come back as queued events, so sleeping alone would leave the count above zero
        // until the timeout.
        QCoreApplication::processEvents();
        if (g_documentWork.load() > 0)
            QThread::msleep(1);
    }
    return true;
}

} // namespace kv
