#pragma once
// Files holding tenants' data are checked under the loosest umask: what the program writes
// must be private by itself, not by the machine's defaults.

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace kvtest {

// Sets the umask for the life of the object.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t m_old;
};

// The rights of a file or folder (0600, 0700, ...); -1 when it does not exist.
inline int modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace kvtest
