/*
 * Turns free text into file names that fit a folder, and puts files and folders on disk so that
 * they survive a power loss. Names go through one cleaning step, which the folder-bound path
 * builder also uses. Writes go to a temporary file that is renamed over the target, after which
 * the folder holding it is synced, since the rename is a change to the folder and not to the file.
 * Failures come back as false with a text built from the system's or Qt's last error.
 */
#include "FileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::files {

namespace {

bool syncFolder(const QString& folder, QString* error)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0 || ::fsync(fd) != 0) {
        // The message is built before the close, which could overwrite errno.
        if (error)
            *error = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::close(fd);
    return true;
}

// Where the extension of a name begins: its last dot, when one to eight letters or digits
// follow it; the end of the name when it has none.
qsizetype extensionStart(const QString& name)
{
    // For "scan.pdf" the dot is at 4 and three characters follow, so 4 is returned. Without a dot
    // the index is -1, and a dot at 0 starts a name, not an extension; both give the whole length.
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype length = name.size() - dot - 1;
    if (dot <= 0 || length < 1 || length > 8)
        return name.size();
    for (qsizetype i = dot + 1; i < name.size(); ++i)
        if (name[i].unicode() >= 0x80 || !name[i].isLetterOrNumber())
            return name.size();
    return dot;
}

// The longest start of `text` whose UTF-8 form has at most `maxBytes` bytes, never splitting
// a character.
QString cutToBytes(const QString& text, int maxBytes)
{
    int bytes = 0;
    qsizetype end = 0;
    for (qsizetype i = 0; i < text.size();) {
        char32_t code = text[i].unicode();
        qsizetype units = 1;
        // A surrogate pair is taken as one character of 4 bytes, so the cut never falls between
        // its halves. With maxBytes 4, "aéß" gives "aé": 1 + 2 bytes fit, 2 more would make 5.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        const int size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (bytes + size > maxBytes)
            break;
        bytes += size;
        i += units;
        end = i;
    }
    return text.left(end);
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
    // Trimmed before the dots go, so that a dot behind leading blanks is found too.
    out = out.trimmed();
    while (out.startsWith(u'.'))
        out.remove(0, 1);
    const qsizetype extensionAt = extensionStart(out);
    const QString extension = out.mid(extensionAt);
    QString base = out.left(extensionAt);
    // ".pdf" leaves 196 of the 200 bytes for the base. An extension has at most 9 ASCII bytes, so
    // room stays positive.
    const int room = kMaxNameBytes - int(extension.toUtf8().size());
    if (base.toUtf8().size() > room)
        base = cutToBytes(base, room).trimmed();
    out = base + extension;
    return out.isEmpty() ? QStringLiteral("_") : out;
}

bool makePrivateFolder(const QString& folder, QString* error, bool repair)
{
    auto fail = [&](const QString& path) {
        if (error)
            *error = QStringLiteral("The folder %1 could not be made: %2")
                         .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    };
    const QString path = QDir(folder).absolutePath();
    // Filled from the inside out but prepended, so parents are made before their children. The
    // root is its own parent, which ends the walk.
    QStringList missing;
    for (QString p = path; !QFileInfo::exists(p);) {
        missing.prepend(p);
        const QString up = QFileInfo(p).absolutePath();
        if (up == p)
            break;
        p = up;
    }
    // Made with no rights for others, then set exactly: the umask can only take rights away.
    for (const QString& p : missing) {
        // EEXIST is accepted because something else may make the folder between the look and this
        // call.
        if (::mkdir(QFile::encodeName(p).constData(), 0700) != 0 && errno != EEXIST)
            return fail(p);
        if (::chmod(QFile::encodeName(p).constData(), 0700) != 0)
            return fail(p);
    }
    if (!QFileInfo(path).isDir()) {
        // fail() reads errno, which isDir() does not set for a plain file at this path.
        errno = ENOTDIR;
        return fail(path);
    }
    if (repair && ::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        return fail(path);
    return true;
}

bool writePrivateFile(const QString& path, const QByteArray& data, QString* error)
{
    return makePrivateFolder(QFileInfo(path).absolutePath(), error)
        && writeAtomically(path, data, error, kPrivateFile);
}

std::optional<QString> fileInside(const QString& folder, const QString& name)
{
    const QString base = QDir(folder).absolutePath();
    // A name such as "../x" arrives here as "_x", its separator replaced and its leading dots
    // dropped.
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
    // With the fallback on, QSaveFile could write straight into the target when no temporary file
    // can be made beside it.
    f.setDirectWriteFallback(false);
    // The order matters: permissions before the first byte, flush to hand Qt's buffer to the
    // system, fsync to put it on disk, and only then the rename in commit().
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
    // Both paths must be on one file system, or rename fails. The temporary file's own bytes are
    // not synced here, so the caller does that first.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        if (error)
            *error = QStringLiteral("%1 could not be replaced: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return syncFolder(QFileInfo(path).absolutePath(), error);
}

} // namespace kv::files
