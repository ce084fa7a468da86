/*
 * Keeps the log lines in memory and writes the complete RTF document again on each add, since a
 * closing brace must end it and appended text would land behind that brace.
 */
#include "UpdateLog.h"

#include <QDateTime>
#include <QSaveFile>

namespace kvu {

UpdateLog::UpdateLog(QString path) : m_path(std::move(path)) {}

void UpdateLog::add(const QString& line)
{
    m_lines << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss  ")) + line;
    QSaveFile f(m_path);
    if (f.open(QIODevice::WriteOnly)) {
        // toRtf escapes everything above 0x7F, so the conversion to Latin-1 loses nothing.
        f.write(toRtf(m_lines).toLatin1());
        f.commit();
    }
}

QString UpdateLog::toRtf(const QStringList& lines)
{
    QString out = QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier New;}}\\f0\\fs20\n");
    for (const QString& line : lines) {
        for (const QChar c : line) {
            // RTF wants the code unit as a signed 16-bit number: U+FEFF, 65279, is written as
            // -257.
            const char16_t u = c.unicode();
            if (u == u'\\' || u == u'{' || u == u'}')
                out += u'\\' + QString(c);
            else if (u == u'\n')
                out += QStringLiteral("\\line ");
            else if (u < 0x20)
                continue;
            else if (u < 0x80)
                out += c;
            else
                out += QStringLiteral("\\u%1?").arg(static_cast<qint16>(u));
        }
        out += QStringLiteral("\\par\n");
    }
    out += QStringLiteral("}\n");
    return out;
}

} // namespace kvu
