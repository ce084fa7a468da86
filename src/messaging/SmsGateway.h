#pragma once

#include "core/SmsSender.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace kv {

struct SmsGatewayOptions {
    int connectTimeoutMs = 10'000; // reaching the gateway
    int requestTimeoutMs = 30'000; // one whole request, answer included
    int shutdownGraceMs = 5'000; // how long closing lets queued messages go out
};

// Outcome of a test message: the gateway's HTTP status, or why there was none.
struct SmsTestResult {
    bool ok = false; // the gateway answered with a 2xx status
    long httpStatus = 0; // 0 when no answer arrived
    QString error; // transport error, empty when an answer arrived
};

// The SMS gateway: one HTTP GET of the filled template per message. Messages go out
// one after the other, in the order they were handed over, from a single background
// thread; the caller never waits and nothing of the answer is read.
// Why a thread of its own rather than runInBackground (core/Background.h): the queue must
// keep the hand-over order across every caller (a pool would run two messages at once and in
// any order), it is fed from rules that may run without an event loop (command-line actions,
// benchmarks), and closing the program must let queued messages go out for a grace time and
// then stop them, which a pool task cannot be asked to do.
class SmsGateway final : public SmsSender {
public:
    explicit SmsGateway(QString preparedTemplate = {}, SmsGatewayOptions options = {});
    ~SmsGateway() override; // waits at most shutdownGraceMs, then drops the rest

    SmsGateway(const SmsGateway&) = delete;
    SmsGateway& operator=(const SmsGateway&) = delete;

    void setPreparedTemplate(const QString& preparedTemplate);
    QString preparedTemplate() const;

    // Queues one message; returns at once. Does nothing without a template.
    void sendSms(const QString& mobile, const QString& message) override;

    // Sends one message now and waits for the gateway's answer (at most the time-outs).
    // Blocks the calling thread: screens run it off the UI thread.
    SmsTestResult testSms(const QString& mobile, const QString& message) const;

    // True once every queued message has been requested (for shutdown, tests, benchmarks).
    bool waitUntilIdle(int timeoutMs);
    std::uint64_t requestsMade() const { return m_requestsMade.load(); }

private:
    void run();

    SmsGatewayOptions m_options;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    QString m_template;
    std::deque<QByteArray> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    std::atomic<bool> m_abort{false};
    std::atomic<std::uint64_t> m_requestsMade{0};
    std::thread m_worker;
};

} // namespace kv
