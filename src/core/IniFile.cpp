#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace kv {

IniFile IniFile::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    IniFile ini = parse(f.read(1 << 20));
    ini.m_ok = true;
    return ini;
}

IniFile IniFile::parse(const QByteArray& text)
{
    IniFile ini;
    ini.m_ok = true;
    QString section;
    for (QByteArray raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const int end = line.indexOf(']');
            if (end > 0)
                section = line.mid(1, end - 1).trimmed();
            continue;
        }
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        QString value = line.mid(eq + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        ini.setValue(section, line.left(eq).trimmed(), value);
    }
    return ini;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    for (const Entry& e : m_entries)
        if (e.section.compare(section, Qt::CaseInsensitive) == 0
            && e.key.compare(key, Qt::CaseInsensitive) == 0)
            return e.value;
    return fallback;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    for (Entry& e : m_entries)
        if (e.section.compare(section, Qt::CaseInsensitive) == 0
            && e.key.compare(key, Qt::CaseInsensitive) == 0) {
            e.value = value;
            return;
        }
    // Keep a section's keys together so the file reads naturally.
    int at = int(m_entries.size());
    for (int i = int(m_entries.size()) - 1; i >= 0; --i)
        if (m_entries[i].section.compare(section, Qt::CaseInsensitive) == 0) {
            at = i + 1;
            break;
        }
    m_entries.insert(at, {section, key, value});
}

QByteArray IniFile::serialize() const
{
    QByteArray out;
    QString current;
    bool first = true;
    for (const Entry& e : m_entries) {
        if (first || e.section.compare(current, Qt::CaseInsensitive) != 0) {
            if (!first)
                out += "\n";
            out += "[" + e.section.toUtf8() + "]\n";
            current = e.section;
            first = false;
        }
        out += e.key.toUtf8() + "=" + e.value.toUtf8() + "\n";
    }
    return out;
}

bool IniFile::save(const QString& path, bool privateFile, QString* error) const
{
    auto fail = [&](const QString& e) {
        if (error)
            *error = e;
        return false;
    };
    if (!privateFile) {
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return fail(f.errorString());
        f.write(serialize());
        return f.commit() || fail(f.errorString());
    }
    // A temporary file is created readable by its owner only, so the contents are never
    // visible to others, not even for a moment; then it takes the file's place.
    QTemporaryFile tmp(path + QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        return fail(tmp.errorString());
    if (tmp.write(serialize()) < 0 || !tmp.flush())
        return fail(tmp.errorString());
    ::fsync(tmp.handle());
    if (::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    tmp.setAutoRemove(false);
    return true;
}

} // namespace kv
