#pragma once
// Whether a connection to the check address can be made. Runs off the UI thread.

#include <QObject>
#include <QString>

namespace kv {

// Blocking: true when a TCP (and, for https, TLS) connection to the address succeeds.
bool canConnect(const QString& url, int timeoutMs = 5000);

class InternetCheck : public QObject {
    Q_OBJECT
public:
    explicit InternetCheck(QString url, QObject* parent = nullptr);
    // Starts one check in the background unless one is still running.
    void start();
    bool running() const { return m_running; }

signals:
    void finished(bool connected);

private:
    QString m_url;
    bool m_running = false;
};

} // namespace kv
