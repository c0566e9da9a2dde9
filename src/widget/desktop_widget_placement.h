#pragma once

// Where the desktop widget's window stands: a pure function of the screens' full and available
// geometries (the available part is what the desktop's panels and docks leave free), so that the
// rules can be checked without a screen.

#include <QList>
#include <QRect>

#include <optional>

// How far the desktop's top and bottom bars reach into the screen, in device-independent pixels.
struct DesktopWidgetInsets
{
    int top = 0;
    int bottom = 0;

    bool operator==(const DesktopWidgetInsets &) const = default;
};

struct DesktopWidgetPlacement
{
    // The widest the widget's column gets.
    static constexpr int maximumWidth = 350;

    QRect frame;
    DesktopWidgetInsets insets;

    bool operator==(const DesktopWidgetPlacement &) const = default;

    // The window on the screen `geometry` whose free part is `available`: the full height of the
    // screen (the content keeps clear of the bars through the insets), starting at the left edge
    // of the free part so that a dock on the left never covers it, at most maximumWidth wide.
    static DesktopWidgetPlacement onScreen(const QRect &geometry, const QRect &available);

    // The screen the window belongs on, as an index into `screens`: the one that holds the centre
    // of the window's frame while the window is shown; otherwise (hidden, or its screen is gone)
    // `preferred`, else the first. None without screens.
    static std::optional<int> screenIndex(const QList<QRect> &screens, std::optional<QRect> shownFrame,
                                          int preferred);
};
