/*
 * Supplies the updater tests with a signing tool and an update server run as child processes, and
 * with folders for a program and its web root. An Installation makes its key pair first; files are
 * then published for their hashes, the hashes go into the list text, and the list is signed last.
 * The settings need the server's address, so the server must be running before they are written.
 */
#include "UpdateFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kvu::test {

// Waits up to 20 seconds. The exit code is -1 when the tool did not finish or crashed, which keeps
// these apart from a refusal by the tool itself. Empty output can also come from a successful run
// that prints nothing, so callers that must know pass exitCode.
QString runSignTool(const QStringList& args, int* exitCode)
{
    QProcess p;
    p.start(QStringLiteral(KV_SIGN_TOOL), args);
    const bool done = p.waitForFinished(20000);
    if (exitCode)
        *exitCode = done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return done && p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QString();
}

UpdateServer::UpdateServer(const QString& root)
{
    m_log = QDir(root).filePath(QStringLiteral("requests.log"));
    // Errors of the server appear in the test's own output, while its standard output stays free
    // for the port line read below.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(KV_UPDATE_SERVER), QStringLiteral("--root"), root,
                     QStringLiteral("--log"), m_log, QStringLiteral("--lifetime"), QStringLiteral("300")});
    if (!m_process.waitForStarted(10000))
        return;
    // The line may arrive in pieces, so they are gathered until a line end comes or nothing
    // arrives for 10 seconds. From "PORT 40123" the part after five characters gives 40123;
    // without such a line the port stays 0.
    QByteArray line;
    while (!line.contains('\n') && m_process.waitForReadyRead(10000))
        line += m_process.readAllStandardOutput();
    if (line.startsWith("PORT "))
        m_port = line.mid(5).trimmed().toInt();
}

UpdateServer::~UpdateServer()
{
    m_process.closeWriteChannel(); // the server ends when its stdin closes
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

// The path follows the port directly, so it must begin with a slash. It is filled in last, so a
// percent sign in it is not taken for a placeholder.
QString UpdateServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

// Reads the log afresh on each call; before the log exists the list is empty.
QStringList UpdateServer::requests() const
{
    return QString::fromUtf8(readFile(m_log)).split(u'\n', Qt::SkipEmptyParts);
}

// The count is written as given and not taken from the items, so tests can build lists where the
// two disagree. A null count drops the whole List section.
QString listText(const QString& date, const QString& count, const QList<ListItem>& items,
                 const QString& message, const QString& expireDate)
{
    QString t;
    if (!count.isNull())
        t += QStringLiteral("[List]\nCount=%1\n").arg(count);
    t += QStringLiteral("[UpdateDate]\ndate=%1\n[UpdateExpireDate]\ndate=%2\n").arg(date, expireDate);
    t += QStringLiteral("[UpdateMessage]\nMessage=%1\n").arg(message);
    // Entries are numbered from one: the second item becomes C:2 in each section. An empty field
    // still gets its line, with nothing after the equals sign.
    const auto section = [&](const char* name, auto field) {
        t += QStringLiteral("[%1]\n").arg(QLatin1String(name));
        for (int i = 0; i < items.size(); ++i)
            t += QStringLiteral("C:%1=%2\n").arg(i + 1).arg(field(items[i]));
    };
    section("UpdateNAME", [](const ListItem& i) { return i.name; });
    section("UpdateDESCRIPTION", [](const ListItem& i) { return i.description; });
    section("UpdateLOCATION", [](const ListItem& i) { return i.location; });
    section("UpdateADDRESS", [](const ListItem& i) { return i.address; });
    section("ProcessName", [](const ListItem& i) { return i.processName; });
    section("UpdateSHA256", [](const ListItem& i) { return i.sha256; });
    return t;
}

// The tool prints name=key, and everything after the first equals sign is the key: 64 hex digits,
// or 32 bytes. A constructor cannot use ASSERT, so a failure is recorded and the tests go on with
// a wrong key.
Installation::Installation()
{
    const QString out = runSignTool({QStringLiteral("keygen"), secretKeyFile()});
    m_publicKey = out.trimmed().section(u'=', 1);
    EXPECT_EQ(m_publicKey.size(), 64) << qPrintable(out);
}

// The secret key has a folder of its own, outside the web root the server hands out.
QString Installation::secretKeyFile() const
{
    return QDir(m_keys.path()).filePath(QStringLiteral("maker.key"));
}

QString Installation::homeFile(const QString& rel) const { return QDir(home()).filePath(rel); }

QString Installation::listPath() const
{
    return QDir(web()).filePath(QStringLiteral("updater/pro/free/proupdate.txt"));
}

// The path in the list address must match listPath. The base address comes without a slash at its
// end, and the key is a parameter so that a test can install a wrong one.
void Installation::writeSettings(const QString& baseUrl, const QString& publicKey)
{
    writeFile(homeFile(QStringLiteral("korvel.ini")),
              QStringLiteral("[Installation]\nUpdateListUrl=%1/updater/pro/free/proupdate.txt\n"
                             "MakerWebPage=http://maker.test/\nUpdatePublicKey=%2\n")
                  .arg(baseUrl, publicKey)
                  .toUtf8());
}

QString Installation::publish(const QString& name, const QByteArray& contents)
{
    const QString path = QDir(web()).filePath(name);
    writeFile(path, contents);
    return runSignTool({QStringLiteral("hash"), path}).section(u' ', 0, 0);
}

// Signs what has just been written; changing the list afterwards without signing again leaves the
// signature stale.
void Installation::publishList(const QString& text)
{
    writeFile(listPath(), text.toUtf8());
    int rc = -1;
    runSignTool({QStringLiteral("sign"), secretKeyFile(), listPath()}, &rc);
    EXPECT_EQ(rc, 0);
}

void Installation::storeDate(const QString& date)
{
    writeFile(homeFile(QStringLiteral("settings.cfg")),
              QStringLiteral("[UpdateDate]\ndate=%1\n").arg(date).toUtf8());
}

// The request is recorded before onAsk runs and the answer is taken after it, so the callback can
// see the request in the list and still add the answer to it.
bool FakePrompt::ask(const Request& r)
{
    asked << r;
    if (onAsk)
        onAsk(r);
    return answers.isEmpty() ? false : answers.takeFirst();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing folders first. A failed open leaves just this helper, and the calling test
// continues.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(data);
}

} // namespace kvu::test
