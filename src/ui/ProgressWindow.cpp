/*
 * Shows a small fixed-size window whose bar the caller moves. Each show event centres it and
 * starts a one-shot timer that reveals the second line; closing stops the timer and emits
 * closed(). The timer needs a running event loop, so a caller that blocks the thread delays that
 * line.
 */
#include "ProgressWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

namespace kv {

ProgressWindow::ProgressWindow(const QString& objectName, const QString& firstLine, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_first(new QLabel(firstLine, this)), m_second(new QLabel(secondLineText(), this)),
      m_bar(new QProgressBar(this))
{
    setObjectName(objectName);
    setProperty("kvRole", "progress");
    setFixedSize(440, 120);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(m_first);
    lay->addWidget(m_bar);
    lay->addWidget(m_second);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    // Hidden explicitly, so that showing the window does not bring it up with the other children.
    m_second->setVisible(false);
    m_slow.setSingleShot(true);
    m_slow.setInterval(10000);
    connect(&m_slow, &QTimer::timeout, this, [this] { m_second->setVisible(true); });
}

QString ProgressWindow::secondLineText()
{
    return QStringLiteral("I am still working... Its taking long time to load...");
}

// QProgressBar ignores a value outside its range: without the clamp, 120 would leave the bar where
// it was instead of at 100.
void ProgressWindow::setValue(int value) { m_bar->setValue(qBound(0, value, 100)); }
int ProgressWindow::value() const { return m_bar->value(); }
QString ProgressWindow::firstLine() const { return m_first->text(); }
bool ProgressWindow::secondLineShown() const { return !m_second->isHidden(); }

void ProgressWindow::showEvent(QShowEvent* e)
{
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect g = s->availableGeometry();
        // On a 1920x1080 area at the origin this gives (959,539) - (219,59) = (740,480).
        move(g.center() - rect().center());
    }
    m_slow.start();
    QWidget::showEvent(e);
}

void ProgressWindow::closeEvent(QCloseEvent* e)
{
    m_slow.stop();
    emit closed();
    QWidget::closeEvent(e);
}

ProgressWindow* createProgressWindow(const QString& name, QWidget* parent)
{
    // Every other name, a mistyped one included, gets the general working line.
    const QString line = name == QLatin1String("FrmProLoading") ? QString::fromLatin1(kBackupLine)
                                                                : QString::fromLatin1(kWorkingLine);
    return new ProgressWindow(name, line, parent);
}

} // namespace kv
