#pragma once

// The keys of a plan card's rows, read as Qt's item views read them: the rows of a card are one
// Tab stop; Up, Down, Home and End move between them, Space toggles the item, Return or F2
// activates it (renames an item, retries a failed queued entry), the Menu key or Shift+F10 opens
// its settings menu, Delete asks to delete it. Also the rule that tells a focus the keyboard gave
// (which shows the focus ring) from one the window or a popup gave back.

#include <Qt>

#include <optional>

class QKeyEvent;

enum class PlanRowKey { previous, next, first, last, toggle, activate, menu, remove };

// The action of a key press on a row; none for keys a row leaves alone.
std::optional<PlanRowKey> planRowKey(const QKeyEvent *event);

// Whether a focus that arrives for `reason` came from the keyboard; `before` is what the widget
// knew until then (a window activation or a closing popup gives the focus back as it was).
bool planRowFocusFromKeyboard(Qt::FocusReason reason, bool before);
