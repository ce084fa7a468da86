#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// A local peer server for a test: a script from tests/peers run with Debian's Python.
// It prints "PORT <n>" once it listens on 127.0.0.1; start() waits for that line.
class PeerProcess {
public:
    PeerProcess() = default;
    ~PeerProcess() { stop(); }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    // script is a file name in tests/peers. False (see error()) when the peer did not
    // report its port within timeoutMs.
    bool start(const QString& script, const QStringList& args, int timeoutMs = 15000);
    void stop();

    int port() const { return m_port; }
    QString error() const { return m_error; }

    static QString peersDir();

private:
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};

// A port on 127.0.0.1 where nothing listens (taken and released at once), outside the range
// the kernel hands out, so that no peer started elsewhere meanwhile takes it.
int closedLocalPort();

// A socket on 127.0.0.1 that accepts connections (the kernel does) but never says a
// word: a server that hangs.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A throw-away self-signed certificate and key (PEM) made with openssl.
// subjectAltName like "IP:127.0.0.1,DNS:localhost".
bool makeTestCertificate(const QString& certPath, const QString& keyPath, const QString& subjectAltName,
                         QString* error = nullptr);
