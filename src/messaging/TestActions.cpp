/*
 * Sends one test message by SMS, e-mail or WhatsApp and turns the channel's answer into a yes or
 * no and a line for the operator. Each test has two halves: a job builder that copies what it
 * needs out of the context on the calling thread, and a run function that checks the job, sends
 * and words the outcome without touching the context. The sendTest functions call both halves in
 * place and block; the startTest functions build the job at once and hand the run to a background
 * thread. The command-line actions use the blocking versions.
 */
#include "TestActions.h"

#include "MailWindows.h"
#include "MessageText.h"
#include "SmsGateway.h"
#include "SmtpMailTransport.h"
#include "WhatsappSending.h"

#include "core/AppContext.h"
#include "core/MessageRouting.h"
#include "core/SecretBox.h"
#include "core/Background.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace kv {
namespace {

// What a test needs, copied on the calling thread.
struct SmsJob {
    QString preparedTemplate;
    QString mobile;
    QString text;
    // When true, runSms reports a failure before it builds the gateway.
    bool passwordUnreadable = false;
};

struct WhatsappJob {
    WhatsappApiSettings api;
    QString problem; // why nothing can be sent with these settings
    QString to;
    QString text;
};

struct MailJob {
    SmtpSettings settings;
    MailMessage message;
};

SmsJob smsJob(const SettingsSnapshot& settings, const QString& mobile)
{
    // The braces fill SmsJob by position, and three of its fields are strings: reordering them
    // there would still compile and mix up number and text.
    return {settings.smsTemplate, mobile.trimmed(),
            QStringLiteral("This is a test SMS from ") + settings.businessName,
            settings.smsPasswordUnreadable};
}

WhatsappJob whatsappJob(const AppContext& ctx, const SettingsSnapshot& settings, const QString& mobile)
{
    WhatsappJob job;
    job.api = whatsappApiSettingsFor(ctx, settings);
    job.problem = whatsappSettingsProblem(settings, job.api);
    // A blank number stays empty instead of going through withCountryCode, so that the check in
    // runWhatsapp can recognise it.
    job.to = mobile.trimmed().isEmpty() ? QString() : withCountryCode(mobile.trimmed());
    job.text = QStringLiteral("This is a test WhatsApp message from ") + settings.businessName;
    return job;
}

MailJob mailJob(const AppContext& ctx, const SettingsSnapshot& settings, const QString& address)
{
    // Without a database the body simply ends after the first line; the signature is read here, on
    // the calling thread, so the background run needs no database.
    const QString body = QStringLiteral("This is a test e-mail from ") + settings.businessName
        + QStringLiteral(".\r\n") + (ctx.db ? signatureBlock(*ctx.db) : QString());
    MailMessage m = automaticMail(settings, QString(), address,
                                  QStringLiteral("Test e-mail from ") + settings.businessName, body);
    m.bcc.clear(); // a test goes to the given address only
    SmtpSettings smtp = smtpSettingsFor(ctx);
    // User, password and the unreadable flag come from the same snapshot as the message and
    // replace whatever smtpSettingsFor put there.
    smtp.user = settings.mailUser;
    smtp.password = settings.mailPassword;
    smtp.passwordUnreadable = settings.mailPasswordUnreadable;
    return {smtp, m};
}

TestSendOutcome runSms(const SmsJob& job)
{
    TestSendOutcome out;
    if (job.mobile.isEmpty()) {
        out.report = QStringLiteral("Test SMS failed: no mobile number given.");
        return out;
    }
    // Sent with an empty password the gateway may still answer 200: never a false success.
    if (job.passwordUnreadable) {
        out.report = QStringLiteral("Test SMS failed: the SMS gateway's password: ")
            + QString::fromLatin1(kUnreadablePassword) + u'.';
        return out;
    }
    const SmsGateway gateway(job.preparedTemplate);
    const SmsTestResult r = gateway.testSms(job.mobile, job.text);
    out.ok = r.ok;
    // Status 0 means there is no HTTP answer to quote, so the error text is shown instead. A
    // result that is not ok with status 500 reads "Test SMS not accepted: the gateway answered
    // HTTP 500."
    if (r.ok)
        out.report = QStringLiteral("Test SMS handed over: the gateway answered HTTP %1.").arg(r.httpStatus);
    else if (r.httpStatus != 0)
        out.report = QStringLiteral("Test SMS not accepted: the gateway answered HTTP %1.").arg(r.httpStatus);
    else
        out.report = QStringLiteral("Test SMS failed: ") + r.error;
    return out;
}

// A text message: it reaches a number that wrote to the business within the last 24 hours;
// otherwise the API's own refusal says so, which is the answer the operator needs.
TestSendOutcome runWhatsapp(const WhatsappJob& job)
{
    TestSendOutcome out;
    if (job.to.isEmpty()) {
        out.report = QStringLiteral("Test WhatsApp message failed: no mobile number given.");
        return out;
    }
    if (!job.problem.isEmpty()) {
        out.report = QStringLiteral("Test WhatsApp message failed: ") + job.problem;
        return out;
    }
    // With neither a template name nor a document path set, whatsapp::send makes one plain-text
    // request and no upload.
    WhatsappSend message;
    message.to = job.to;
    message.text = job.text;
    const WhatsappAnswer a = whatsapp::send(job.api, message);
    out.ok = a.ok();
    // Any 2xx counts as handed over, even when the answer carried no message id; the report then
    // shows "(none)".
    if (a.ok())
        out.report = QStringLiteral(
                         "Test WhatsApp message handed over to %1: the API answered HTTP %2, message id %3.")
                         .arg(job.to)
                         .arg(a.httpStatus)
                         .arg(a.id.isEmpty() ? QStringLiteral("(none)") : a.id);
    else if (a.httpStatus != 0)
        out.report = QStringLiteral("Test WhatsApp message not accepted: ") + a.summary();
    else
        out.report = QStringLiteral("Test WhatsApp message failed: ") + a.summary();
    return out;
}

TestSendOutcome runMail(const MailJob& job)
{
    TestSendOutcome out;
    if (job.message.toAddress.isEmpty()) {
        out.report = QStringLiteral("Test e-mail failed: no address given.");
        return out;
    }
    // Called without progress or cancel, so the test runs until the exchange ends or a time-out
    // stops it.
    const MailResult r = sendEmail(job.message, job.settings);
    out.ok = r.ok;
    out.report = r.ok ? QStringLiteral("Test e-mail handed over: the server answered ") + r.serverReply
                      : QStringLiteral("Test e-mail failed: ") + r.summary();
    return out;
}

// Common to the three startTest functions. The job is moved into the closure, so the worker owns
// its data and the caller's context may change meanwhile.
template <typename Job, typename Run>
void startInBackground(Job job, Run run, QObject* context, std::function<void(const TestSendOutcome&)> done)
{
    // A null context falls back to the application object, which gives the callback an owner. An
    // empty done is allowed: calling an empty std::function would throw.
    runInBackground(
        context ? context : QCoreApplication::instance(), [job = std::move(job), run] { return run(job); },
        [done = std::move(done)](const TestSendOutcome& outcome) {
            if (done)
                done(outcome);
        });
}

} // namespace

TestSendOutcome sendTestSms(const AppContext& ctx, const QString& mobile)
{
    return runSms(smsJob(ctx.settings, mobile));
}

TestSendOutcome sendTestWhatsapp(const AppContext& ctx, const QString& mobile)
{
    return runWhatsapp(whatsappJob(ctx, ctx.settings, mobile));
}

TestSendOutcome sendTestEmail(const AppContext& ctx, const QString& address)
{
    return runMail(mailJob(ctx, ctx.settings, address));
}

void startTestSms(const AppContext& ctx, const QString& mobile, QObject* context,
                  std::function<void(const TestSendOutcome&)> done)
{
    // The job is an argument here, so it is complete before the background run starts.
    startInBackground(smsJob(ctx.settings, mobile), &runSms, context, std::move(done));
}

void startTestWhatsapp(const AppContext& ctx, const QString& mobile, QObject* context,
                       std::function<void(const TestSendOutcome&)> done)
{
    startInBackground(whatsappJob(ctx, ctx.settings, mobile), &runWhatsapp, context,
                      std::move(done));
}

void startTestEmail(const AppContext& ctx, const QString& address, QObject* context,
                    std::function<void(const TestSendOutcome&)> done)
{
    startInBackground(mailJob(ctx, ctx.settings, address), &runMail, context,
                      std::move(done));
}

namespace messaging_cli {
namespace {
const QString kSms = QStringLiteral("test-sms");
const QString kEmail = QStringLiteral("test-email");
const QString kWhatsapp = QStringLiteral("test-whatsapp");
} // namespace

// Works on the raw argument, before any parser exists, and accepts both "--test-sms 123" and
// "--test-sms=123". The spellings must stay in step with the option names above.
bool isAction(const QByteArray& arg)
{
    return arg == "--test-sms" || arg == "--test-email" || arg == "--test-whatsapp"
        || arg.startsWith("--test-sms=") || arg.startsWith("--test-email=")
        || arg.startsWith("--test-whatsapp=");
}

// Has to run before the parser processes the arguments; isSet and run look the options up by these
// names.
void addOptions(QCommandLineParser& cli)
{
    cli.addOption({kSms, QStringLiteral("Send a test SMS to MOBILE through the SMS gateway."),
                   QStringLiteral("MOBILE")});
    cli.addOption({kEmail, QStringLiteral("Send a test e-mail to ADDRESS through the mail account."),
                   QStringLiteral("ADDRESS")});
    cli.addOption({kWhatsapp,
                   QStringLiteral("Send a test WhatsApp message to MOBILE through the Business API."),
                   QStringLiteral("MOBILE")});
}

bool isSet(const QCommandLineParser& cli)
{
    return cli.isSet(kSms) || cli.isSet(kEmail) || cli.isSet(kWhatsapp);
}

// Every action given is carried out, even after an earlier one failed: a failed SMS followed by a
// delivered e-mail prints two lines and returns 1. If an option is repeated, the parser hands over
// its last value.
int run(AppContext& ctx, const QCommandLineParser& cli)
{
    if (!ctx.settings.loaded && ctx.db)
        ctx.settings = SettingsSnapshot::load(*ctx.db, ctx.secrets.passwordKey);
    bool allOk = true;
    if (cli.isSet(kSms)) {
        const TestSendOutcome o = sendTestSms(ctx, cli.value(kSms));
        std::printf("%s\n", qPrintable(o.report));
        allOk = allOk && o.ok;
    }
    if (cli.isSet(kEmail)) {
        const TestSendOutcome o = sendTestEmail(ctx, cli.value(kEmail));
        std::printf("%s\n", qPrintable(o.report));
        allOk = allOk && o.ok;
    }
    if (cli.isSet(kWhatsapp)) {
        const TestSendOutcome o = sendTestWhatsapp(ctx, cli.value(kWhatsapp));
        std::printf("%s\n", qPrintable(o.report));
        allOk = allOk && o.ok;
    }
    std::fflush(stdout);
    return allOk ? 0 : 1;
}

} // namespace messaging_cli
} // namespace kv
