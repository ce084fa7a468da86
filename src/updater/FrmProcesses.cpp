/*
 * Lists processes in a window and stops those that processesToStop() picks. stopMatching() clears
 * the earlier result, lets fill() take a listing, show it and stop the matches, and returns how
 * many were stopped. Listing and stopping happen in one pass, so filling the list is never a mere
 * display.
 */
#include "FrmProcesses.h"

#include "ProcessTable.h"
#include "UpdaterTexts.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <unistd.h>

namespace kvu {
namespace {

// The values are column indexes and must follow the order of the header labels set in the
// constructor.
enum Column { SessionID, ProcessID, ProcessName, UserID };

// Number columns sort as numbers when a header is clicked.
class ProcessItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // An item outside a tree has no sort column, so the first one is used. Compared as
        // numbers, 9 comes before 10; as text, "10" would come first.
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (c == SessionID || c == ProcessID)
            return text(c).toLongLong() < other.text(c).toLongLong();
        return QTreeWidgetItem::operator<(other);
    }
};

} // namespace

FrmProcesses::FrmProcesses(QString processName, Prompt& prompt, QWidget* parent, QStringList programFiles)
    : QWidget(parent, Qt::Window), m_processName(std::move(processName)), m_prompt(prompt),
      m_lvProcesses(new QTreeWidget(this)), m_programFiles(std::move(programFiles))
{
    setObjectName(QStringLiteral("frmProcesses"));
    setWindowTitle(texts::kProcessesCaption);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(texts::kProcessesExplanation, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    m_lvProcesses->setObjectName(QStringLiteral("lvProcesses"));
    m_lvProcesses->setRootIsDecorated(false);
    m_lvProcesses->setHeaderLabels({QStringLiteral("Session ID"), QStringLiteral("Process ID"),
                                    QStringLiteral("Process Name"), QStringLiteral("User ID")});
    // Automatic sorting stays off so that rows keep the listing's order while they are added. A
    // header click sorts once, in ascending order.
    m_lvProcesses->setSortingEnabled(false);
    m_lvProcesses->header()->setSectionsClickable(true);
    connect(m_lvProcesses->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_lvProcesses->sortItems(column, Qt::AscendingOrder); });
    layout->addWidget(m_lvProcesses);
}

void FrmProcesses::fill()
{
    m_lvProcesses->clear();
    // The user column gets what is left after three columns of the first one's width and a margin
    // of 20. With a list 700 wide and columns of 100 that is 380; it never falls below 80.
    m_lvProcesses->setColumnWidth(
        UserID, qMax(80, m_lvProcesses->width() - 3 * m_lvProcesses->columnWidth(SessionID) - 20));
    const ProcessListing listing = listProcesses();
    if (!listing.ok) {
        m_prompt.ask({Prompt::Icon::Critical, texts::processListErrorTitle(listing.error),
                      texts::kProcessListError, false});
        return;
    }
    // The targets are chosen from the whole listing before the first one is stopped, so stopping
    // one cannot affect the choice of the others.
    const QList<qint64> targets =
        processesToStop(listing.processes, m_processName, getuid(), getpid(), m_programFiles);
    for (const ProcessInfo& p : listing.processes) {
        auto* item = new ProcessItem(m_lvProcesses);
        item->setText(SessionID, QString::number(p.sessionId));
        item->setText(ProcessID, QString::number(p.processId));
        item->setText(ProcessName, p.name);
        item->setText(UserID, p.user);
        // Each match becomes the current row, so the last one stays highlighted. A process that
        // could not be stopped is still listed but not counted, and stopped ones remain visible
        // because the listing was taken beforehand.
        if (targets.contains(p.processId)) {
            m_lvProcesses->setCurrentItem(item);
            if (stopProcess(p.processId))
                m_stopped << p.processId;
        }
    }
}

int FrmProcesses::stopMatching()
{
    // fill() only appends to this list, so without clearing it a second call would count earlier
    // processes again. A failed listing gives 0, the same as no match.
    m_stopped.clear();
    fill();
    return static_cast<int>(m_stopped.size());
}

} // namespace kvu
