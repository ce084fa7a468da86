/*
 * Gives input fields their accessible names from the labels around them, and chains widgets into a
 * Tab order. nameFieldsByCaptions() visits the screen and all its descendants; each layout goes to
 * nameInLayout(), which pairs labels with fields by position, and each label is also tried with
 * its buddy. A name once set is never replaced, so the first match wins and names given by the
 * screen itself stay.
 */
#include "ScreenAccess.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace kv {
namespace {

bool isField(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w)
        || qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// Accepts null for either argument, so callers can pass the result of a failed cast or an empty
// layout item straight in. A rich text caption is refused, because its markup would end up in the
// name.
void name(QLabel* caption, QWidget* field)
{
    if (!caption || !field || !isField(field) || !field->accessibleName().isEmpty())
        return;
    const QString text = accessibleCaption(caption->text());
    if (text.isEmpty() || Qt::mightBeRichText(caption->text()))
        return;
    field->setAccessibleName(text);
    if (!caption->buddy())
        caption->setBuddy(field);
}

// Sets no buddy, unlike name(): a row caption combined with a heading may serve several fields,
// and a label can have only one buddy.
void nameAs(QWidget* field, const QString& text)
{
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(text);
}

void nameInLayout(QLayout* layout)
{
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        // Returns the label covering a cell, or null. With `single` set, a label spanning several
        // columns is refused, so a title across the top is not taken for a column heading.
        auto labelAt = [grid](int row, int col, bool single) -> QLabel* {
            QLayoutItem* item = col >= 0 ? grid->itemAtPosition(row, col) : nullptr;
            if (!item || !qobject_cast<QLabel*>(item->widget()))
                return nullptr;
            int r = 0, c = 0, rs = 0, cs = 0;
            grid->getItemPosition(grid->indexOf(item->widget()), &r, &c, &rs, &cs);
            return single && cs != 1 ? nullptr : static_cast<QLabel*>(item->widget());
        };
        for (int i = 0; i < grid->count(); ++i) {
            QWidget* field = grid->itemAt(i)->widget();
            if (!field || !isField(field))
                continue;
            int row = 0, col = 0, rowSpan = 0, colSpan = 0;
            grid->getItemPosition(i, &row, &col, &rowSpan, &colSpan);
            // The caption in front of it, else the row's caption at the left ...
            QLabel* caption = labelAt(row, col - 1, false);
            // A second field in a row has another field before it, not a label: at column 2 it
            // falls back to the caption in column 0.
            if (!caption && col > 0)
                caption = labelAt(row, 0, false);
            // ... and a column heading above it ("Owner" + "Mobile").
            QLabel* heading = row > 0 ? labelAt(0, col, true) : nullptr;
            if (caption && heading)
                nameAs(field, accessibleCaption(caption->text()) + u' ' + accessibleCaption(heading->text()));
            else
                name(caption ? caption : heading, field);
        }
    } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
        for (int r = 0; r < form->rowCount(); ++r) {
            QLayoutItem* label = form->itemAt(r, QFormLayout::LabelRole);
            QLayoutItem* field = form->itemAt(r, QFormLayout::FieldRole);
            if (label && field)
                name(qobject_cast<QLabel*>(label->widget()), field->widget());
        }
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        // Only direct neighbours pair up: in label, field, field the second field gets no name
        // here.
        for (int i = 0; i + 1 < box->count(); ++i)
            name(qobject_cast<QLabel*>(box->itemAt(i)->widget()), box->itemAt(i + 1)->widget());
    }
    if (!layout)
        return;
    // Follows nested layouts only; a child widget's own layout is reached through the walk in
    // nameFieldsByCaptions().
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout())
            nameInLayout(inner);
}

} // namespace

QString accessibleCaption(const QString& caption)
{
    QString text = caption;
    // A doubled ampersand stands for a literal one, so it is parked as \x01 while the single marks
    // are removed: "R&&D" becomes "R&D", "&Save" becomes "Save".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    text = text.simplified();
    // Loops because trimming can bring up another colon: "Days : :" becomes "Days :", then "Days".
    while (text.endsWith(u':'))
        text = text.chopped(1).trimmed();
    return text;
}

void nameFieldsByCaptions(QWidget* screen)
{
    if (!screen)
        return;
    QList<QWidget*> all = screen->findChildren<QWidget*>();
    // findChildren() leaves out the screen itself, whose own layout usually holds the captions.
    all.prepend(screen);
    for (QWidget* w : all) {
        if (w->layout())
            nameInLayout(w->layout());
        if (auto* label = qobject_cast<QLabel*>(w))
            name(label, label->buddy());
    }
    // A button with a caption is named by it through the toolkit, which reads the caption as
    // it is at the moment: a fixed name would still say "Save" once the button reads "Update".
    for (auto* button : screen->findChildren<QAbstractButton*>()) {
        if (!button->accessibleName().isEmpty() || !accessibleCaption(button->text()).isEmpty())
            continue;
        const QString named = accessibleCaption(button->toolTip());
        if (!named.isEmpty())
            button->setAccessibleName(named);
    }
}

void orderTabs(const std::vector<QWidget*>& widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        // A null entry is skipped without breaking the chain: A, null, B still links A to B. The
        // widgets must already share one window, as setTabOrder() requires.
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace kv
