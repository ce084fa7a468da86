#pragma once
// The WhatsApp Business Cloud API: one HTTPS POST of JSON to <base>/<phone number id>/messages
// per message, with the access token as a bearer token; a PDF is uploaded first to
// <base>/<phone number id>/media and sent by the id the API gives it. Blocking calls: the
// outbox and the test action run them off the window's thread.
//
// The token goes into the Authorization header only; no text this file returns holds it.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kv {

struct WhatsappApiSettings {
    QString base; // e.g. https://graph.facebook.com/v21.0
    QString phoneNumberId;
    QString token;
    QString caFile; // extra trusted certificates (PEM); empty: the system's
    int connectTimeoutMs = 10'000;
    int requestTimeoutMs = 30'000;
};

// One message: a template with body parameters when templateName is set, else a text; with
// documentPath, the PDF goes too (a template's document header, or a document with the text
// as its caption).
struct WhatsappSend {
    QString to; // country code and number, digits only
    QString text;
    QString templateName;
    QString language;
    QStringList parameters;
    QString documentPath;
};

struct WhatsappAnswer {
    long httpStatus = 0; // 0 when no answer arrived
    QString transportError; // why no answer arrived
    QString id; // the message's id (or the uploaded file's)
    qint64 errorCode = 0; // the API's error code, 0 when it named none
    QString errorMessage; // the API's own words: its message and details
    QByteArray body;

    bool ok() const { return httpStatus >= 200 && httpStatus < 300; }
    // One line for the operator: the status and the API's message, or the transport error.
    QString summary() const;
};

namespace whatsapp {

// The request bodies, exactly as they are posted (compact JSON, UTF-8).
QByteArray templateJson(const QString& to, const QString& name, const QString& language,
                        const QStringList& parameters, const QString& documentId = {},
                        const QString& documentName = {});
QByteArray textJson(const QString& to, const QString& text);
QByteArray documentJson(const QString& to, const QString& documentId, const QString& documentName,
                        const QString& caption);

// What is wrong with the settings before anything is sent, or empty.
QString settingsProblem(const WhatsappApiSettings& s);

WhatsappAnswer postMessage(const WhatsappApiSettings& s, const QByteArray& json);
WhatsappAnswer uploadDocument(const WhatsappApiSettings& s, const QString& path);
// The upload when there is a document, then the message.
WhatsappAnswer send(const WhatsappApiSettings& s, const WhatsappSend& message);

// Reads an answer's body into id / errorCode / errorMessage.
void readAnswer(WhatsappAnswer& a);

} // namespace whatsapp
} // namespace kv
