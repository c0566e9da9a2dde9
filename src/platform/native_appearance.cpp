/*
 * Turns the application palette into a dark or light scheme and signals when the scheme or the
 * reduce-motion value moves. Palette events and the testing setters meet in announceChanges(),
 * which compares the current values with the last ones announced. The first use belongs after the
 * application object exists, because the constructor attaches to it only then.
 */
#include "platform/native_appearance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

NativeAppearance *NativeAppearance::instance()
{
    // Owned by the application object; made again should a later application
    // object need one.
    static QPointer<NativeAppearance> appearance;
    if (!appearance)
        appearance = new NativeAppearance;
    return appearance;
}

NativeAppearance::NativeAppearance()
{
    // The starting value for later comparisons; without it a dark desktop would be announced as a
    // change from the default Light.
    m_lastScheme = currentScheme();
    // Palette changes reach the application object as ApplicationPaletteChange;
    // the filter looks at that one event type and lets everything through.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        setParent(app);
        app->installEventFilter(this);
    }
}

NativeAppearance::ColorScheme NativeAppearance::colorSchemeOf(const QPalette &palette)
{
    // Lightness runs from 0 to 1: a window colour of #202020 gives about 0.13, so Dark, and
    // #808080 about 0.502, so Light.
    return palette.color(QPalette::Active, QPalette::Window).lightnessF() < 0.5 ? ColorScheme::Dark
                                                                                 : ColorScheme::Light;
}

NativeAppearance::ColorScheme NativeAppearance::currentScheme() const
{
    if (m_pinnedScheme)
        return *m_pinnedScheme;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return colorSchemeOf(QGuiApplication::palette());
    return ColorScheme::Light;
}

NativeAppearance::ColorScheme NativeAppearance::colorScheme()
{
    return instance()->currentScheme();
}

bool NativeAppearance::reduceMotion()
{
    return instance()->m_pinnedReduceMotion.value_or(false);
}

void NativeAppearance::setColorSchemeForTesting(std::optional<ColorScheme> scheme)
{
    // Fetched before pinning: an instance made here records the unpinned scheme, so the pin counts
    // as a change.
    NativeAppearance *appearance = instance();
    appearance->m_pinnedScheme = scheme;
    appearance->announceChanges();
}

void NativeAppearance::setReduceMotionForTesting(std::optional<bool> reduce)
{
    NativeAppearance *appearance = instance();
    appearance->m_pinnedReduceMotion = reduce;
    appearance->announceChanges();
}

void NativeAppearance::announceChanges()
{
    const ColorScheme scheme = currentScheme();
    if (scheme != m_lastScheme) {
        // Stored before the signal, so a slot that leads back here does not announce the same
        // change twice.
        m_lastScheme = scheme;
        emit colorSchemeChanged(scheme);
    }
    const bool reduce = reduceMotion();
    if (reduce != m_lastReduceMotion) {
        m_lastReduceMotion = reduce;
        emit reduceMotionChanged(reduce);
    }
}

bool NativeAppearance::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange && watched == QCoreApplication::instance())
        announceChanges();
    return false;
}
