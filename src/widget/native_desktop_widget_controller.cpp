#include "widget/native_desktop_widget_controller.h"

#include "model/orv_model.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

const QString NativeDesktopWidgetController::enabledKey = QStringLiteral("native-desktop-widget-enabled");

NativeDesktopWidgetController::NativeDesktopWidgetController(QObject *parent)
    : QObject(parent)
    , m_isEnabled(readEnabled(QSettings()))
{
}

NativeDesktopWidgetController::~NativeDesktopWidgetController()
{
    delete m_window.data();
}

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
    QSettings().setValue(enabledKey, enabled);
    if (m_isEnabled != enabled) {
        m_isEnabled = enabled;
        Q_EMIT isEnabledChanged(enabled);
    }
    updateVisibility();
}

void NativeDesktopWidgetController::setWindowFactory(WindowFactory factory)
{
    m_windowFactory = std::move(factory);
    updateVisibility();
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
    const bool present = m_model->profile().has_value();
    if (m_profilePresent == present)
        return;
    m_profilePresent = present;
    updateVisibility();
}

void NativeDesktopWidgetController::updateVisibility()
{
    const bool wanted = m_isEnabled && m_model && m_model->profile().has_value();
    if (wanted) {
        if (!m_window && m_windowFactory) {
            m_window = m_windowFactory(*this, *m_model);
            if (m_window) {
                Q_EMIT windowChanged();
                fitToScreen();
            }
        }
        if (m_window && !m_window->isVisible())
            m_window->show();
        return;
    }
    if (m_window) {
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
    QScreen *screen = m_window->isVisible() ? m_window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen && !QGuiApplication::screens().isEmpty())
        screen = QGuiApplication::screens().first();
    if (!screen)
        return;

    const QRect frame = screen->geometry();
    const QRect visible = screen->availableGeometry();
    // Linux has no safe area: the top bar is the strip above the available area.
    const DesktopWidgetInsets insets{std::max(0, visible.top() - frame.top()),
                                     std::max(0, frame.bottom() - visible.bottom())};
    if (insets != m_insets) {
        m_insets = insets;
        Q_EMIT insetsChanged();
    }

    const QRect target(frame.left(), frame.top(), std::min(frame.width(), maximumWidth), frame.height());
    if (m_window->geometry() != target) {
        m_window->setGeometry(target);
        m_window->update();
    }
}
