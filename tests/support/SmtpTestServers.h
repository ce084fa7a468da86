#pragma once

#include "messaging/MailMessage.h"
#include "PeerProcess.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// The local SMTP peers of the mail tests, shared by a test suite: one server whose
// certificate the client trusts (through the CA-file setting) and one whose
// certificate names another host.
class SmtpTestServers {
public:
    static constexpr const char* kUser = "pg.account@example.com";
    static constexpr const char* kPassword = "s3cret pass&word";

    bool start(QString* error);

    // Settings that reach the trusted server, with quick time-outs.
    kv::SmtpSettings settings() const;
    kv::SmtpSettings mismatchedHostSettings() const;
    // A trusted server that completes the TLS handshake and then never answers.
    kv::SmtpSettings silentAfterHandshakeSettings() const;

    // Number of messages the trusted server has stored so far.
    int storedCount() const;
    // The stored message number n (1-based): raw bytes and the parsed record.
    QByteArray storedRaw(int n) const;
    QJsonObject storedRecord(int n) const;

    QString dirPath() const { return m_dir.path(); }
    QString certPath() const { return m_dir.filePath("good.pem"); }

private:
    QTemporaryDir m_dir;
    PeerProcess m_good;
    PeerProcess m_mismatched;
    PeerProcess m_silent;
};

// A test suite with its own set of the servers: started before its first test, stopped
// after its last. SetUp calls requireServers().
template <typename Suite>
class WithSmtpServers : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        servers = new SmtpTestServers;
        QString error;
        if (!servers->start(&error))
            startError = error;
    }
    static void TearDownTestSuite()
    {
        delete servers;
        servers = nullptr;
    }
    void requireServers() { ASSERT_TRUE(startError.isEmpty()) << startError.toStdString(); }

    static inline SmtpTestServers* servers = nullptr;
    static inline QString startError;
};
