/*
 * Turns text messages into HTTP GETs. sendSms() fills the template under the mutex and queues the
 * finished address; run(), on the worker thread, takes addresses from the front and requests each
 * with the mutex released. testSms() goes round the queue and calls the same httpGet() on its
 * caller's thread, so it can overlap a queued request. Idle means an empty queue and m_busy false,
 * and the destructor waits for that before it gives up on what is left.
 */
#include "SmsGateway.h"

#include "CurlSetup.h"
#include "core/SmsTemplate.h"

#include <curl/curl.h>

#include <chrono>

namespace kv {
namespace {

struct GetOutcome {
    CURLcode code = CURLE_OK;
    long status = 0;
    QString error;
};

GetOutcome httpGet(const QByteArray& url, const SmsGatewayOptions& o, const std::atomic<bool>* abort)
{
    curl::ensureInitialised();
    GetOutcome out;
    CURL* h = curl_easy_init();
    if (!h) {
        out.code = CURLE_FAILED_INIT;
        out.error = QStringLiteral("Could not start an HTTP request.");
        return out;
    }
    char err[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    // The template is typed by the operator: only web addresses are requested.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(o.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(o.requestTimeoutMs));
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &curl::discardBody);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, err);
    // libcurl calls the progress function only with NOPROGRESS off. Without a flag, as in
    // testSms(), only the time-outs cut a request short.
    if (abort) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &curl::abortWhenFlagged);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abort));
    }
    out.code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out.status);
    if (out.code != CURLE_OK)
        out.error = QString::fromUtf8(err[0] ? err : curl_easy_strerror(out.code));
    curl_easy_cleanup(h);
    return out;
}

} // namespace

SmsGateway::SmsGateway(QString preparedTemplate, SmsGatewayOptions options)
    : m_options(options), m_template(std::move(preparedTemplate))
{
    // Started in the body, when every member that run() uses has been built.
    m_worker = std::thread([this] { run(); });
}

SmsGateway::~SmsGateway()
{
    {
        std::unique_lock lock(m_mutex);
        // From here sendSms() drops new messages, while run() still works through the queued ones:
        // it returns only on an empty queue.
        m_stopping = true;
        m_wake.notify_all();
        const bool drained = m_idle.wait_for(lock, std::chrono::milliseconds(m_options.shutdownGraceMs),
                                             [this] { return m_queue.empty() && !m_busy; });
        if (!drained) {
            m_queue.clear();
            // Reaches the request in flight through its progress callback; otherwise join() could
            // last until that request's own time-out.
            m_abort = true;
        }
    }
    // Outside the lock's scope, because run() needs the mutex once more to finish.
    m_worker.join();
}

void SmsGateway::setPreparedTemplate(const QString& preparedTemplate)
{
    std::lock_guard lock(m_mutex);
    m_template = preparedTemplate;
}

QString SmsGateway::preparedTemplate() const
{
    std::lock_guard lock(m_mutex);
    return m_template;
}

void SmsGateway::sendSms(const QString& mobile, const QString& message)
{
    std::lock_guard lock(m_mutex);
    if (m_template.isEmpty() || m_stopping)
        return;
    // Filled now, so a later setPreparedTemplate() does not change messages already queued.
    m_queue.push_back(sms::fillTemplate(m_template, mobile, message).toUtf8());
    m_wake.notify_one();
}

SmsTestResult SmsGateway::testSms(const QString& mobile, const QString& message) const
{
    const QString prepared = preparedTemplate();
    SmsTestResult r;
    if (prepared.isEmpty()) {
        r.error = QStringLiteral("No SMS gateway address is set.");
        return r;
    }
    const GetOutcome got = httpGet(sms::fillTemplate(prepared, mobile, message).toUtf8(), m_options, nullptr);
    // A status can arrive before the transfer fails: a 200 whose body then times out gives
    // httpStatus 0, ok false and the error text.
    r.httpStatus = got.code == CURLE_OK ? got.status : 0;
    r.ok = got.code == CURLE_OK && got.status >= 200 && got.status < 300;
    r.error = got.error;
    return r;
}

bool SmsGateway::waitUntilIdle(int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [this] { return m_queue.empty() && !m_busy; });
}

void SmsGateway::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping and nothing left
        const QByteArray url = m_queue.front();
        m_queue.pop_front();
        m_busy = true;
        lock.unlock();
        httpGet(url, m_options, &m_abort); // fire-and-forget: the outcome is not used
        // Counts failed requests too, and before m_busy clears, so the count is complete once
        // waitUntilIdle() returns true.
        ++m_requestsMade;
        lock.lock();
        m_busy = false;
        if (m_queue.empty())
            m_idle.notify_all();
    }
}

} // namespace kv
