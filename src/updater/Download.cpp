/*
 * Fetches a URL into a file on a worker thread and reports back through signals. start() launches
 * run(), in which libcurl calls onData() for each piece of the body and onProgress() for reports
 * and cancelling. The worker emits nothing itself: it queues calls to the owner's thread, and the
 * last of these joins the worker and emits completed(). The atomic cancel flag is how other
 * threads stop a transfer.
 */
#include "Download.h"

#include <QFile>
#include <QMetaObject>
#include <QSaveFile>

#include <chrono>
#include <mutex>

#include <curl/curl.h>

namespace kvu {
namespace {

struct Transfer {
    Download* owner;
    QSaveFile* file;
    std::atomic_bool* cancel;
    std::chrono::steady_clock::time_point lastReport;
    bool writeFailed = false;
};

size_t onData(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const qint64 n = static_cast<qint64>(size * count);
    // Returning less than was offered makes libcurl abort. The flag lets run() report the file's
    // error instead of libcurl's general one.
    if (t->file->write(data, n) != n) {
        t->writeFailed = true;
        return 0;
    }
    return static_cast<size_t>(n);
}

int onProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    // A non-zero result aborts the transfer, so cancelling takes effect at libcurl's next progress
    // call.
    if (t->cancel->load())
        return 1;
    const auto at = std::chrono::steady_clock::now();
    // At most one report per 40 ms, so the owner's event queue is not flooded. The last bytes may
    // go unreported here; completed() carries the final count. `total` is 0 while the size is
    // unknown.
    if (now > 0 && at - t->lastReport >= std::chrono::milliseconds(40)) {
        t->lastReport = at;
        const qint64 got = now, all = total;
        QMetaObject::invokeMethod(
            t->owner, [o = t->owner, got, all] { emit o->progress(got, all); }, Qt::QueuedConnection);
    }
    return 0;
}

} // namespace

Download::Download(QObject* parent) : QObject(parent)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Download::~Download()
{
    // The worker uses this object, so it must have ended before the members go. Destroying a
    // joinable std::thread would also terminate the program.
    cancel();
    if (m_worker.joinable())
        m_worker.join();
}

void Download::cancel() { m_cancel = true; }

void Download::start(const QString& url, const QString& destination, qint64 maxBytes)
{
    // Assigning to a joinable std::thread terminates the program, so an earlier worker is joined
    // first. This blocks while that worker still runs.
    if (m_worker.joinable())
        m_worker.join();
    // Cleared only after the join, so an earlier cancel still reaches the earlier transfer.
    m_cancel = false;
    m_running = true;
    m_worker = std::thread([this, url, destination, maxBytes] { run(url, destination, maxBytes); });
}

void Download::run(QString url, QString destination, qint64 maxBytes)
{
    QString error;
    qint64 bytes = 0;
    QSaveFile file(destination);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write %1: %2").arg(destination, file.errorString());
    } else if (CURL* curl = curl_easy_init()) {
        Transfer t{this, &file, &m_cancel, std::chrono::steady_clock::now()};
        const QByteArray u = url.toUtf8();
        char curlError[CURL_ERROR_SIZE] = {};
        curl_slist* headers = nullptr;
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        headers = curl_slist_append(headers, "Pragma: no-cache");
        curl_easy_setopt(curl, CURLOPT_URL, u.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        // Makes HTTP answers of 400 and above fail, so that an error page is not saved as the
        // file.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // Keeps libcurl from using signals for timeouts, which do not suit a program with several
        // threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
        // Together with the next option this gives up when less than 1 byte per second arrives for
        // 60 seconds; a slow but moving transfer has no overall time limit.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
        if (maxBytes > 0)
            curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        const CURLcode rc = curl_easy_perform(curl);
        if (rc != CURLE_OK) {
            error = QString::fromUtf8(curlError[0] ? curlError : curl_easy_strerror(rc));
            if (t.writeFailed)
                error = QStringLiteral("cannot write %1: %2").arg(destination, file.errorString());
        }
        curl_off_t got = 0;
        // Read after failures too, so completed() can report a byte count together with an error.
        curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &got);
        bytes = got;
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        if (error.isEmpty() && !file.commit())
            error = QStringLiteral("cannot write %1: %2").arg(destination, file.errorString());
    } else {
        error = QStringLiteral("the download could not be prepared");
    }
    if (!error.isEmpty())
        file.cancelWriting(); // the temporary file goes, the destination stays absent
    const bool ok = error.isEmpty();
    // `m_running` is not atomic, so the worker leaves resetting it to the owner's thread.
    QMetaObject::invokeMethod(
        this,
        [this, ok, bytes, error] {
            m_running = false;
            // Joined before the signal, so a handler can call start() again at once.
            if (m_worker.joinable())
                m_worker.join();
            emit completed(ok, bytes, error);
        },
        Qt::QueuedConnection);
}

} // namespace kvu
