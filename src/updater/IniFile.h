#pragma once

#include <QString>
#include <QStringList>

namespace kvu {

// A small INI reader/writer with the rules the updater's files rely on:
// section and key names compare without regard to case, a missing key reads
// as empty text, values are trimmed and cut at 254 characters.
class IniFile {
public:
    static constexpr int kMaxValueLength = 254;

    IniFile() = default;
    static IniFile fromText(const QString& text);
    // A missing or unreadable file gives an empty INI.
    static IniFile load(const QString& path);

    QString value(const QString& section, const QString& key) const;
    void setValue(const QString& section, const QString& key, const QString& value);

    QString toText() const;
    // Written through a temporary file renamed into place; false when that fails.
    bool save(const QString& path) const;

private:
    QStringList m_lines;
};

// Reads one value straight from a file.
QString readIniValue(const QString& path, const QString& section, const QString& key);
// Sets one value in a file, keeping the rest of it; false when the file cannot be written.
bool writeIniValue(const QString& path, const QString& section, const QString& key, const QString& value);

} // namespace kvu
