#pragma once
// Small helpers for the backup screens' tests: file bytes, decoded backups, a navigator.

#include "backup/BackupCoder.h"
#include "ui/MainWindow.h"
#include "support/TestInstallation.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace kvtest {

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The bytes a backup file decodes to; "<bad backup>" when it does not decode.
inline QByteArray decodedBackup(const QString& path)
{
    const QByteArray raw = fileBytes(path);
    std::vector<std::uint8_t> out;
    const auto st = kv::backup::decodeBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(raw.constData()), std::size_t(raw.size())), out);
    if (!st)
        return QByteArray("<bad backup>");
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
}

// What a backup holds: it decodes to an encrypted database (never a plain one) that opens
// with the installation's key; gives the PGName of its first PGDetails row, or a reason.
inline QString backupPgName(const QString& backup, const QByteArray& key)
{
    const QByteArray plain = decodedBackup(backup);
    if (plain == "<bad backup>" || plain == "<unreadable>")
        return plain;
    if (plain.startsWith("SQLite format 3"))
        return QStringLiteral("<plain database>");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("decoded.mdb"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(plain) != plain.size())
        return QStringLiteral("<cannot write>");
    f.close();
    QString error;
    auto db = kv::Db::open(file, key, kv::Db::Mode::OpenExisting, &error);
    if (!db)
        return QStringLiteral("<does not open: %1>").arg(error);
    return db->first("SELECT PGName FROM PGDetails").text(u"PGName");
}

inline QByteArray encoded(const QByteArray& plain)
{
    const auto out = kv::backup::encodeBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(plain.constData()), std::size_t(plain.size())));
    return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(out.size()));
}

inline QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A main window as the navigator, with a stand-in board so "home" can be seen.
struct Frame {
    explicit Frame(TestInstallation& inst) : offline(keepOffline(inst)), window(inst.ctx)
    {
        inst.ctx.screens[kv::Screen::Board] = [](kv::AppContext&) {
            auto* board = new QLabel(QStringLiteral("board"));
            board->setObjectName(QStringLiteral("FrmItems"));
            return board;
        };
        window.load();
        window.show();
    }
    QString current() const
    {
        QWidget* w = window.currentScreen();
        return w ? w->objectName() : QString();
    }
    // The header bar's internet check goes to a closed local port, never out of the machine.
    static bool keepOffline(TestInstallation& inst)
    {
        inst.ctx.install.internetCheckUrl = QStringLiteral("http://127.0.0.1:9/");
        return true;
    }
    bool offline;
    kv::MainWindow window;
};

} // namespace kvtest
