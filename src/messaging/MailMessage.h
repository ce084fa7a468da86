#pragma once

#include "core/Outbox.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace kv {

// Where and how the mail goes out. One fixed set per run.
struct SmtpSettings {
    QString host; // mail server host name (installation setting)
    int port = 465; // TLS from the first byte
    QString user; // AUTH LOGIN user name
    QString password; // AUTH LOGIN password (never logged or shown)
    bool passwordUnreadable = false; // the stored one could not be opened: nothing is sent
    QString caFile; // extra trusted certificates (PEM); empty: system store
    int connectTimeoutMs = 40'000; // connection and TLS handshake
    int stallTimeoutSec = 60; // give up when nothing moves for this long
    int totalTimeoutMs = 0; // whole exchange; 0 = no limit beyond the two above
};

struct MailResult {
    bool ok = false;
    long smtpCode = 0; // last SMTP reply code, 0 when none came
    QString serverReply; // last reply line of the server, e.g. "250 2.0.0 Ok"
    QString error; // why it failed (empty when ok)

    // One line for a status line or a message box.
    QString summary() const;
};

// Progress of one send, as the sender windows show it.
inline constexpr const char* kMailStatusConnecting = "Connecting to the server . . . . .";
inline constexpr const char* kMailStatusSending = "Please wait while sending email . . . . .";
inline constexpr const char* kMailStatusAttachments =
    "Please wait while sending email with atttachments . . . . .";

// Called with the bar value and the status line: 20 (connecting), 30 (server reached),
// 50 (logged in; sending), 60 (message accepted for delivery; body going), 75 once per
// attachment as it goes out, 90 (server took the message), 100 (done). Values never
// go down; a failed send stops where it failed.
using MailProgress = std::function<void(int value, const QString& status)>;

// SendEmail as the screens see it. Blocking: run it off the UI thread (MailSendJob).
class MailTransport {
public:
    virtual ~MailTransport() = default;
    // cancel, when given and set by another thread, stops the exchange early.
    virtual MailResult send(const MailMessage& message, const MailProgress& progress = {},
                            const std::atomic<bool>* cancel = nullptr) = 0;
};

} // namespace kv
