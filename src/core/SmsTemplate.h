#pragma once

#include <QString>

#include <utility>
#include <vector>

// Text work on the gateway's URL template. The operator types the template with the
// placeholders "(USERID)", "(PASSWORD)", "(SENDERID)", "(USERMOBILE)" and "(MSG)"; the
// account placeholders are filled once at start, the other two for every message.
namespace kv::sms {

inline constexpr const char* kUserIdPlaceholder = "(USERID)";
inline constexpr const char* kPasswordPlaceholder = "(PASSWORD)";
inline constexpr const char* kSenderIdPlaceholder = "(SENDERID)";
inline constexpr const char* kMobilePlaceholder = "(USERMOBILE)";
inline constexpr const char* kMessagePlaceholder = "(MSG)";

// Percent-encodes a value for a URL query component (UTF-8; letters, digits and "-._~"
// stay as they are), so that blanks, "&", "#", "=" or "%" cannot change the request.
QString encodeQueryValue(const QString& value);

// Replaces every occurrence of each placeholder by its value in one left-to-right pass.
// Inserted text is never searched again; the rest of the text is kept unchanged.
// Values are inserted as given (callers encode them first).
QString fillPlaceholders(const QString& text, const std::vector<std::pair<QString, QString>>& replacements);

// SettingSMSOpti: fills the account placeholders (user id, then password, then sender
// id) and leaves "(USERMOBILE)" and "(MSG)" for each message.
QString prepareTemplate(const QString& smsCode, const QString& userId, const QString& password,
                        const QString& senderId);

// The request URL of one message: "(USERMOBILE)" gets "91" + the mobile as stored,
// "(MSG)" the text; both encoded.
QString fillTemplate(const QString& preparedTemplate, const QString& mobile, const QString& message);

} // namespace kv::sms
