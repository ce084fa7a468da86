#pragma once
// Hands a committed Outbox to the SMS gateway and the e-mail sender windows.

#include "core/Outbox.h"

class QObject;

namespace kv {
class AppContext;

// SMS go to ctx.sms, e-mails to their sender window, in the order they were put in. Call
// only after the data the messages report is committed. Returns how many were handed over
// (a message without a sender in this run is dropped).
int deliver(AppContext& ctx, Outbox& outbox);

} // namespace kv
