#pragma once
// A plain INI reader/writer: sections and keys compare without regard to case, values are
// taken whole (nothing is cut), unreadable or garbled lines are skipped.

#include <QMap>
#include <QString>

namespace kv {

class IniFile {
public:
    // Loads `path`; a missing or unreadable file gives an empty INI (see ok()).
    static IniFile load(const QString& path);
    static IniFile parse(const QByteArray& text);

    bool ok() const { return m_ok; }
    QString value(const QString& section, const QString& key, const QString& fallback = QString()) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    QByteArray serialize() const;
    // Written to a temporary file and renamed into place; `privateFile` makes it 0600.
    bool save(const QString& path, bool privateFile = false, QString* error = nullptr) const;

private:
    struct Entry {
        QString section;
        QString key;
        QString value;
    };
    QList<Entry> m_entries;
    bool m_ok = false;
};

} // namespace kv
