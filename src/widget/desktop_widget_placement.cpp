#include "widget/desktop_widget_placement.h"

#include <algorithm>

DesktopWidgetPlacement DesktopWidgetPlacement::onScreen(const QRect &geometry, const QRect &available)
{
    // A work area published for the whole X screen may reach past this monitor; only its part on
    // the monitor counts, and none at all means the monitor is free.
    QRect free = available.intersected(geometry);
    if (free.isEmpty())
        free = geometry;
    const int screenRight = geometry.x() + geometry.width();
    const int screenBottom = geometry.y() + geometry.height();

    DesktopWidgetPlacement placement;
    placement.insets.top = std::max(0, free.y() - geometry.y());
    placement.insets.bottom = std::max(0, screenBottom - (free.y() + free.height()));
    const int left = free.x();
    placement.frame = QRect(left, geometry.y(), std::min(maximumWidth, screenRight - left), geometry.height());
    return placement;
}

std::optional<int> DesktopWidgetPlacement::screenIndex(const QList<QRect> &screens, std::optional<QRect> shownFrame,
                                                       int preferred)
{
    if (screens.isEmpty())
        return std::nullopt;
    if (shownFrame) {
        const QPoint centre = shownFrame->center();
        for (int i = 0; i < screens.size(); ++i) {
            if (screens.at(i).contains(centre))
                return i;
        }
    }
    if (preferred >= 0 && preferred < screens.size())
        return preferred;
    return 0;
}
