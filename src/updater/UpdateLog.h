#pragma once

#include <QString>
#include <QStringList>

namespace kvu {

// "updateslog.rtf" in the program folder: a plain record of one run (what was
// checked, updated, skipped or failed), rewritten after every entry so it is
// complete even when the run is ended early.
class UpdateLog {
public:
    explicit UpdateLog(QString path);
    void add(const QString& line);
    const QStringList& lines() const { return m_lines; }
    QString path() const { return m_path; }

    // Rich text that any word processor opens; the lines stay readable as plain text.
    static QString toRtf(const QStringList& lines);

private:
    QString m_path;
    QStringList m_lines;
};

} // namespace kvu
