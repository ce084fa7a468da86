#pragma once
// After a commit that stored messages (Outbox::store inside the data's transaction): the
// program's outbox sender goes through them soon, off the window's thread.

namespace kv {
class AppContext;

// Does nothing in a run without a sender (tests of rules, benchmarks): the messages stay
// stored and go at the next start.
void sendStored(AppContext& ctx);

} // namespace kv
