#include "ReceiptHandOver.h"

#include "core/AppContext.h"
#include "core/Outbox.h"
#include "messaging/Delivery.h"
#include "messaging/MessageText.h"
#include "reports/Documents.h"

namespace kv::accounts {

void addReceiptMessages(AppContext& ctx, const SavedReceipt& r, const QString& signature, Outbox& outbox)
{
    const RecordRef record{QLatin1String(kRecordReceipt), r.documentKey};
    const QString text = receiptSmsText(r);
    if (ctx.settings.smsOn)
        outbox.sms(r.mobile, text, record);
    outbox.mail(MailSender::Receipt,
                automaticMail(ctx.settings, r.name, r.email, QString::fromLatin1(kReceiptMailSubject),
                              text + QStringLiteral("\r\n") + signature,
                              {reports::documentPath(ctx.programFolder, reports::DocumentKind::Receipt,
                                                     r.documentKey)}),
                record);
}

HandOverResult handOverReceipts(AppContext& ctx, const std::vector<SavedReceipt>& receipts,
                                const std::function<void(int done)>& progress)
{
    HandOverResult result;
    int done = 0;
    for (const SavedReceipt& saved : receipts) {
        const reports::DocumentResult doc =
            reports::makeStoredDocument(ctx, reports::DocumentKind::Receipt, saved.documentKey);
        if (doc.ok)
            ++result.documents;
        else
            result.failures << QStringLiteral("Receipt ") + saved.serialNo
                    + QStringLiteral(" is saved, but its document could not be made: ") + doc.error;
        if (progress)
            progress(++done);
    }
    sendStored(ctx);
    return result;
}

} // namespace kv::accounts
