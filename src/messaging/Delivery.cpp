/*
 * Wakes the outbox sender, if the run has one.
 */
#include "Delivery.h"

#include "OutboxSender.h"

#include "core/AppContext.h"

namespace kv {

void sendStored(AppContext& ctx)
{
    if (ctx.outbox)
        ctx.outbox->kick();
}

} // namespace kv
