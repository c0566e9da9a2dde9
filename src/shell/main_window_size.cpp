/*
 * Caps the two preferred sizes to the area left inside the window frame, then gives the smaller to
 * the content and the larger to the window.
 */
#include "shell/main_window_size.h"

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

QSize room(const QSize &available, const QMargins &frame)
{
    // At least 1 each way, even where the frame is larger than the area.
    return QSize(std::max(1, available.width() - frame.left() - frame.right()),
                 std::max(1, available.height() - frame.top() - frame.bottom()));
}

} // namespace

QSize MainWindowSize::initial(const QSize &available, const QMargins &frame)
{
    // A 1366 × 768 area under a 30-pixel title bar leaves 1366 × 738, so the window starts at 1200
    // × 738.
    return defaultSize.boundedTo(room(available, frame));
}

QSize MainWindowSize::minimum(const QSize &available, const QMargins &frame)
{
    return minimumContentSize.boundedTo(room(available, frame));
}

void MainWindowSize::apply(QWidget *window, QWidget *content, QScreen *screen)
{
    if (!screen)
        screen = window->screen();
    if (!screen)
        return;
    const QSize available = screen->availableGeometry().size();
    const QMargins frame(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0);
    content->setMinimumSize(minimum(available, frame));
    window->resize(initial(available, frame));
}
