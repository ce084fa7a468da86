/*
 * Puts together parts of an e-mail without sending it: signatureBlock() reads the database at each
 * call, while automaticMail() works from settings already in memory and does not add the
 * signature, so a body must bring its own.
 */
#include "MessageText.h"

#include "core/Db.h"
#include "core/SettingsSnapshot.h"

namespace kv {

QString signatureBlock(Db& db)
{
    // Declared outside the try, so a failed read still leaves an empty row to build the lines
    // from.
    Row r;
    try {
        r = settingsRow(db);
    } catch (const DbError&) {
        // An unreadable settings row leaves every value empty; the lines stay.
    }
    const QStringList lines{
        QStringLiteral("   "),
        QStringLiteral("Thanking you "),
        QStringLiteral("Regards "),
        r.text(u"PGName"),
        r.text(u"PGAddress"),
        r.text(u"PGCity"),
        QStringLiteral("Tel: ") + r.text(u"PGTel") + QStringLiteral(" Email: ") + r.text(u"PGEmail"),
    };
    return lines.join(QStringLiteral("\r\n"));
}

MailMessage automaticMail(const SettingsSnapshot& settings, const QString& toName, const QString& toAddress,
                          const QString& subject, const QString& body, const QStringList& attachments)
{
    MailMessage m;
    m.fromName = settings.businessName.trimmed();
    m.fromAddress = settings.mailUser.trimmed();
    m.toName = toName.trimmed();
    m.toAddress = toAddress.trimmed();
    m.subject = subject.trimmed();
    m.bcc = settings.mailUser.trimmed();
    m.body = body;
    m.attachments = attachments;
    return m;
}

} // namespace kv
