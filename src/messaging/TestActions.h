#pragma once

#include <QString>

#include <functional>

class QCommandLineParser;
class QObject;
class QByteArray;

namespace kv {
class AppContext;
struct SettingsSnapshot;

// Outcome of a test message, in words an operator can act on.
struct TestSendOutcome {
    bool ok = false; // the gateway answered 2xx / the mail server took the message
    QString report; // e.g. "Test SMS handed over: the gateway answered HTTP 200."
};

// Sends one test SMS through the prepared template of the settings snapshot (whatever the
// event-SMS switch says) and waits for the gateway's answer. Blocks: from a screen use
// startTestSms.
TestSendOutcome sendTestSms(const AppContext& ctx, const QString& mobile);
// Sends one test e-mail from the business mail account to `address` and waits for the
// server's answer. Blocks: from a screen use startTestEmail.
TestSendOutcome sendTestEmail(const AppContext& ctx, const QString& address);
// Sends one WhatsApp text message to `mobile` (the country code put in front) through the
// Business API of the saved settings and waits for the answer. Blocks.
TestSendOutcome sendTestWhatsapp(const AppContext& ctx, const QString& mobile);

// The same off the UI thread: `done` runs on the UI thread afterwards, only while `context`
// still exists. Everything needed is copied at the call, from the context's snapshot (business
// setup reads it again first, so the operator tests what was just saved).
void startTestSms(const AppContext& ctx, const QString& mobile, QObject* context,
                  std::function<void(const TestSendOutcome&)> done);
void startTestWhatsapp(const AppContext& ctx, const QString& mobile, QObject* context,
                       std::function<void(const TestSendOutcome&)> done);
void startTestEmail(const AppContext& ctx, const QString& address, QObject* context,
                    std::function<void(const TestSendOutcome&)> done);

// Command-line actions --test-sms MOBILE, --test-email ADDRESS and --test-whatsapp MOBILE.
namespace messaging_cli {
bool isAction(const QByteArray& arg);
void addOptions(QCommandLineParser& cli);
bool isSet(const QCommandLineParser& cli);
// Prints the outcome; 0 when the hand-over succeeded, 1 otherwise. Loads the business
// settings when the program has not yet done so.
int run(AppContext& ctx, const QCommandLineParser& cli);
} // namespace messaging_cli

} // namespace kv
