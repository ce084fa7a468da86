#pragma once
// A receipt's messages and what follows receipts once they are committed. The SMS (when SMS
// are on) and the "Receipt Copy" e-mail naming the receipt's PDF are stored in the outbox
// inside the receipt's own transaction; the PDFs are made after the commit, and the outbox
// sender makes a missing one again from the stored receipt.

#include "Receipts.h"

#include <functional>
#include <vector>

namespace kv {
class AppContext;
class Outbox;
} // namespace kv

namespace kv::accounts {

// Adds the receipt's SMS and e-mail to `outbox` (the caller stores it in its transaction).
// `signature` closes the e-mail (AutoTextLoa).
void addReceiptMessages(AppContext& ctx, const SavedReceipt& receipt, const QString& signature,
                        Outbox& outbox);

struct HandOverResult {
    int documents = 0; // PDFs written
    QStringList failures; // one sentence per PDF that could not be made
};

// After the commit of receipts saved in a batch: each receipt's PDF from its stored row, then
// the outbox sender is woken for their stored messages. `progress` gets the number of receipts
// done so far after each one.
HandOverResult handOverReceipts(AppContext& ctx, const std::vector<SavedReceipt>& receipts,
                                const std::function<void(int done)>& progress = {});

} // namespace kv::accounts
