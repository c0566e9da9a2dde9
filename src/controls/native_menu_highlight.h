#pragma once

// The highlight of the item under the keyboard or the pointer in the app's menus (context menus,
// their submenus, a text field's own menu). The style paints it in the palette's highlight, which a
// dark palette may set hardly apart from the menu's background (qt6ct's "darker" scheme: #12608a on
// #424242, 1.47:1). Every menu of the app shows with its highlight at 3:1 or more against the
// backgrounds a style paints menus on, with a margin for what the style blends into it, and the
// highlighted text readable on it.

#include <QPalette>

namespace NativeMenuHighlight {

// The ratio the highlight is made to reach: above 3:1, as the style draws an edge of its own on it.
constexpr qreal highlightRatio = 3.3;

// `palette` with its highlight lightened or darkened to stand out against the menu's backgrounds,
// and its highlighted text at 4.5:1 on it (black or white where its own falls short).
QPalette menuPalette(const QPalette &palette);

// From now on every menu that shows takes menuPalette() of the application's palette for it. The
// app calls it (through the text focus rules' install) before any window shows.
void install();

} // namespace NativeMenuHighlight
