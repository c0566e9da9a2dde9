#pragma once

// The look shared by the account screens (account settings, the phone-number change and the
// account deletion): text sizes, the secondary and signal colours, plain-text labels, the small,
// prominent and destructive push buttons, the few symbols they draw, and the back control of a
// pushed screen. Sizes are device-independent pixels.

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>

class NativeInteractivePlainButtonStyle;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace NativeAccountStyle {

// The column of a screen pushed inside account settings (pixels).
constexpr int pushedColumnMaxWidth = 380;
constexpr int pushedColumnPadding = 16;
constexpr int pushedColumnSpacing = 14;

// Fills `screen` with a borderless vertical scroll area holding a centred column of at most
// pushedColumnMaxWidth; returns the column's layout, which takes the screen's content.
QVBoxLayout *pushedScreenColumn(QWidget *screen, const QString &scrollObjectName = {});

// The symbols the account screens draw themselves (no symbol font exists here).
enum class Symbol {
    xmark,            // a cross
    chevronLeft,      // the back chevron
    checkmarkCircle,  // a filled circle with a tick
    xmarkCircle,      // a filled circle with a cross
};

// The symbol in `color`, `size` pixels square, sharp at the device pixel ratio.
QPixmap symbol(Symbol symbol, int size, const QColor &color, qreal devicePixelRatio);

// The font of `base` at a pixel size and weight.
QFont sizedFont(const QFont &base, int pixelSize, QFont::Weight weight = QFont::Normal);

// Colours read from `widget`'s palette: the primary text colour at an opacity, the secondary
// text colour, and the fixed green and red of met and failed rules (lighter in the dark scheme).
QColor primary(const QWidget *widget, qreal opacity = 1);
QColor secondary(const QWidget *widget);
QColor green();
QColor red();

// Sets the colour every text role of the widget draws with.
void setTextColor(QWidget *widget, const QColor &color);

// A label that never reads its text as markup.
QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent = nullptr);

// Push buttons in the small size: clicks leave the keyboard focus where it is, Return does not
// press them unless a screen binds it.
void makeSmall(QPushButton *button);
// The filled button of a screen's main action: the accent colour behind its text.
void makeProminent(QPushButton *button);
// A button that destroys something: its text in red.
void makeDestructive(QPushButton *button);

// The back control of a pushed screen: the chevron, 20 by 22, with the tooltip and accessible
// name "返回信息管理".
NativeInteractivePlainButtonStyle *backButton(const QString &objectName, QWidget *parent);
// Draws the back control's chevron again in the colour of its palette.
void updateBackButton(NativeInteractivePlainButtonStyle *button);

} // namespace NativeAccountStyle
