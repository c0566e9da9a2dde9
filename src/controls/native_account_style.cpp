/*
 * Supplies the look shared by account screens: small symbols painted in code, fonts and colours
 * derived from a widget, button variants and the scrolling column of a pushed screen. Colours are
 * worked out at the moment of the call and then baked into pixmaps and palettes, so they have to
 * be applied again when the appearance changes. The back button shows the pattern: backButton()
 * builds it once, and updateBackButton() redraws its icon from the current palette.
 */
#include "controls/native_account_style.h"

#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_pointer_feedback.h" // completes the type behind the button's inline accessor
#include "platform/native_appearance.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace NativeAccountStyle {

namespace {

constexpr qreal secondaryOpacity = 0.55;
constexpr int smallButtonFontSize = 12;
constexpr int backSymbolSize = 10;
constexpr QSize backButtonSize(20, 22);

void drawCross(QPainter &painter, const QRectF &box, const QPen &pen)
{
    painter.setPen(pen);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
}

} // namespace

QPixmap symbol(Symbol symbol, int size, const QColor &color, qreal devicePixelRatio)
{
    // Size 10 at ratio 1 gives a 20 by 20 pixel image, at ratio 3 one of 30 by 30. As the ratio is
    // set before the painter starts, all drawing below is in units of 0 to `size`.
    const qreal scale = qMax<qreal>(devicePixelRatio, 2); // drawn densely so it stays sharp
    QPixmap pixmap(QSize(size, size) * scale);
    pixmap.setDevicePixelRatio(scale);
    // A new pixmap's content is undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    switch (symbol) {
    case Symbol::xmark: {
        // At size 10 the cross spans 1.5 to 8.5 with a pen of 1.6; the floor of 1.2 takes over
        // below size 7.5, so that small crosses do not fade.
        const qreal inset = s * 0.15;
        drawCross(painter, QRectF(inset, inset, s - 2 * inset, s - 2 * inset),
                  QPen(color, qMax<qreal>(1.2, s * 0.16), Qt::SolidLine, Qt::RoundCap));
        break;
    }
    case Symbol::chevronLeft: {
        QPainterPath path;
        path.moveTo(s * 0.68, s * 0.1);
        path.lineTo(s * 0.3, s * 0.5);
        path.lineTo(s * 0.68, s * 0.9);
        painter.setPen(QPen(color, qMax<qreal>(1.4, s * 0.17), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
        break;
    }
    case Symbol::checkmarkCircle:
    case Symbol::xmarkCircle: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // Half a unit stays free all round, so the smoothed edge is not cut off: size 10 gives a
        // disc 9 across. The mark on it is white whatever `color` is.
        painter.drawEllipse(QRectF(0.5, 0.5, s - 1, s - 1));
        const QPen mark(Qt::white, qMax<qreal>(1.1, s * 0.12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        if (symbol == Symbol::checkmarkCircle) {
            QPainterPath tick;
            tick.moveTo(s * 0.29, s * 0.52);
            tick.lineTo(s * 0.44, s * 0.67);
            tick.lineTo(s * 0.71, s * 0.36);
            painter.setPen(mark);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        } else {
            drawCross(painter, QRectF(s * 0.34, s * 0.34, s * 0.32, s * 0.32), mark);
        }
        break;
    }
    }
    return pixmap;
}

QFont sizedFont(const QFont &base, int pixelSize, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// Multiplies the alpha the palette already has instead of replacing it: text at 0.85 with an
// opacity of 0.55 ends at about 0.47.
QColor primary(const QWidget *widget, qreal opacity)
{
    QColor color = widget->palette().color(QPalette::WindowText);
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

QColor secondary(const QWidget *widget)
{
    return primary(widget, secondaryOpacity);
}

// Chosen when called; a colour kept across a switch between light and dark stays the old one.
QColor green()
{
    return NativeAppearance::isDark() ? QColor(48, 209, 88) : QColor(52, 199, 89);
}

QColor red()
{
    return NativeAppearance::isDark() ? QColor(255, 69, 58) : QColor(255, 59, 48);
}

// Sets the three roles that labels, buttons and text fields draw their text with, in every colour
// group, so a disabled widget shows this colour too.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // QLabel would otherwise guess the format, and text that looks like markup would be rendered
    // as such.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

void makeSmall(QPushButton *button)
{
    // Tab reaches the button, but a click does not take the focus from where it was.
    button->setFocusPolicy(Qt::TabFocus);
    // Keeps Return in a dialog from pressing this button as an automatic default.
    button->setAutoDefault(false);
    button->setFont(sizedFont(button->font(), smallButtonFontSize));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void makeProminent(QPushButton *button)
{
    QPalette palette = button->palette();
    // The disabled group is left alone, so a disabled button still looks disabled. Each group
    // takes its own highlight pair.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Button, palette.color(group, QPalette::Highlight));
        palette.setColor(group, QPalette::ButtonText, palette.color(group, QPalette::HighlightedText));
    }
    button->setPalette(palette);
}

void makeDestructive(QPushButton *button)
{
    QPalette palette = button->palette();
    // Only the text turns red. After makeProminent() this replaces the highlighted text colour,
    // and in the reverse order the red is lost.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::ButtonText, red());
    button->setPalette(palette);
}

NativeInteractivePlainButtonStyle *backButton(const QString &objectName, QWidget *parent)
{
    auto *button = new NativeInteractivePlainButtonStyle(parent);
    button->setObjectName(objectName);
    button->setFixedSize(backButtonSize);
    button->setIconSize(QSize(backSymbolSize, backSymbolSize));
    const QString name = QStringLiteral("返回信息管理");
    button->setToolTip(name);
    // The button shows only an icon, so the name has to be given in words.
    button->setAccessibleName(name);
    updateBackButton(button);
    return button;
}

// To be called again when the palette or the screen's pixel ratio changes, as the icon is a
// finished image.
void updateBackButton(NativeInteractivePlainButtonStyle *button)
{
    button->setIcon(QIcon(symbol(Symbol::chevronLeft, backSymbolSize, primary(button),
                                 button->devicePixelRatioF())));
}

// Returns the layout for the caller to fill. `screen` must not have a layout yet, because the
// outer one is installed on it here.
QVBoxLayout *pushedScreenColumn(QWidget *screen, const QString &scrollObjectName)
{
    auto *outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(screen);
    if (!scrollObjectName.isEmpty())
        scroll->setObjectName(scrollObjectName);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the viewport's width, which the centring below relies on.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // It scrolls to the control with the keyboard; it is no Tab stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    outer->addWidget(scroll);

    auto *page = new QWidget;
    page->setFocusPolicy(Qt::NoFocus);
    auto *centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget;
    column->setMaximumWidth(pushedColumnMaxWidth);
    centring->addStretch(0);
    // Only the column has a stretch factor, so it takes the width first, up to its maximum; what
    // is left is split evenly between the two sides.
    centring->addWidget(column, 1);
    centring->addStretch(0);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(pushedColumnPadding, pushedColumnPadding, pushedColumnPadding, pushedColumnPadding);
    layout->setSpacing(pushedColumnSpacing);
    // The scroll area takes ownership of the page, which had no parent until now, and with it the
    // column.
    scroll->setWidget(page);
    return layout;
}

} // namespace NativeAccountStyle
