/*
 * Turns INI text into a flat, ordered list of section/key/value entries and back. load() reads a
 * file and hands its bytes to parse(), which passes each accepted line to setValue(); save()
 * writes what serialize() rebuilds from the list. Comments and skipped lines are not stored, so
 * loading a file and saving it again drops them.
 */
#include "IniFile.h"

#include "FileNames.h"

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
    // The default object keeps m_ok false, which is how ok() tells a file that could not be opened
    // from an empty one.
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
        // Trimming also takes off the '\r' of CRLF line ends.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#'))
            continue;
        if (line.startsWith('[')) {
            const int end = line.indexOf(']');
            // A heading without ']' changes nothing: the keys below it join the previous section.
            if (end > 0)
                section = line.mid(1, end - 1).trimmed();
            continue;
        }
        const int eq = line.indexOf('=');
        if (eq <= 0)
            continue;
        // Only the first '=' splits the line, so "Filter=a=b" gives the value "a=b".
        QString value = line.mid(eq + 1).trimmed();
        // The length test keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        // Going through setValue() means the last of several equal keys wins.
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
    // Reached only when the key is absent; a key stored with an empty value returns that empty
    // value.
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
    // With entries [A x, A y, B z], a new key in A is found a place at index 2, before B; a
    // section not seen yet goes at the end.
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
        // `first` forces a heading even when the first entry has an empty section, which would
        // otherwise equal the initial `current`.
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
    // Through a temporary file flushed to disk and renamed, the folder flushed after: the old
    // file stays whole until the new one is. A private file is made readable by its owner only
    // before its contents go in.
    return files::writeAtomically(path, serialize(), error,
                                  privateFile ? QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              : QFileDevice::Permissions());
}

} // namespace kv
