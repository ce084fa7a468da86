/*
 * Reads the updater's settings from the INI file in the program folder.
 */
#include "Installation.h"

#include "IniFile.h"

#include <QDir>

namespace kvu {

InstallationSettings InstallationSettings::load(const QString& programFolder)
{
    InstallationSettings s;
    const IniFile ini = IniFile::load(QDir(programFolder).filePath(QString::fromLatin1(kFileName)));
    const QString section = QStringLiteral("Installation");
    // An empty or missing entry keeps the member's default; the public key below has none and
    // stays empty.
    if (const QString v = ini.value(section, QStringLiteral("UpdateListUrl")); !v.isEmpty())
        s.updateListUrl = v;
    if (const QString v = ini.value(section, QStringLiteral("MakerWebPage")); !v.isEmpty())
        s.makerWebPage = v;
    s.updatePublicKey = ini.value(section, QStringLiteral("UpdatePublicKey"));
    return s;
}

} // namespace kvu
