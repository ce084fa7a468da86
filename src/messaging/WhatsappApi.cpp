/*
 * Builds the JSON and multipart requests of the WhatsApp Business API, posts them with curl and
 * reads the answers into a WhatsappAnswer. The entry point is whatsapp::send: it uploads the
 * document if there is one, picks the template, document or text body, and posts it. Both request
 * kinds go through perform, which owns the curl handle and takes a callback that attaches the
 * request's own body. No state is kept between calls. Headers and body belong to the caller of
 * perform and must live until it returns, because curl keeps pointers to them.
 */
#include "WhatsappApi.h"

#include "CurlSetup.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <curl/curl.h>

#include <functional>
#include <memory>

namespace kv {
namespace {

constexpr qsizetype kMaxAnswer = 1 << 20; // an answer larger than this is not the API's

// Curl's write callback, called once for each piece of the answer; target is the QByteArray set as
// CURLOPT_WRITEDATA.
size_t keepBody(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<QByteArray*>(target);
    const size_t n = size * count;
    // An answer of exactly 1,048,576 bytes still fits. For one byte more, the returned 0 differs
    // from the size offered, curl fails with a write error, and perform reports a transport error
    // with status 0.
    if (body->size() + qsizetype(n) > kMaxAnswer)
        return 0; // stops the transfer
    body->append(data, qsizetype(n));
    return n;
}

QJsonObject envelope(const QString& to, const char* type)
{
    return {{QStringLiteral("messaging_product"), QStringLiteral("whatsapp")},
            {QStringLiteral("recipient_type"), QStringLiteral("individual")},
            {QStringLiteral("to"), to},
            {QStringLiteral("type"), QLatin1String(type)}};
}

QByteArray compact(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

// Trims what the user may have typed around the values: a base ending in "v21.0//" and the id "
// 123 " give "v21.0/123/messages". The id is percent-encoded so that it stays a single path
// segment.
QByteArray endpoint(const WhatsappApiSettings& s, const char* what)
{
    QString base = s.base.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base.toUtf8() + '/' + QUrl::toPercentEncoding(s.phoneNumberId.trimmed()) + '/' + what;
}

QString withoutToken(QString text, const QString& token)
{
    const QString t = token.trimmed();
    // Replacing an empty string would put the marker between all characters, and a very short one
    // would hit ordinary words, so the replacement starts at four characters.
    if (t.size() >= 4)
        text.replace(t, QStringLiteral("[token]"));
    return text;
}

using Handle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// The common part of both requests: HTTPS only, no redirects (the token goes to the named
// host and nowhere else), the certificate checked, the answer kept.
WhatsappAnswer perform(const WhatsappApiSettings& s, const QByteArray& url, curl_slist* headers,
                       const std::function<void(CURL*)>& body)
{
    curl::ensureInitialised();
    WhatsappAnswer a;
    Handle h(curl_easy_init(), &curl_easy_cleanup);
    if (!h) {
        a.transportError = QStringLiteral("Could not start an HTTPS request.");
        return a;
    }
    char err[CURL_ERROR_SIZE] = {};
    CURL* c = h.get();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    // A redirect therefore comes back as a plain 3xx answer, which ok() counts as a failure.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = s.caFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(s.connectTimeoutMs));
    // Covers the whole transfer, connecting and sending included, so a document upload has to
    // finish within it too.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(s.requestTimeoutMs));
    // Keeps curl from using signals for its time-outs, which is needed when requests run on
    // threads other than the main one.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &keepBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &a.body);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);
    // The request's own body is attached last, when the handle already exists; uploadDocument
    // needs the handle to build its form.
    body(c);
    const CURLcode code = curl_easy_perform(c);
    // CURLE_OK only says that an answer arrived in full. A 400 or 500 also lands here, and its
    // body is read for the API's error.
    if (code == CURLE_OK) {
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &a.httpStatus);
        whatsapp::readAnswer(a);
    } else {
        // httpStatus stays 0 here, even if the transfer broke off halfway through an answer. The
        // buffer holds the more exact text; when curl left it empty, the general text for the code
        // is used.
        a.transportError = QString::fromUtf8(err[0] ? err : curl_easy_strerror(code));
    }
    // The token, should an answer ever echo it, never reaches a line the operator sees or a log.
    a.errorMessage = withoutToken(a.errorMessage, s.token);
    a.transportError = withoutToken(a.transportError, s.token);
    return a;
}

// The caller owns the list and must keep it until perform has returned. A null contentType leaves
// that header to curl.
Headers authHeaders(const WhatsappApiSettings& s, const char* contentType)
{
    curl_slist* list = nullptr;
    const QByteArray auth = "Authorization: Bearer " + s.token.trimmed().toUtf8();
    list = curl_slist_append(list, auth.constData());
    if (contentType)
        list = curl_slist_append(list, contentType);
    // A header name with nothing after the colon removes the header: curl then sends the body
    // without first waiting for a "100 Continue".
    list = curl_slist_append(list, "Expect:");
    return Headers(list, &curl_slist_free_all);
}

} // namespace

// Parts that are missing are left out. Status 400 with message "Bad value" and code 100 gives
// "HTTP 400: Bad value (error 100)".
QString WhatsappAnswer::summary() const
{
    if (httpStatus == 0)
        return transportError.isEmpty() ? QStringLiteral("No answer from the WhatsApp API.") : transportError;
    QString line = QStringLiteral("HTTP %1").arg(httpStatus);
    if (!errorMessage.isEmpty())
        line += QStringLiteral(": ") + errorMessage;
    if (errorCode != 0)
        line += QStringLiteral(" (error %1)").arg(errorCode);
    return line;
}

namespace whatsapp {

QByteArray templateJson(const QString& to, const QString& name, const QString& language,
                        const QStringList& parameters, const QString& documentId, const QString& documentName)
{
    QJsonObject tpl{{QStringLiteral("name"), name},
                    {QStringLiteral("language"), QJsonObject{{QStringLiteral("code"), language}}}};
    QJsonArray components;
    if (!documentId.isEmpty()) {
        const QJsonObject document{{QStringLiteral("id"), documentId},
                                   {QStringLiteral("filename"), documentName}};
        components.append(
            QJsonObject{{QStringLiteral("type"), QStringLiteral("header")},
                        {QStringLiteral("parameters"),
                         QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("document")},
                                                {QStringLiteral("document"), document}}}}});
    }
    if (!parameters.isEmpty()) {
        // The values carry no names, so their order alone ties them to the places in the
        // template's body.
        QJsonArray values;
        for (const QString& p : parameters)
            values.append(
                QJsonObject{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), p}});
        components.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("body")},
                                      {QStringLiteral("parameters"), values}});
    }
    // A template with neither document nor parameters is sent without the "components" key.
    if (!components.isEmpty())
        tpl.insert(QStringLiteral("components"), components);
    QJsonObject o = envelope(to, "template");
    o.insert(QStringLiteral("template"), tpl);
    return compact(o);
}

QByteArray textJson(const QString& to, const QString& text)
{
    QJsonObject o = envelope(to, "text");
    o.insert(QStringLiteral("text"),
             QJsonObject{{QStringLiteral("preview_url"), false}, {QStringLiteral("body"), text}});
    return compact(o);
}

QByteArray documentJson(const QString& to, const QString& documentId, const QString& documentName,
                        const QString& caption)
{
    QJsonObject document{{QStringLiteral("id"), documentId}, {QStringLiteral("filename"), documentName}};
    if (!caption.isEmpty())
        document.insert(QStringLiteral("caption"), caption);
    QJsonObject o = envelope(to, "document");
    o.insert(QStringLiteral("document"), document);
    return compact(o);
}

// Returns the first problem found and sends nothing. Values are trimmed as endpoint and
// authHeaders trim them, so a token of blanks counts as missing.
QString settingsProblem(const WhatsappApiSettings& s)
{
    if (!s.base.trimmed().startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return QStringLiteral(
            "The WhatsApp API address (WhatsappApiBase in korvel.ini) must start with https://.");
    if (s.phoneNumberId.trimmed().isEmpty())
        return QStringLiteral("No WhatsApp phone number id is set in business setup.");
    if (s.token.trimmed().isEmpty())
        return QStringLiteral("No WhatsApp access token is set in business setup.");
    return {};
}

// A body that is not a JSON object reads as an empty one, so the fields keep their values and the
// HTTP status alone decides.
void readAnswer(WhatsappAnswer& a)
{
    const QJsonObject o = QJsonDocument::fromJson(a.body).object();
    const QJsonArray messages = o.value(QLatin1String("messages")).toArray();
    // An answer to a message has its id in the "messages" array, an answer to an upload has it at
    // the top level.
    if (!messages.isEmpty())
        a.id = messages.first().toObject().value(QLatin1String("id")).toString();
    else if (o.value(QLatin1String("id")).isString())
        a.id = o.value(QLatin1String("id")).toString();
    const QJsonObject error = o.value(QLatin1String("error")).toObject();
    if (error.isEmpty())
        return;
    // Going through QVariant accepts the code as a number or as a string of digits.
    a.errorCode = error.value(QLatin1String("code")).toVariant().toLongLong();
    a.errorMessage = error.value(QLatin1String("message")).toString();
    const QString details =
        error.value(QLatin1String("error_data")).toObject().value(QLatin1String("details")).toString();
    // The details are added only if they say something new: "Bad value" and "Field x" become "Bad
    // value Field x", while equal texts appear once.
    if (!details.isEmpty() && details != a.errorMessage)
        a.errorMessage += (a.errorMessage.isEmpty() ? QString() : QStringLiteral(" ")) + details;
}

WhatsappAnswer postMessage(const WhatsappApiSettings& s, const QByteArray& json)
{
    const Headers headers = authHeaders(s, "Content-Type: application/json");
    return perform(s, endpoint(s, "messages"), headers.get(), [&json](CURL* c) {
        // Curl does not copy the body: json stays valid because perform blocks until the transfer
        // is over. The explicit size is in bytes of UTF-8, not characters.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, json.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(json.size()));
    });
}

WhatsappAnswer uploadDocument(const WhatsappApiSettings& s, const QString& path)
{
    // No content type is given, since curl writes the multipart one itself, with the boundary it
    // chose.
    const Headers headers = authHeaders(s, nullptr);
    // Two encodings on purpose: the path in the file system's own, to open the file, and the bare
    // name in UTF-8, as the API receives it.
    const QByteArray file = QFile::encodeName(path);
    const QByteArray name = QFileInfo(path).fileName().toUtf8();
    curl_mime* mime = nullptr;
    WhatsappAnswer a = perform(s, endpoint(s, "media"), headers.get(), [&](CURL* c) {
        mime = curl_mime_init(c);
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, "messaging_product");
        curl_mime_data(part, "whatsapp", CURL_ZERO_TERMINATED);
        part = curl_mime_addpart(mime);
        curl_mime_name(part, "type");
        curl_mime_data(part, "application/pdf", CURL_ZERO_TERMINATED);
        part = curl_mime_addpart(mime);
        curl_mime_name(part, "file");
        curl_mime_filedata(part, file.constData());
        curl_mime_filename(part, name.constData());
        curl_mime_type(part, "application/pdf");
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);
    });
    // Freed only after perform, as the transfer reads from the form. If no handle could be made,
    // the callback never ran and mime is still null, which curl_mime_free accepts.
    curl_mime_free(mime);
    return a;
}

WhatsappAnswer send(const WhatsappApiSettings& s, const WhatsappSend& m)
{
    QString documentId;
    const QString documentName = QFileInfo(m.documentPath).fileName();
    if (!m.documentPath.isEmpty()) {
        // A failed upload is returned as the answer for the whole message, and no message is
        // posted. Each call uploads anew; no id is kept for a later try.
        WhatsappAnswer upload = uploadDocument(s, m.documentPath);
        if (!upload.ok())
            return upload;
        if (upload.id.isEmpty()) {
            // Nothing to send the document by; not the message's fault, so it is tried again.
            upload.httpStatus = 0;
            upload.transportError = QStringLiteral("The WhatsApp API took the document but gave it no id.");
            return upload;
        }
        documentId = upload.id;
    }
    // The template comes first: when a name is set, m.text is not sent, and the document goes into
    // the template's header. Without a template the text becomes the document's caption, or the
    // message itself.
    if (!m.templateName.trimmed().isEmpty())
        return postMessage(s,
                           templateJson(m.to, m.templateName.trimmed(), m.language.trimmed(), m.parameters,
                                        documentId, documentName));
    if (!documentId.isEmpty())
        return postMessage(s, documentJson(m.to, documentId, documentName, m.text));
    return postMessage(s, textJson(m.to, m.text));
}

} // namespace whatsapp
} // namespace kv
