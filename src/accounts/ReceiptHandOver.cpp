#include "ReceiptHandOver.h"

#include "core/AppContext.h"
#include "messaging/Delivery.h"
#include "messaging/MessageText.h"
#include "reports/Documents.h"

namespace kv::accounts {

HandOverResult handOverReceipts(AppContext& ctx, const std::vector<SavedReceipt>& receipts,
                                const std::function<void(int done)>& progress)
{
    HandOverResult result;
    const QString signature = AutoTextLoa(*ctx.db);
    Outbox outbox;
    int done = 0;
    for (const SavedReceipt& saved : receipts) {
        const reports::DocumentResult doc =
            reports::makeStoredDocument(ctx, reports::DocumentKind::Receipt, saved.documentKey);
        if (doc.ok)
            ++result.documents;
        else
            result.failures << QStringLiteral("Receipt ") + saved.serialNo
                    + QStringLiteral(" is saved, but its document could not be made: ") + doc.error;
        const QString text = receiptSmsText(saved);
        if (ctx.settings.smsOn)
            outbox.sms(saved.mobile, text);
        outbox.mail(MailSender::Receipt,
                    automaticMail(ctx.settings, saved.name, saved.email,
                                  QString::fromLatin1(kReceiptMailSubject),
                                  text + QStringLiteral("\r\n") + signature,
                                  doc.ok ? QStringList{doc.path} : QStringList{}));
        if (progress)
            progress(++done);
    }
    result.messages = deliver(ctx, outbox);
    return result;
}

} // namespace kv::accounts
