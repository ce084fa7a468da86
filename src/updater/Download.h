#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

namespace kvu {

// One HTTP download into a file, run by libcurl on its own thread. It always
// fetches afresh (no cache), writes to a temporary file next to the
// destination and renames it into place only when the whole body arrived, so
// a failed download leaves no destination file. Signals arrive on the thread
// that owns the object.
class Download : public QObject {
    Q_OBJECT
public:
    explicit Download(QObject* parent = nullptr);
    ~Download() override; // stops a running transfer and waits for its thread

    // `maxBytes` 0 means no limit.
    void start(const QString& url, const QString& destination, qint64 maxBytes = 0);
    void cancel();
    bool running() const { return m_running; }

signals:
    void progress(qint64 bytesReceived, qint64 bytesTotal);
    void completed(bool ok, qint64 bytes, const QString& error);

private:
    void run(QString url, QString destination, qint64 maxBytes);

    std::thread m_worker;
    std::atomic_bool m_cancel{false};
    bool m_running = false;
};

} // namespace kvu
