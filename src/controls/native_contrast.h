#pragma once

// Keeps what the app paints readable in any palette, light or dark: text at 4.5:1 against its
// background and marks (completion rings, selected segments, focus rings) at 3:1, measured as
// the WCAG contrast ratio of relative luminances. A colour that falls short (a dark palette's
// accent on a dark card, a category colour close to the card's) keeps its hue and is lightened
// or darkened just as far as it needs.

#include <QColor>
#include <QPalette>

namespace NativeContrast {

constexpr qreal textRatio = 4.5;
constexpr qreal markRatio = 3.0;

// Relative luminance of the colour in sRGB, 0 (black) to 1 (white); the alpha is ignored.
qreal luminance(const QColor &colour);
// The contrast ratio of two colours, 1 to 21, whichever is lighter. A translucent `colour` is
// measured as it shows over the opaque `background`.
qreal ratio(const QColor &colour, const QColor &background);
// `colour` as it shows over the opaque `background`.
QColor over(const QColor &colour, const QColor &background);

// `colour` when it reaches `minimum` against `background`; otherwise the nearest colour of the
// same hue and saturation, opaque, that does (lighter or darker, whichever reaches it with the
// smaller change; black or white when neither does).
QColor readable(const QColor &colour, const QColor &background, qreal minimum);

// The palette's accent (its highlight) as a mark on `background` of the palette: the focus ring,
// a completion mark, a selected segment.
QColor accent(const QPalette &palette, QPalette::ColorRole background = QPalette::Base);

// The ink of a mark drawn on `fill` (the tick of a filled completion mark): `preferred` when it
// reaches 3:1 there, else black or white, whichever stands out more.
QColor inkOn(const QColor &fill, const QColor &preferred);

} // namespace NativeContrast
