#pragma once

#include <QString>

namespace kvu {

// Where an update's file goes: the program folder followed by its
// UpdateLOCATION value ("\KorvelPG" or "\plugins\x.so"). Paths that would
// leave the folder (absolute, "..", a link pointing elsewhere) are refused.
struct UpdateTarget {
    bool ok = false;
    QString path; // absolute target path
    QString downloadPath; // path + ".1231287318637146.data"
    QString error; // why it was refused
};

UpdateTarget resolveUpdateTarget(const QString& programFolder, const QString& location);

} // namespace kvu
