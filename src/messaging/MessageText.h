#pragma once

#include "MailMessage.h"

#include "core/Dates.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kv {
class Db;
struct SettingsSnapshot;

// Dates inside SMS and e-mail texts: day-month-year with dashes ("10-03-2025"), the same
// on every machine whatever its locale, so a message never depends on who installed it.
inline QString messageDate(const QDate& date) { return dates::message(date); }

// AutoTextLoa: the signature block that closes the e-mails: three blanks, "Thanking you ",
// "Regards ", the business name, address, city and the "Tel: ... Email: ..." line, CR LF
// between the lines, read from the business settings row as it is now. A missing row or value
// leaves its place empty; the seven lines are always there.
QString signatureBlock(Db& db);
// The older name, kept for callers that still use it.
inline QString AutoTextLoa(Db& db) { return signatureBlock(db); }

// The mail fields a screen hands to an automatic sender: from the business name and the
// mail account, to the tenant, blind copy to the mail account, no copy. Name, address and
// subject lose blanks at both ends; body and attachment paths are kept as given.
MailMessage automaticMail(const SettingsSnapshot& settings, const QString& toName, const QString& toAddress,
                          const QString& subject, const QString& body, const QStringList& attachments = {});

} // namespace kv
