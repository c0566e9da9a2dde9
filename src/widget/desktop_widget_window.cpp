#include "widget/desktop_widget_window.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_text_focus_filter.h"
#include "widget/desktop_widget_x11_state.h"
#include "widget/native_desktop_widget.h"

#include <QGuiApplication>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

const QString DesktopWidgetWindow::windowTitle = u"岚序手账桌面挂件"_s;

DesktopWidgetWindow::DesktopWidgetWindow(NativeDesktopWidgetController &controller, OrvModel &model,
                                         DesktopWidgetBoard::Options boardOptions)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint)
{
    setObjectName(u"desktopWidgetWindow"_s);
    setWindowTitle(windowTitle);
    // Read as a window named by its title, not as a nameless filler.
    NativeAccessibleRoles::markWindow(this);
    // Translucent corners need an ARGB visual, chosen when the native window is made.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // It seldom is the active window (it opens without the keyboard), and Qt shows tooltips only in
    // the active one unless told: its cut texts show whole on hover all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (!boardOptions.mainWindowInUse)
        boardOptions.mainWindowInUse = &DesktopWidgetWindow::mainWindowInUse;

    QPointer<DesktopWidgetWindow> self = this;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new NativeDesktopWidget(
        &model, &controller,
        [self] {
            if (self)
                self->activateEditor();
        },
        std::move(boardOptions), this);
    layout->addWidget(m_root);
    DesktopWidgetX11State::prepare(this);
}

NativeDesktopWidgetController::WindowFactory DesktopWidgetWindow::factory(DesktopWidgetBoard::Options boardOptions)
{
    return [boardOptions](NativeDesktopWidgetController &controller, OrvModel &model) -> QWidget * {
        return new DesktopWidgetWindow(controller, model, boardOptions);
    };
}

bool DesktopWidgetWindow::mainWindowInUse()
{
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    const QWidget *main = NativeTextFocusFilter::mainWindow();
    return main && main->isVisible() && !main->isMinimized();
}

void DesktopWidgetWindow::activateEditor()
{
    raise();
    activateWindow();
}

bool DesktopWidgetWindow::event(QEvent *event)
{
    // F6 or an editor gives it the keyboard: whatever has the keyboard must not lie hidden under
    // the main window.
    if (event->type() == QEvent::WindowActivate) {
        DesktopWidgetX11State::keepBelow(this, false);
        raise();
    } else if (event->type() == QEvent::WindowDeactivate) {
        DesktopWidgetX11State::keepBelow(this, true);
    }
    return QWidget::event(event);
}

void DesktopWidgetWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once the window is mapped the window manager takes requests for it.
    QPointer<DesktopWidgetWindow> self = this;
    QTimer::singleShot(0, this, [self] {
        if (self)
            DesktopWidgetX11State::announce(self);
    });
}
