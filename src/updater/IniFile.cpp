/*
 * Keeps an INI file as a plain list of lines, so comments, blank lines and untouched keys come
 * through a rewrite in their old order. Loading decodes UTF-8 and passes the text to fromText,
 * which drops a byte order mark and turns line ends into single newlines. Lookups and edits scan
 * the lines from the top on every call, so there is no index to keep in step with them. The free
 * functions at the end load the file afresh per call.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>

namespace kvu {
namespace {

bool isComment(const QString& trimmed) { return trimmed.startsWith(u';') || trimmed.startsWith(u'#'); }

// "[Name]" -> "Name"; anything else -> null string.
QString sectionName(const QString& trimmed)
{
    if (trimmed.startsWith(u'[') && trimmed.endsWith(u']'))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return {};
}

bool splitKey(const QString& trimmed, QString* key, QString* value)
{
    const qsizetype eq = trimmed.indexOf(u'=');
    // Catches both a line without "=" (-1) and one that starts with it (0). Splitting at the first
    // sign keeps later ones in the value: "a=b=c" gives "a" and "b=c".
    if (eq <= 0)
        return false;
    *key = trimmed.left(eq).trimmed();
    if (value)
        *value = trimmed.mid(eq + 1).trimmed();
    return true;
}

QString cleanValue(QString v)
{
    // A value wrapped in matching quotes reads without them.
    if (v.size() >= 2
        && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\''))))
        v = v.mid(1, v.size() - 2);
    // The cut comes after the quotes are gone, so they do not count towards the limit.
    return v.left(IniFile::kMaxValueLength);
}

} // namespace

IniFile IniFile::fromText(const QString& text)
{
    IniFile ini;
    QString t = text;
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    // Pairs must go first; replacing a lone "\r" before them would turn one line end into two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    ini.m_lines = t.split(u'\n');
    // Text that ends in a newline splits into one extra empty item; kept, it would add a blank
    // line on each load and save.
    if (!ini.m_lines.isEmpty() && ini.m_lines.last().isEmpty())
        ini.m_lines.removeLast();
    return ini;
}

IniFile IniFile::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return fromText(QString::fromUtf8(f.readAll()));
}

// The first line with the key wins. If a section name occurs twice, the search goes on into the
// second one when the first lacks the key.
QString IniFile::value(const QString& section, const QString& key) const
{
    bool inSection = false;
    for (const QString& line : m_lines) {
        const QString t = line.trimmed();
        if (t.isEmpty() || isComment(t))
            continue;
        const QString name = sectionName(t);
        if (!name.isNull()) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString k, v;
        if (inSection && splitKey(t, &k, &v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return cleanValue(v);
    }
    return {};
}

// Replaces the key's line in the first matching section, or inserts one after that section's last
// non-blank line. With "[A]", "x=1", "", "[B]", setting y in A leaves sectionEnd at 2, so the new
// line lands before the blank one.
void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const QString newLine = key + u'=' + value;
    qsizetype sectionEnd = -1; // index after the last line of the wanted section
    bool inSection = false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString t = m_lines[i].trimmed();
        const QString name = sectionName(t);
        if (!name.isNull()) {
            if (inSection)
                break; // the first matching section is the one that is read
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection)
                sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        QString k;
        if (!t.isEmpty() && !isComment(t) && splitKey(t, &k, nullptr)
            && k.compare(key, Qt::CaseInsensitive) == 0) {
            m_lines[i] = newLine;
            return;
        }
        if (!t.isEmpty())
            sectionEnd = i + 1;
    }
    // No such section yet: it goes at the end, set off by a blank line unless the text is empty or
    // already ends in one.
    if (sectionEnd < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(u'[' + section + u']');
        m_lines.append(newLine);
        return;
    }
    m_lines.insert(sectionEnd, newLine);
}

QString IniFile::toText() const
{
    QString out;
    for (const QString& l : m_lines)
        out += l + u'\n';
    return out;
}

bool IniFile::save(const QString& path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // QSaveFile remembers a failed write and makes commit return false, so the result is not
    // tested here.
    f.write(toText().toUtf8());
    return f.commit();
}

QString readIniValue(const QString& path, const QString& section, const QString& key)
{
    return IniFile::load(path).value(section, key);
}

bool writeIniValue(const QString& path, const QString& section, const QString& key, const QString& value)
{
    IniFile ini = IniFile::load(path);
    ini.setValue(section, key, value);
    return ini.save(path);
}

} // namespace kvu
