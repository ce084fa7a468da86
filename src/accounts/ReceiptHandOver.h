#pragma once
// What follows receipts once they are committed, for receipts saved in a batch: each
// receipt's PDF from its stored row, then its SMS (when SMS are on) and its "Receipt Copy"
// e-mail with the PDF, handed over in one outbox.

#include "Receipts.h"

#include <functional>
#include <vector>

namespace kv {
class AppContext;
} // namespace kv

namespace kv::accounts {

struct HandOverResult {
    int documents = 0; // PDFs written
    int messages = 0; // SMS and e-mails handed over
    QStringList failures; // one sentence per PDF that could not be made
};

// `progress` gets the number of receipts done so far after each one.
HandOverResult handOverReceipts(AppContext& ctx, const std::vector<SavedReceipt>& receipts,
                                const std::function<void(int done)>& progress = {});

} // namespace kv::accounts
