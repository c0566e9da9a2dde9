#include "controls/struck_text.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace StruckText {

void draw(QPainter *painter, const QTextLayout &layout, const QPointF &position, const QColor &color, bool struck)
{
    painter->setPen(color);
    layout.draw(painter, position);
    if (!struck)
        return;
    const int thickness = std::max(1, int(std::lround(QFontMetricsF(layout.font()).lineWidth())));
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (line.naturalTextWidth() <= 0)
            continue;
        // A third of the ascent above the baseline, from the left edge of the first glyph to the
        // right edge of the last, in whole pixels, as Qt places its own line.
        const qreal left = position.x() + line.x();
        const qreal baseline = position.y() + line.y() + line.ascent();
        const qreal y = baseline - line.ascent() / 3;
        const int x1 = int(std::floor(left));
        const int x2 = int(std::floor(left + line.naturalTextWidth()));
        painter->fillRect(x1, int(std::floor(y)), x2 - x1, thickness, color);
    }
}

} // namespace StruckText
