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

enum Column { SessionID, ProcessID, ProcessName, UserID };

// Number columns sort as numbers when a header is clicked.
class ProcessItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (c == SessionID || c == ProcessID)
            return text(c).toLongLong() < other.text(c).toLongLong();
        return QTreeWidgetItem::operator<(other);
    }
};

} // namespace

FrmProcesses::FrmProcesses(QString processName, Prompt& prompt, QWidget* parent,
                           QStringList programFiles)
    : QWidget(parent, Qt::Window), processName_(std::move(processName)), prompt_(prompt),
      lvProcesses_(new QTreeWidget(this)), programFiles_(std::move(programFiles))
{
    setObjectName(QStringLiteral("frmProcesses"));
    setWindowTitle(texts::kProcessesCaption);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(texts::kProcessesExplanation, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    lvProcesses_->setObjectName(QStringLiteral("lvProcesses"));
    lvProcesses_->setRootIsDecorated(false);
    lvProcesses_->setHeaderLabels({QStringLiteral("Session ID"), QStringLiteral("Process ID"),
                                   QStringLiteral("Process Name"), QStringLiteral("User ID")});
    lvProcesses_->setSortingEnabled(false);
    lvProcesses_->header()->setSectionsClickable(true);
    connect(lvProcesses_->header(), &QHeaderView::sectionClicked, this,
            [this](int column) { lvProcesses_->sortItems(column, Qt::AscendingOrder); });
    layout->addWidget(lvProcesses_);
}

void FrmProcesses::fill()
{
    lvProcesses_->clear();
    lvProcesses_->setColumnWidth(
        UserID, qMax(80, lvProcesses_->width() - 3 * lvProcesses_->columnWidth(SessionID) - 20));
    const ProcessListing listing = listProcesses();
    if (!listing.ok) {
        prompt_.ask({Prompt::Icon::Critical, texts::processListErrorTitle(listing.error),
                     texts::kProcessListError, false});
        return;
    }
    const QList<qint64> targets =
        processesToStop(listing.processes, processName_, getuid(), getpid(), programFiles_);
    for (const ProcessInfo& p : listing.processes) {
        auto* item = new ProcessItem(lvProcesses_);
        item->setText(SessionID, QString::number(p.sessionId));
        item->setText(ProcessID, QString::number(p.processId));
        item->setText(ProcessName, p.name);
        item->setText(UserID, p.user);
        if (targets.contains(p.processId)) {
            lvProcesses_->setCurrentItem(item);
            if (stopProcess(p.processId))
                stopped_ << p.processId;
        }
    }
}

int FrmProcesses::stopMatching()
{
    stopped_.clear();
    fill();
    return static_cast<int>(stopped_.size());
}

} // namespace kvu
