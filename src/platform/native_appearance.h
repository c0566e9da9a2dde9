#pragma once

#include <QObject>

#include <optional>

class QEvent;

// The look the desktop asks for: dark or light, and whether motion should be
// reduced. Qt 6.4 offers neither, so the scheme is read from the application
// palette (a dark window colour means a dark scheme) and reduce motion is off
// unless something turns it on. Tests pin either value with the *ForTesting
// setters. Main thread only.
class NativeAppearance : public QObject
{
    Q_OBJECT

public:
    enum class ColorScheme { Light, Dark };
    Q_ENUM(ColorScheme)

    // The app-wide instance; made on first use.
    static NativeAppearance *instance();

    static ColorScheme colorScheme();
    static bool isDark() { return colorScheme() == ColorScheme::Dark; }
    static bool reduceMotion();

    // The scheme a palette stands for: dark when its window colour is dark.
    static ColorScheme colorSchemeOf(const QPalette &palette);

    // Pins a value; std::nullopt goes back to the palette (scheme) or the
    // default, off (reduce motion). Emits the change signal when the value moves.
    static void setColorSchemeForTesting(std::optional<ColorScheme> scheme);
    static void setReduceMotionForTesting(std::optional<bool> reduce);

signals:
    void colorSchemeChanged(NativeAppearance::ColorScheme scheme);
    void reduceMotionChanged(bool reduce);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    NativeAppearance();
    ColorScheme currentScheme() const;
    void announceChanges();

    std::optional<ColorScheme> m_pinnedScheme;
    std::optional<bool> m_pinnedReduceMotion;
    ColorScheme m_lastScheme = ColorScheme::Light;
    bool m_lastReduceMotion = false;
};
