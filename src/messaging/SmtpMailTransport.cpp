/*
 * Sends one mail over SMTPS with libcurl, blocking the caller until it is accepted, fails, stalls
 * or is cancelled. sendEmail() checks the settings and opens all attachments first, then builds
 * envelope, headers and MIME parts and runs the transfer. During curl_easy_perform() the callbacks
 * share one Exchange on the calling thread: onDebug() turns server replies into progress and
 * restarts the stall clock, readAttachment() reports the files, and watchExchange() reads the
 * clock and the cancel flag. How far the Exchange got then decides the wording of a time-out.
 */
#include "SmtpMailTransport.h"

#include "CurlSetup.h"
#include "MailHeaders.h"

#include "core/SecretBox.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <cstdio>
#include <sys/socket.h>
#include <memory>
#include <vector>

namespace kv {
namespace {

namespace mh = mailheaders;

// Follows the server's replies and the upload to report real progress.
struct Exchange {
    const MailProgress* progress = nullptr;
    int value = 0;
    QString status;
    QByteArray partialLine;
    QString lastReply;
    // The stall watch: the last moment anything went either way, and the limit.
    QElapsedTimer sinceActivity;
    qint64 stallLimitMs = 60'000;
    const std::atomic<bool>* cancel = nullptr;
    bool stalled = false;

    void report(int v, const char* newStatus = nullptr)
    {
        if (newStatus)
            status = QString::fromLatin1(newStatus);
        // Progress never goes back, and only 75 may repeat, once per attachment: two files give
        // 60, 75, 75, 90, 100. The status text is stored before this test, so a dropped report
        // still changes what the next one shows.
        if (v < value || (v == value && v != 75))
            return;
        value = v;
        if (progress && *progress)
            (*progress)(v, status);
    }

    void serverLine(const QByteArray& line)
    {
        lastReply = QString::fromUtf8(line);
        // In a multi-line reply only the last line has a space after the code: "250-SIZE"
        // continues, "250 OK" ends it. lastReply has already taken the line either way.
        const bool final = line.size() == 3 || (line.size() > 3 && line.at(3) == ' ');
        if (!final)
            return;
        const int code = line.left(3).toInt();
        // 220 is the greeting, 235 a login that was accepted, 354 the go-ahead for the message
        // text. Other codes leave the progress as it is.
        if (code == 220)
            report(30);
        else if (code == 235)
            report(50, kMailStatusSending);
        else if (code == 354)
            report(60);
    }
};

int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* userp)
{
    auto* ex = static_cast<Exchange*>(userp);
    // libcurl's own remarks (CURLINFO_TEXT) do not count as activity; otherwise they could keep a
    // silent server from being noticed.
    if (type == CURLINFO_HEADER_IN || type == CURLINFO_HEADER_OUT || type == CURLINFO_DATA_OUT
        || type == CURLINFO_SSL_DATA_IN || type == CURLINFO_SSL_DATA_OUT)
        ex->sinceActivity.restart();
    // Only the server's replies are looked at; what the client sends includes the
    // login and is never kept.
    if (type != CURLINFO_HEADER_IN)
        return 0;
    // A reply may come in pieces, so the unfinished rest stays for the next call: "250 O" and then
    // "K\r\n" yield the single line "250 OK".
    ex->partialLine.append(data, qsizetype(size));
    qsizetype nl;
    while ((nl = ex->partialLine.indexOf('\n')) >= 0) {
        QByteArray line = ex->partialLine.left(nl);
        ex->partialLine.remove(0, nl + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        ex->serverLine(line);
    }
    return 0;
}

// Ends the exchange when it is cancelled or when nothing has moved either way for the
// stall limit (whatever step the exchange is at, so the limit holds once, not per step).
int watchExchange(void* userp, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* ex = static_cast<Exchange*>(userp);
    if (ex->stalled || (ex->cancel && ex->cancel->load()))
        return 1;
    if (ex->sinceActivity.elapsed() > ex->stallLimitMs) {
        // Cancelling and stalling both end in CURLE_ABORTED_BY_CALLBACK; this flag lets
        // sendEmail() tell them apart.
        ex->stalled = true;
        return 1;
    }
    return 0;
}

// What did not answer, in words: the step the exchange had reached.
QString stallText(const Exchange& ex, const QString& host, int seconds)
{
    // The limits are the values serverLine() reports. A server that greeted (30) but never sent
    // 235 is still below 50, so the login is named; from 60 on, the message text was already asked
    // for.
    const QString what = ex.value < 30 ? QStringLiteral("did not answer the connection")
        : ex.value < 50                ? QStringLiteral("did not answer the login")
        : ex.value < 60                ? QStringLiteral("did not accept the addresses")
                                       : QStringLiteral("took the message but did not confirm it");
    return QStringLiteral("The mail server %1 %2 within %3 seconds.").arg(host, what).arg(seconds);
}

// One open file and its place in the list. libcurl and `all` hold plain pointers, so each object
// lives behind a unique_ptr and keeps its address while the vector grows.
struct Attachment {
    QFile file;
    Exchange* exchange = nullptr;
    std::vector<std::unique_ptr<Attachment>>* all = nullptr;
    bool started = false;
};

// Reports 75 once per attachment, in list order, when its data starts to go out. An
// empty file is never read, so it is reported together with the next one (or at the end).
void markStarted(std::vector<std::unique_ptr<Attachment>>& files, const Attachment* upTo)
{
    // Goes from the front up to and including upTo, which catches skipped empty files. With a null
    // upTo it runs through the whole list.
    for (auto& a : files) {
        if (!a->started) {
            a->started = true;
            a->exchange->report(75, kMailStatusAttachments);
        }
        if (a.get() == upTo)
            break;
    }
}

size_t readAttachment(char* buffer, size_t size, size_t count, void* arg)
{
    auto* a = static_cast<Attachment*>(arg);
    if (!a->started)
        markStarted(*a->all, a);
    const qint64 n = a->file.read(buffer, qint64(size * count));
    // 0 tells libcurl that the part is complete; a read error must therefore abort the transfer,
    // or a cut-off file would go out as a whole one.
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

// Lets libcurl rewind a part when it has to send it again. Only offsets from the start are
// supported.
int seekAttachment(void* arg, curl_off_t offset, int origin)
{
    auto* a = static_cast<Attachment*>(arg);
    if (origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    return a->file.seek(offset) ? CURL_SEEKFUNC_OK : CURL_SEEKFUNC_FAIL;
}

// Frees the libcurl objects on every way out of sendEmail(), early returns included; the free
// functions accept null for what was never made.
struct CurlHandles {
    CURL* easy = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* rcpt = nullptr;
    curl_slist* headers = nullptr;
    ~CurlHandles()
    {
        if (easy)
            curl_easy_cleanup(easy); // before the mime: the connection may still use it
        curl_mime_free(mime);
        curl_slist_free_all(rcpt);
        curl_slist_free_all(headers);
    }
};

curl_slist* append(curl_slist* list, const QByteArray& line)
{
    // libcurl copies the string, so callers may pass temporaries. The result is the list's head
    // and must be stored back.
    return curl_slist_append(list, line.constData());
}

} // namespace

QString SmtpMailTransport::serverLine() const
{
    return m_settings.host + QStringLiteral(" : ") + QString::number(m_settings.port);
}

MailResult sendEmail(const MailMessage& m, const SmtpSettings& s, const MailProgress& progress,
                     const std::atomic<bool>* cancel)
{
    MailResult r;
    Exchange ex;
    ex.progress = &progress;
    ex.report(20, kMailStatusConnecting);

    const QString host = mh::clean(s.host);
    const QString from = mh::clean(m.fromAddress);
    const QString to = mh::clean(m.toAddress);
    if (host.isEmpty()) {
        r.error = QStringLiteral("No mail server is set.");
        return r;
    }
    if (s.passwordUnreadable) {
        r.error =
            QStringLiteral("The mail account's password: ") + QString::fromLatin1(kUnreadablePassword) + u'.';
        return r;
    }
    if (from.isEmpty()) {
        r.error = QStringLiteral("No sender address.");
        return r;
    }
    if (to.isEmpty()) {
        r.error = QStringLiteral("No recipient address.");
        return r;
    }

    // Every attachment must be readable before the server is contacted.
    std::vector<std::unique_ptr<Attachment>> files;
    for (const QString& path : m.attachments) {
        auto a = std::make_unique<Attachment>();
        a->file.setFileName(path);
        a->exchange = &ex;
        a->all = &files;
        // isFile() also turns away directories. The file stays open from here until the transfer
        // is over, so readAttachment() needs no path.
        if (!QFileInfo(path).isFile() || !a->file.open(QIODevice::ReadOnly)) {
            r.error = QStringLiteral("Cannot read attachment: ") + path;
            return r;
        }
        files.push_back(std::move(a));
    }

    curl::ensureInitialised();
    char err[CURL_ERROR_SIZE] = {};
    CurlHandles h; // after everything libcurl may still touch while closing
    h.easy = curl_easy_init();
    if (!h.easy) {
        r.error = QStringLiteral("Could not start the mail transfer.");
        return r;
    }
    CURL* c = h.easy;

    // smtps means TLS from the first byte, before the greeting, not an upgrade of a plain
    // connection.
    const QByteArray url = "smtps://" + host.toUtf8() + ':' + QByteArray::number(s.port);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtps");
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    // The certificate must lead to a known authority and must name this host; if either check
    // fails, the transfer ends before the login is sent. An empty caFile keeps libcurl's default
    // authorities.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = s.caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    const QByteArray user = s.user.toUtf8();
    const QByteArray password = s.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");

    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(s.connectTimeoutMs));
    // Less than one byte per second for stallTimeoutSec gives CURLE_OPERATION_TIMEDOUT, which ends
    // in the same stall text as watchExchange()'s own limit.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(s.stallTimeoutSec));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(s.stallTimeoutSec));
    // 0 or less sets no limit on the whole transfer, so a large mail may take as long as data
    // keeps moving.
    if (s.totalTimeoutMs > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(s.totalTimeoutMs));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);
    // libcurl calls the debug function only in verbose mode; without it there would be no progress
    // from replies, no lastReply and no restart of the stall clock.
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, &onDebug);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &ex);
    ex.cancel = cancel;
    ex.stallLimitMs = qint64(s.stallTimeoutSec) * 1000;
    // Must run before the transfer, since watchExchange() measures from here until the first
    // traffic.
    ex.sinceActivity.start();
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &watchExchange);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &ex);

    // Envelope: the recipient, the copies and the blind copies; the blind copies appear
    // nowhere else.
    const QByteArray mailFrom = '<' + from.toUtf8() + '>';
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.constData());
    QStringList recipients{to};
    recipients += mh::envelopeAddresses(m.cc);
    recipients += mh::envelopeAddresses(m.bcc);
    // One RCPT command per address, the main recipient first. With libcurl's default, one refused
    // address fails the whole mail.
    for (const QString& rcpt : recipients)
        h.rcpt = append(h.rcpt, '<' + rcpt.toUtf8() + '>');
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, h.rcpt);

    h.headers =
        append(h.headers, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    h.headers = append(h.headers, "From: " + mh::mailbox(m.fromName, from));
    h.headers = append(h.headers, "To: " + mh::mailbox(m.toName, to));
    const QString cc = mh::clean(m.cc);
    if (!cc.isEmpty())
        h.headers = append(h.headers, "Cc: " + cc.toUtf8());
    h.headers = append(h.headers, "Subject: " + mh::encodeText(m.subject));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h.headers);

    h.mime = curl_mime_init(c);
    const QByteArray body = m.body.toUtf8();
    curl_mimepart* text = curl_mime_addpart(h.mime);
    // The text is copied into the part, while the attachments below are read only during the
    // transfer.
    curl_mime_data(text, body.constData(), size_t(body.size()));
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    for (auto& a : files) {
        curl_mimepart* part = curl_mime_addpart(h.mime);
        // Only the last part of the path is sent: /tmp/out/bill.pdf arrives as bill.pdf.
        curl_mime_filename(part, QFileInfo(a->file.fileName()).fileName().toUtf8().constData());
        curl_mime_type(part, "application/octet-stream");
        curl_mime_encoder(part, "base64");
        // The size is fixed here, before any data is read. The null argument is the free function:
        // `files` owns the attachment, not libcurl.
        curl_mime_data_cb(part, curl_off_t(a->file.size()), &readAttachment, &seekAttachment, nullptr,
                          a.get());
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, h.mime);

    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
        // A server that stopped answering would otherwise hold the closing QUIT for another
        // full response time-out: end the connection here, so the limit holds once.
        curl_socket_t socket = CURL_SOCKET_BAD;
        // Shut down but not closed: the descriptor still belongs to libcurl, which closes it in
        // its cleanup.
        if (curl_easy_getinfo(c, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD)
            ::shutdown(socket, SHUT_RDWR);
    }

    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.smtpCode);
    r.serverReply = ex.lastReply;
    if (code == CURLE_OK) {
        r.ok = true;
        // Reports attachments that were never read, such as empty ones. It has to come before 90,
        // after which report() would drop a 75.
        markStarted(files, nullptr);
        ex.report(90);
        ex.report(100);
    } else if (ex.stalled || code == CURLE_OPERATION_TIMEDOUT) {
        r.error = stallText(ex, host, s.stallTimeoutSec);
        r.serverReply.clear(); // the last prompt (perhaps base64) says nothing to an operator
    } else if (code == CURLE_ABORTED_BY_CALLBACK) {
        // Stalls were handled above, so an abort that gets here comes from the cancel flag or from
        // a failed attachment read.
        r.error = QStringLiteral("Sending was cancelled.");
    } else {
        r.error = QString::fromUtf8(err[0] ? err : curl_easy_strerror(code));
    }
    return r;
}

} // namespace kv
