/*
 * Lends a sender to the context for the object's lifetime and waits for its queue to empty.
 */
#include "TestOutbox.h"

#include "core/AppContext.h"

#include <QTest>

namespace kvtest {

TestOutbox::TestOutbox(kv::AppContext& ctx) : m_ctx(ctx), m_sender(std::make_unique<kv::OutboxSender>(ctx))
{
    m_ctx.outbox = m_sender.get();
}

// Cleared before m_sender is destroyed, so the context never points to a dead sender.
TestOutbox::~TestOutbox() { m_ctx.outbox = nullptr; }

bool TestOutbox::waitUntilSent(int ms)
{
    return QTest::qWaitFor(
        [this] {
            if (m_sender->isBusy())
                return false;
            try {
                return kv::outbox::counts(*m_ctx.db).pending == 0;
            } catch (const kv::DbError&) {
                // A failed read counts as not finished, and the wait tries again.
                return false;
            }
        },
        ms);
}

} // namespace kvtest
