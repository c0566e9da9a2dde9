#pragma once

// How assistive technology reads the app as a whole, beyond what one widget says of itself:
// - the application lists its open popups among its windows (Qt leaves every Qt::Popup out of
//   the application's children, so a screen reader walking down from the app never finds one);
// - a plain frame reads as what it is: a line as a separator, a window as a window, anything
//   else as a plain container (Qt reads every QFrame as a window's frame);
// - a widget marked decorative (an app mark, a symbol beside its own text, a colour dot that a
//   row's name or description already tells) is left out of what is read;
// - a widget marked as a separator (a hairline drawn by a plain widget) reads as one;
// - a scroll area's viewport never says it has the focus (Qt lends it the area's focus, so a
//   focused field or list seemed to hold it twice);
// - a scroll area answers a question for a child it no longer has with none: Qt 6.4's reads
//   past the end of its list (a screen reader that remembers how many children the area had
//   asks for the last one after a scroll bar went), handing garbage on as a widget, a crash.
//
// install() takes effect for interfaces made afterwards: the app calls it (through the text
// focus rules' install) before any window shows. Marking installs it too.

#include <functional>

class QWidget;

namespace NativeAccessibleTree {

void install();

// Leaves the widget and everything in it out of what assistive technology reads.
void markDecorative(QWidget *widget);
// The widget reads as a separator.
void markSeparator(QWidget *widget);
// The widget holds the keyboard for a part of it that says it has it (a painted day, a tile):
// while `partFocused` is true, the widget does not say so too, and a screen reader finds the
// keyboard on the part alone.
void markFocusHeldByPart(QWidget *widget, std::function<bool()> partFocused);

} // namespace NativeAccessibleTree
