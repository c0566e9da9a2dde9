#pragma once

// The main window's first size and its smallest size: 1200 × 820 and 520 × 540 where the screen
// has room for them, reduced to the screen's available area where it has not (a small screen, a
// large scale factor), so that the whole window, title bar included, is on screen.

#include <QMargins>
#include <QSize>

class QScreen;
class QWidget;

class MainWindowSize
{
public:
    static constexpr QSize defaultSize{1200, 820};
    static constexpr QSize minimumContentSize{520, 540};

    // For an available screen area and the room the window manager's frame takes around the
    // window (all in device-independent pixels).
    static QSize initial(const QSize &available, const QMargins &frame);
    static QSize minimum(const QSize &available, const QMargins &frame);

    // Sizes `window` for `screen` (its own screen when none) before it is first shown, and gives
    // `content` its smallest size. The frame is not known before the window manager has drawn
    // it: a title bar of the style's height stands in for it.
    static void apply(QWidget *window, QWidget *content, QScreen *screen = nullptr);
};
