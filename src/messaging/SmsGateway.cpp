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

GetOutcome httpGet(const QByteArray& url, const SmsGatewayOptions& o,
                   const std::atomic<bool>* abort)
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
    : options_(options), template_(std::move(preparedTemplate))
{
    worker_ = std::thread([this] { run(); });
}

SmsGateway::~SmsGateway()
{
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        wake_.notify_all();
        const bool drained = idle_.wait_for(lock, std::chrono::milliseconds(options_.shutdownGraceMs),
                                            [this] { return queue_.empty() && !busy_; });
        if (!drained) {
            queue_.clear();
            abort_ = true;
        }
    }
    worker_.join();
}

void SmsGateway::setPreparedTemplate(const QString& preparedTemplate)
{
    std::lock_guard lock(mutex_);
    template_ = preparedTemplate;
}

QString SmsGateway::preparedTemplate() const
{
    std::lock_guard lock(mutex_);
    return template_;
}

void SmsGateway::sendSms(const QString& mobile, const QString& message)
{
    std::lock_guard lock(mutex_);
    if (template_.isEmpty() || stopping_)
        return;
    queue_.push_back(sms::fillTemplate(template_, mobile, message).toUtf8());
    wake_.notify_one();
}

SmsTestResult SmsGateway::testSms(const QString& mobile, const QString& message) const
{
    const QString prepared = preparedTemplate();
    SmsTestResult r;
    if (prepared.isEmpty()) {
        r.error = QStringLiteral("No SMS gateway address is set.");
        return r;
    }
    const GetOutcome got = httpGet(sms::fillTemplate(prepared, mobile, message).toUtf8(), options_, nullptr);
    r.httpStatus = got.code == CURLE_OK ? got.status : 0;
    r.ok = got.code == CURLE_OK && got.status >= 200 && got.status < 300;
    r.error = got.error;
    return r;
}

bool SmsGateway::waitUntilIdle(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return queue_.empty() && !busy_; });
}

void SmsGateway::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty())
            return;  // stopping and nothing left
        const QByteArray url = queue_.front();
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        httpGet(url, options_, &abort_);  // fire-and-forget: the outcome is not used
        ++requestsMade_;
        lock.lock();
        busy_ = false;
        if (queue_.empty())
            idle_.notify_all();
    }
}

} // namespace kv
