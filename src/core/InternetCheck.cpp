/*
 * Tests with libcurl whether the check address accepts a connection, and wraps that blocking test
 * in a background job that reports through finished().
 */
#include "InternetCheck.h"

#include "Background.h"

#include <curl/curl.h>

namespace kv {

bool canConnect(const QString& url, int timeoutMs)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        return false;
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, u.constData());
    // Stops after connecting; no request is sent.
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeoutMs));
    // Keeps libcurl from using signals for timeouts, which is unsuitable in threaded programs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK;
}

InternetCheck::InternetCheck(QString url, QObject* parent) : QObject(parent), m_url(std::move(url)) {}

void InternetCheck::start()
{
    if (m_running)
        return;
    m_running = true;
    runInBackground(
        this, [url = m_url] { return canConnect(url); },
        [this](bool connected) {
            // Cleared before the signal, so a slot may call start() again.
            m_running = false;
            emit finished(connected);
        });
}

} // namespace kv
