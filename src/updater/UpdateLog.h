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
    const QStringList& lines() const { return lines_; }
    QString path() const { return path_; }

    // Rich text that any word processor opens; the lines stay readable as plain text.
    static QString toRtf(const QStringList& lines);

private:
    QString path_;
    QStringList lines_;
};

} // namespace kvu
