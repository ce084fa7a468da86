/*
 * Puts a send result into one line; error "Timed out" with reply "421 busy" gives "Timed out (421
 * busy)".
 */
#include "MailMessage.h"

namespace kv {

QString MailResult::summary() const
{
    if (ok)
        return serverReply.isEmpty() ? QStringLiteral("Sent") : QStringLiteral("Sent: ") + serverReply;
    if (!serverReply.isEmpty() && !error.isEmpty())
        return error + QStringLiteral(" (") + serverReply + QStringLiteral(")");
    return error.isEmpty() ? serverReply : error;
}

} // namespace kv
