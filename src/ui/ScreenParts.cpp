/*
 * Builds ready-styled widgets for the screens, and offers helpers that pick a list entry, limit a
 * window's size and capture what a screen holds. The functions keep no state between calls, so
 * their order is free, but they create or read widgets and therefore belong on the GUI thread.
 */
#include "ScreenParts.h"

#include "core/Dates.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QDateEdit>
#include <QLabel>
#include <QLocale>

namespace kv {

QDateEdit* screenDateField(const char* objectName)
{
    auto* d = new QDateEdit;
    d->setObjectName(QLatin1String(objectName));
    d->setCalendarPopup(true);
    d->setLocale(QLocale(QLocale::English));
    d->setDisplayFormat(QLatin1String(dates::kScreenFormat));
    return d;
}

QLabel* screenHeading(const QString& text)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold; color: #1d4f91;"));
    return l;
}

QLabel* fieldCaption(const QString& text)
{
    auto* l = new QLabel(text);
    l->setStyleSheet(QStringLiteral("font-weight: bold; color: #1b2a3a;"));
    return l;
}

bool selectListed(QComboBox* box, const QString& text)
{
    // Where entries differ only in case, the first one is taken.
    const int at = box->findText(text, Qt::MatchFixedString);
    if (at < 0)
        return false;
    box->setCurrentIndex(at);
    return true;
}

// The buttons and the row have no parent yet; they gain an owner once the caller puts the row into
// a widget's layout.
SaveHomeButtons saveHomeButtons()
{
    SaveHomeButtons b;
    b.save = new QPushButton(QStringLiteral("  &Save"));
    b.save->setObjectName(QStringLiteral("CmdSave"));
    b.home = new QPushButton(QStringLiteral(" &Home"));
    b.home->setObjectName(QStringLiteral("CmdHome"));
    b.row = new QHBoxLayout;
    b.row->addStretch();
    b.row->addWidget(b.save);
    b.row->addWidget(b.home);
    return b;
}

QSize sizeWithin(const QWidget* over, QSize wanted)
{
    // Stays invalid when there is neither a visible window nor a screen, and `wanted` is then
    // returned unchanged. Otherwise width and height are limited separately: 800x600 wanted over a
    // 640x700 window leaves 616x676 of room and gives 616x600.
    QSize room;
    if (over && over->window()->isVisible())
        room = over->window()->size();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        room = screen->availableSize();
    // Room for the window's own frame.
    return room.isValid() ? wanted.boundedTo(room - QSize(24, 24)) : wanted;
}

QString typedState(const QWidget* screen)
{
    QStringList parts;
    for (const QWidget* w : screen->findChildren<QWidget*>()) {
        if (qobject_cast<const QComboBox*>(w->parentWidget())
            || qobject_cast<const QDateEdit*>(w->parentWidget()))
            continue; // the line edit inside a list or a date field
        if (const auto* line = qobject_cast<const QLineEdit*>(w))
            parts << line->text();
        else if (const auto* list = qobject_cast<const QComboBox*>(w))
            parts << list->currentText();
        else if (const auto* date = qobject_cast<const QDateEdit*>(w))
            parts << date->date().toString(Qt::ISODate);
        else if (const auto* text = qobject_cast<const QPlainTextEdit*>(w))
            parts << text->toPlainText();
        else if (const auto* tick = qobject_cast<const QAbstractButton*>(w); tick && tick->isCheckable())
            parts << (tick->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        else
            continue;
        // Reached only by widgets that added an entry above; a plain push button is skipped.
        parts.last().prepend(w->objectName() + u'=');
    }
    // Entries follow the order of the child widgets, so adding or removing a field between two
    // calls also changes the value.
    return parts.join(u'\x1f');
}

} // namespace kv
