/*
 * Stateless helpers for the board's colours, fonts and labels; plainLabel() combines a caller's
 * font and colour and applies the latter through setTextColour().
 */
#include "widget/desktop_widget_board_style.h"

#include <QLabel>

using namespace Qt::StringLiterals;

namespace DesktopWidgetBoardStyle {

QColor white(qreal opacity)
{
    QColor colour(Qt::white);
    colour.setAlphaF(float(opacity));
    return colour;
}

QColor secondary()
{
    return white(0.55);
}

QFont pixelFont(const QFont &base, int pixels, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

void setTextColour(QLabel *label, const QColor &colour)
{
    // Starts from the label's own palette so that its other colour roles stay as they are.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &colour, const QString &name)
{
    // Created without a parent: the caller must put it in a layout or otherwise own it.
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    setTextColour(label, colour);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

} // namespace DesktopWidgetBoardStyle
