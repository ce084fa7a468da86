/*
 * Queues a receipt's messages to the tenant and later makes its PDF. addReceiptMessages fills the
 * caller's outbox and only names the PDF by path, so it works before that file exists.
 * handOverReceipts makes the documents afterwards, in the order given. Both find the PDF through
 * the receipt's documentKey, which must therefore not change in between.
 */
#include "ReceiptHandOver.h"

#include "core/AppContext.h"
#include "core/Dates.h"
#include "core/MessageRouting.h"
#include "core/Outbox.h"
#include "messaging/Delivery.h"
#include "messaging/MessageText.h"
#include "documents/Documents.h"

namespace kv::accounts {

void addReceiptMessages(AppContext& ctx, const SavedReceipt& r, const QString& signature, Outbox& outbox)
{
    const RecordRef record{QLatin1String(kRecordReceipt), r.documentKey};
    const QString text = receiptSmsText(r);
    const QString pdf =
        documents::documentPath(ctx.programFolder, documents::DocumentKind::Receipt, r.documentKey);
    TenantMessage m;
    m.kind = MessageKind::Receipt;
    m.name = r.name;
    m.mobile = r.mobile;
    m.bed = r.bed;
    m.text = text;
    m.parameters = {r.name, r.amount, r.serialNo, dates::message(r.paymentDate)};
    m.document = pdf;
    m.record = record;
    addTenantMessage(*ctx.db, ctx.settings, outbox, m);
    outbox.mail(MailSender::Receipt,
                automaticMail(ctx.settings, r.name, r.email, QString::fromLatin1(kReceiptMailSubject),
                              text + QStringLiteral("\r\n") + signature, {pdf}),
                record);
}

HandOverResult handOverReceipts(AppContext& ctx, const std::vector<SavedReceipt>& receipts,
                                const std::function<void(int done)>& progress)
{
    HandOverResult result;
    int done = 0;
    for (const SavedReceipt& saved : receipts) {
        const documents::DocumentResult doc =
            documents::makeStoredDocument(ctx, documents::DocumentKind::Receipt, saved.documentKey);
        // A failed document does not stop the batch: documents plus failures add up to the
        // receipts handled, and progress counts both.
        if (doc.ok)
            ++result.documents;
        else
            result.failures << QStringLiteral("Receipt ") + saved.serialNo
                    + QStringLiteral(" is saved, but its document could not be made: ") + doc.error;
        if (progress)
            progress(++done);
    }
    // Runs once for the whole batch, also when documents failed.
    sendStored(ctx);
    return result;
}

} // namespace kv::accounts
