#pragma once
// Names for assistive technology (screen readers, automation over AT-SPI) and the Tab order
// of a screen, done the same way for every screen.

#include <QString>

#include <vector>

class QWidget;

namespace kv {

// A caption as an accessible name: access-key marks removed, blanks and a closing colon
// trimmed ("  &Save" gives "Save", "Leaving Days : " gives "Leaving Days").
QString accessibleCaption(const QString& caption);

// Gives every field and list of `screen` that has no accessible name the caption standing in
// front of it (a label before it in the same row of a grid, form or box layout, or a label
// whose buddy it is), and makes that label its buddy. Buttons and check boxes are named by
// their own text as it is now (the toolkit reads it, without the access-key mark); one
// without text gets its tool tip.
void nameFieldsByCaptions(QWidget* screen);

// Tab goes through `widgets` in this order (the screen's visual order).
void orderTabs(const std::vector<QWidget*>& widgets);

} // namespace kv
