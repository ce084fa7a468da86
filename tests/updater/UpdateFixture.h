#pragma once

#include "Prompt.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace kvu::test {

// Runs the maker's signing tool; its standard output, or empty on failure.
QString runSignTool(const QStringList& args, int* exitCode = nullptr);

// The local update server of tests/peers, serving `root` on 127.0.0.1.
class UpdateServer {
public:
    explicit UpdateServer(const QString& root);
    ~UpdateServer();
    int port() const { return m_port; }
    QString url(const QString& path) const;
    QStringList requests() const; // "<path> | <Cache-Control>"

private:
    QProcess m_process;
    QString m_log;
    int m_port = 0;
};

struct ListItem {
    QString name{};
    QString description{};
    QString location{};
    QString address{};
    QString processName{};
    QString sha256{};
};

// Builds the text of an update list; a null `count` leaves the key out.
QString listText(const QString& date, const QString& count, const QList<ListItem>& items,
                 const QString& message = QStringLiteral("-"),
                 const QString& expireDate = QStringLiteral("2031-12-31"));

// A program folder with korvel.ini and a web root with the signed list.
class Installation {
public:
    Installation();
    QString home() const { return m_home.path(); }
    QString web() const { return m_web.path(); }
    QString homeFile(const QString& rel) const;
    QString listPath() const; // where the server serves the list from
    QString publicKey() const { return m_publicKey; }
    QString secretKeyFile() const;

    // Writes korvel.ini with the list address under `baseUrl`.
    void writeSettings(const QString& baseUrl, const QString& publicKey);
    // Publishes a file on the server; its SHA-256.
    QString publish(const QString& name, const QByteArray& contents);
    // Publishes and signs the list.
    void publishList(const QString& text);
    void storeDate(const QString& date);

private:
    QTemporaryDir m_home;
    QTemporaryDir m_web;
    QTemporaryDir m_keys;
    QString m_publicKey;
};

// Answers message boxes from a script and keeps what was asked.
class FakePrompt : public Prompt {
public:
    bool ask(const Request& r) override;
    QList<Request> asked;
    QList<bool> answers; // taken in order; No when empty
    std::function<void(const Request&)> onAsk;
};

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& data);

} // namespace kvu::test
