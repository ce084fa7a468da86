#pragma once
// The program's outbox sender for a test: set on the context while it lives, with the
// program's own channels (the gateway and the sender windows or SMTP of the context).

#include "messaging/OutboxSender.h"

#include <memory>

namespace kvtest {

class TestOutbox {
public:
    explicit TestOutbox(kv::AppContext& ctx);
    ~TestOutbox();
    TestOutbox(const TestOutbox&) = delete;
    TestOutbox& operator=(const TestOutbox&) = delete;

    kv::OutboxSender& sender() { return *m_sender; }
    // Runs the event loop until nothing stored waits to be sent (false after `ms`).
    bool waitUntilSent(int ms = 30000);

private:
    kv::AppContext& m_ctx;
    std::unique_ptr<kv::OutboxSender> m_sender;
};

} // namespace kvtest
