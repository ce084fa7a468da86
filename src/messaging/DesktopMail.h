#pragma once

#include <QString>
#include <QStringList>

namespace kv {
class Db;

// The rules of the desktop e-mail screen (Main_Form).

// The distinct tenant names of TenantDetails in name order (the receiver list).
QStringList receiverNames(Db& db);
// EmailID of the first TenantDetails row with that name; empty when none has one.
QString receiverEmail(Db& db, const QString& name);
// "<n> File (s) attached at this time."
QString attachmentCountLine(int count);

inline constexpr const char* kDesktopMailCaption = "Desktop Email (SMTP) Client For Gmail";
inline constexpr const char* kDesktopMailOperation = "Sending Emails......";
inline constexpr const char* kDesktopMailErrorTitle = "Error";
inline constexpr const char* kDesktopMailError = "An error occoured when sending email. Please try again.\n"
                                                 "And please also check for right gmail address & password.";

} // namespace kv
