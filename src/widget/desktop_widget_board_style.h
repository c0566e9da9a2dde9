#pragma once

// The look the desktop widget's board shares between its parts: white text at an opacity on the
// dark background, the secondary text colour, pixel-sized fonts, plain-text labels and tooltips
// that never read outside text as markup.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;

namespace DesktopWidgetBoardStyle {

QColor white(qreal opacity);
// The secondary style of text on the widget's dark background.
QColor secondary();
QFont pixelFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal);
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &colour, const QString &name = {});
// Sets the colour of a label's text.
void setTextColour(QLabel *label, const QColor &colour);

} // namespace DesktopWidgetBoardStyle
