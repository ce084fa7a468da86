#pragma once

#include "Prompt.h"

#include <QStringList>
#include <QWidget>

class QTreeWidget;

namespace kvu {

// The hidden "Processes" window: lists every process of the machine, stops
// the user's own processes whose name equals the given one exactly, and is
// then closed by its caller. It is never shown.
class FrmProcesses : public QWidget {
    Q_OBJECT
public:
    // `programFiles`: full paths a process must run from to be stopped.
    FrmProcesses(QString processName, Prompt& prompt, QWidget* parent = nullptr,
                 QStringList programFiles = {});

    // Lists and stops; the number of processes stopped.
    int stopMatching();
    QList<qint64> stoppedIds() const { return m_stopped; }
    QTreeWidget* list() const { return m_lvProcesses; }

private:
    void fill();

    QString m_processName;
    Prompt& m_prompt;
    QTreeWidget* m_lvProcesses;
    QList<qint64> m_stopped;
    QStringList m_programFiles;
};

} // namespace kvu
