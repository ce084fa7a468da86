#include "SmsTemplate.h"

#include "MessageRouting.h"

#include <QByteArray>

namespace kv::sms {

QString encodeQueryValue(const QString& value)
{
    // QByteArray's default keeps exactly the RFC 3986 unreserved characters.
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

QString fillPlaceholders(const QString& text, const std::vector<std::pair<QString, QString>>& replacements)
{
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        // The earliest placeholder wins; at the same position the longer one.
        qsizetype best = -1;
        const std::pair<QString, QString>* hit = nullptr;
        for (const auto& r : replacements) {
            if (r.first.isEmpty())
                continue;
            const qsizetype at = text.indexOf(r.first, pos);
            if (at < 0)
                continue;
            if (best < 0 || at < best || (at == best && r.first.size() > hit->first.size())) {
                best = at;
                hit = &r;
            }
        }
        if (!hit) {
            out += QStringView(text).mid(pos);
            break;
        }
        out += QStringView(text).mid(pos, best - pos);
        out += hit->second;
        pos = best + hit->first.size();
    }
    return out;
}

QString prepareTemplate(const QString& smsCode, const QString& userId, const QString& password,
                        const QString& senderId)
{
    // One placeholder at a time, in the order the settings screen lists them. Encoded
    // values hold no parentheses, so a value can never turn into a placeholder.
    QString t = fillPlaceholders(smsCode, {{kUserIdPlaceholder, encodeQueryValue(userId)}});
    t = fillPlaceholders(t, {{kPasswordPlaceholder, encodeQueryValue(password)}});
    return fillPlaceholders(t, {{kSenderIdPlaceholder, encodeQueryValue(senderId)}});
}

QString fillTemplate(const QString& preparedTemplate, const QString& mobile, const QString& message)
{
    // Nothing is removed from or checked in the stored number.
    return fillPlaceholders(preparedTemplate,
                            {{kMobilePlaceholder, encodeQueryValue(withCountryCode(mobile))},
                             {kMessagePlaceholder, encodeQueryValue(message)}});
}

} // namespace kv::sms
