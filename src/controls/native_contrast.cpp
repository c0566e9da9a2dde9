/*
 * Measures how clearly one colour shows on another and adjusts colours that fall short. The
 * measure is ratio(), which flattens a translucent colour with over() and compares the two
 * luminances; readable() searches with it along HSL lightness, and accent() and inkOn() apply it
 * to marks. Backgrounds are taken as opaque: their alpha plays no part in the measurement.
 */
#include "controls/native_contrast.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace NativeContrast {

namespace {

// Undoes the sRGB encoding of a channel from 0 to 1, since luminance is a weighted sum of linear
// light: 0.5 becomes about 0.214.
qreal linear(qreal channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor opaqueColour(qreal hue, qreal saturation, qreal lightness)
{
    return QColor(QColor::fromHslF(float(hue), float(saturation), float(lightness)).rgb());
}

// The HSL lightness, between `from` and `to`, nearest to `from` at which the colour reaches
// `minimum` against `background`; none when even `to` does not. Luminance grows with lightness
// at a fixed hue and saturation, so a bisection finds it.
std::optional<qreal> lightnessReaching(qreal hue, qreal saturation, qreal from, qreal to, const QColor &background,
                                       qreal minimum)
{
    // Measured as painted, in 8 bits a channel.
    const auto reaches = [&](qreal lightness) {
        return ratio(opaqueColour(hue, saturation, lightness), background) >= minimum;
    };
    if (!reaches(to))
        return std::nullopt;
    qreal short_ = from;
    qreal enough = to;
    // 24 halvings shrink a span of at most 1 to about 0.00000006, far below one 8-bit step.
    // `enough` has passed the test at every stage, so it is the end returned.
    for (int step = 0; step < 24; ++step) {
        const qreal middle = (short_ + enough) / 2;
        if (reaches(middle))
            enough = middle;
        else
            short_ = middle;
    }
    return enough;
}

} // namespace

qreal luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

QColor over(const QColor &colour, const QColor &background)
{
    const QColor top = colour.toRgb();
    const QColor bottom = background.toRgb();
    const qreal alpha = top.alphaF();
    if (alpha >= 1)
        return top;
    const auto mix = [alpha](qreal a, qreal b) { return float(a * alpha + b * (1 - alpha)); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

qreal ratio(const QColor &colour, const QColor &background)
{
    const qreal a = luminance(over(colour, background));
    const qreal b = luminance(background);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readable(const QColor &colour, const QColor &background, qreal minimum)
{
    if (ratio(colour, background) >= minimum)
        return colour;
    const QColor shown = over(colour, background).toHsl();
    const qreal hue = std::max<qreal>(0, shown.hslHueF()); // achromatic greys report -1
    const qreal saturation = shown.hslSaturationF();
    const qreal lightness = shown.lightnessF();
    const std::optional<qreal> lighter = lightnessReaching(hue, saturation, lightness, 1, background, minimum);
    const std::optional<qreal> darker = lightnessReaching(hue, saturation, lightness, 0, background, minimum);
    // From lightness 0.4, with 0.7 and 0.3 both sufficient, the darker one wins by 0.1 against
    // 0.3; a tie goes to the lighter.
    if (lighter && (!darker || *lighter - lightness <= lightness - *darker))
        return opaqueColour(hue, saturation, *lighter);
    if (darker)
        return opaqueColour(hue, saturation, *darker);
    // Lightness 1 and 0 are white and black, whose ratios on one background multiply to 21. The
    // better one is thus at least 4.58, so this line is reached just for a higher `minimum`.
    return ratio(Qt::white, background) >= ratio(Qt::black, background) ? QColor(Qt::white) : QColor(Qt::black);
}

QColor accent(const QPalette &palette, QPalette::ColorRole background)
{
    // Painting asks for it often: the last answer is kept.
    static QColor lastAccent, lastBackground, lastAnswer;
    const QColor highlight = palette.color(QPalette::Highlight);
    const QColor behind = palette.color(background);
    // The statics start as invalid colours, so the first call computes; later ones do so when
    // either input changes.
    if (highlight != lastAccent || behind != lastBackground) {
        lastAccent = highlight;
        lastBackground = behind;
        lastAnswer = readable(highlight, behind, markRatio);
    }
    return lastAnswer;
}

QColor inkOn(const QColor &fill, const QColor &preferred)
{
    if (ratio(preferred, fill) >= markRatio)
        return preferred;
    return ratio(Qt::white, fill) >= ratio(Qt::black, fill) ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace NativeContrast
