#pragma once

#include <QString>

namespace kv {

// SendSms as the screens and the reminders see it: hand over one message and go on.
// Nothing is reported back. Fakes of this record what would have been sent.
class SmsSender {
public:
    virtual ~SmsSender() = default;
    virtual void sendSms(const QString& mobile, const QString& message) = 0;
};

} // namespace kv
