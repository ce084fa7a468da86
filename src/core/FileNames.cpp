#include "FileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kv::files {

namespace {

bool syncFolder(const QString& folder, QString* error)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

} // namespace

QString safeFileName(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const bool bad = c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control
            || QStringView(u"/\\<>:\"|?*").contains(c);
        out += bad ? QChar(u'_') : c;
    }
    out = out.trimmed();
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    out = out.left(120).trimmed();
    return out.isEmpty() ? QStringLiteral("_") : out;
}

std::optional<QString> fileInside(const QString& folder, const QString& name)
{
    const QString base = QDir(folder).absolutePath();
    const QString path = QDir::cleanPath(base + u'/' + safeFileName(name));
    if (QFileInfo(path).absolutePath() != base)
        return std::nullopt;
    return path;
}

bool syncFolderOf(const QString& path, QString* error)
{
    return syncFolder(QFileInfo(path).absolutePath(), error);
}

bool writeAtomically(const QString& path, const QByteArray& data, QString* error,
                     QFileDevice::Permissions permissions)
{
    QSaveFile f(path);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly) || (permissions && !f.setPermissions(permissions))
        || f.write(data) != data.size() || !f.flush() || ::fsync(f.handle()) != 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("%1 could not be written: %2").arg(path, f.errorString());
        f.cancelWriting();
        return false;
    }
    return syncFolder(QFileInfo(path).absolutePath(), error);
}

bool replaceWith(const QString& temporary, const QString& path, QString* error)
{
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        if (error)
            *error = QStringLiteral("%1 could not be replaced: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return syncFolder(QFileInfo(path).absolutePath(), error);
}

} // namespace kv::files
