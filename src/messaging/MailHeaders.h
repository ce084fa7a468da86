#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Header texts of an outgoing e-mail. Every value that reaches a header passes through
// here, so no field can add a line (and with it a header) of its own.
namespace kv::mailheaders {

// Removes CR and LF, then blanks at both ends.
QString clean(const QString& field);

// A display name or subject as header text: printable ASCII as it is, anything else
// as RFC 2047 encoded words (UTF-8, base64).
QByteArray encodeText(const QString& text);

// name + "<" + address + ">", no blank between them. A name holding characters that
// would split the address list (",", ";", "<", quotes ...) is quoted.
QByteArray mailbox(const QString& name, const QString& address);

// The bare addresses of a copy field for the envelope: split at "," and ";", the part
// inside "<>" when there is one, empty entries dropped.
QStringList envelopeAddresses(const QString& field);

} // namespace kv::mailheaders
