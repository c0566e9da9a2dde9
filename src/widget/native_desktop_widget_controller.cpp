/*
 * Weighs the setting, the model's profile, the factory and the hold to decide whether the window
 * should exist now. Changes to them end in updateVisibility(), which builds, shows and removes the
 * window. Profile changes arrive queued, after directly connected receivers have handled them,
 * which lets a board hand over its drafts before its window goes. fitToScreen() places the window
 * and publishes the insets.
 */
#include "widget/native_desktop_widget_controller.h"

#include "model/orv_model.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>

#include <algorithm>

const QString NativeDesktopWidgetController::enabledKey = QStringLiteral("native-desktop-widget-enabled");

// A default QSettings takes its location from the application's organisation and name, so those
// must be set first.
NativeDesktopWidgetController::NativeDesktopWidgetController(QObject *parent)
    : QObject(parent)
    , m_isEnabled(readEnabled(QSettings()))
{
}

NativeDesktopWidgetController::~NativeDesktopWidgetController()
{
    // The factory gave the window a reference to this controller, so the window has to go first.
    delete m_window.data();
}

// Text is compared exactly: "false" turns the widget off, while "False", "0" or a number 0 leave
// it on.
bool NativeDesktopWidgetController::enabledFromSetting(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == QLatin1String("false"))
            return false;
        if (text == QLatin1String("true"))
            return true;
    }
    return true;
}

bool NativeDesktopWidgetController::readEnabled(const QSettings &settings)
{
    return enabledFromSetting(settings.value(enabledKey));
}

void NativeDesktopWidgetController::setEnabled(bool enabled)
{
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    QSettings().setValue(enabledKey, enabled);
    // Receivers see the new value, but the window keeps its former state until updateVisibility()
    // runs.
    Q_EMIT isEnabledChanged(enabled);
    updateVisibility();
}

void NativeDesktopWidgetController::setWindowFactory(WindowFactory factory)
{
    // A window that exists already stays; the new factory serves the next build.
    m_windowFactory = std::move(factory);
    updateVisibility();
}

void NativeDesktopWidgetController::setWindowHeld(bool held)
{
    if (m_windowHeld == held)
        return;
    m_windowHeld = held;
    updateVisibility();
}

void NativeDesktopWidgetController::keepBoardDrafts(const OrvAccountIdentity &owner,
                                                   DesktopWidgetBoard::SlotDrafts drafts)
{
    // Empty drafts clear what was kept, and with nothing kept there is no change to signal.
    if (drafts.isEmpty() && !m_keptDrafts)
        return;
    if (drafts.isEmpty())
        m_keptDrafts.reset();
    else
        m_keptDrafts = KeptDrafts{owner, std::move(drafts)};
    Q_EMIT keptDraftsChanged();
}

DesktopWidgetBoard::SlotDrafts NativeDesktopWidgetController::takeBoardDrafts()
{
    if (!m_keptDrafts)
        return {};
    KeptDrafts kept = std::move(*m_keptDrafts);
    // Emptied before the signal, so that receivers find holdsKeptDrafts() false.
    m_keptDrafts.reset();
    Q_EMIT keptDraftsChanged();
    const bool continues = m_model && m_model->continuesAccount(kept.owner);
    return continues ? std::move(kept.drafts) : DesktopWidgetBoard::SlotDrafts();
}

void NativeDesktopWidgetController::connect(OrvModel *model)
{
    if (m_model && m_model == model) {
        updateVisibility();
        return;
    }
    QObject::disconnect(m_profileConnection);
    m_model = model;
    m_profilePresent.reset();
    if (model) {
        // Recorded now, so that a later signal with the same presence is ignored.
        m_profilePresent = model->profile().has_value();
        // Delivered from the event loop, once per change of presence.
        m_profileConnection = QObject::connect(model, &OrvModel::profileChanged, this,
                                               &NativeDesktopWidgetController::profilePresenceChanged,
                                               Qt::QueuedConnection);
    }
    updateVisibility();
}

void NativeDesktopWidgetController::profilePresenceChanged()
{
    if (!m_model)
        return;
    const std::optional<OrvProfile> &profile = m_model->profile();
    const bool present = profile.has_value();
    // Only presence counts here. If a sign-out and a sign-in both happen before the queued calls
    // run, each call compares true with true and the window stays.
    if (m_profilePresent == present)
        return;
    m_profilePresent = present;
    // Kept drafts wait for their own account only: another account signing in drops them even
    // while no board shows to take them, and so does a session the user ended.
    if (m_keptDrafts
        && (present ? !m_model->continuesAccount(m_keptDrafts->owner)
                    : m_model->lastSessionEnd() != OrvModel::SessionEnd::refused)) {
        m_keptDrafts.reset();
        Q_EMIT keptDraftsChanged();
    }
    updateVisibility();
}

void NativeDesktopWidgetController::updateVisibility()
{
    const bool wanted = m_isEnabled && m_model && m_model->profile().has_value();
    if (wanted) {
        // A factory that returns null is tried again on the next call.
        if (!m_window && m_windowFactory && !m_windowHeld) {
            m_window = m_windowFactory(*this, *m_model);
            if (m_window) {
                Q_EMIT windowChanged();
                // Placed before show(), so that the window first appears in its final position.
                fitToScreen();
            }
        }
        if (m_window && !m_window->isVisible())
            m_window->show();
        return;
    }
    if (m_window) {
        // The member is cleared first, so window() is already null for whatever hide() sets off;
        // deleteLater() lets code of the window that is still running finish.
        QWidget *window = m_window;
        m_window.clear();
        window->hide();
        window->deleteLater();
        Q_EMIT windowChanged();
    }
}

void NativeDesktopWidgetController::fitToScreen()
{
    if (!m_window)
        return;
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRect> geometries;
    for (const QScreen *screen : screens)
        geometries.append(screen->geometry());
    // The main screen: the one with the focused window, else the primary one.
    QScreen *main = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->screen() : nullptr;
    if (!main)
        main = QGuiApplication::primaryScreen();
    // A window not yet shown has no meaningful place, so its geometry is left out of the choice of
    // screen.
    std::optional<QRect> shown;
    if (m_window->isVisible())
        shown = m_window->geometry();
    const std::optional<int> index = DesktopWidgetPlacement::screenIndex(geometries, shown, screens.indexOf(main));
    if (!index)
        return;
    QScreen *screen = screens.at(*index);
    const DesktopWidgetPlacement placement =
        DesktopWidgetPlacement::onScreen(screen->geometry(), screen->availableGeometry());
    if (placement.insets != m_insets) {
        // Stored before the signal, because receivers read insets() back.
        m_insets = placement.insets;
        Q_EMIT insetsChanged();
    }
    if (m_window->geometry() != placement.frame) {
        // windowHandle() is null until the native window exists; setGeometry() alone then places
        // it.
        if (m_window->screen() != screen && m_window->windowHandle())
            m_window->windowHandle()->setScreen(screen);
        m_window->setGeometry(placement.frame);
        m_window->update();
    }
}
