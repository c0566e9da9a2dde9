// The sign-in screen of the root view.

#include "account/orv_sign_in_view.h"
#include "shell/orv_root.h"
#include "widget/native_desktop_widget_controller.h"

QWidget *OrvRoot::signInScreen()
{
    // Made once and kept, so that the mode, the entries and the code cool-downs survive routing.
    if (!m_signInScreen) {
        auto *view = new OrvSignInView(m_model, this);
        // Work kept for an account whose session was refused is announced where it signs in again.
        const auto showKept = [this, view] {
            view->setDraftsKept(m_mainScreen->keptDrafts().has_value() || m_desktopWidget->holdsKeptDrafts());
        };
        connect(m_mainScreen, &MainScreenState::keptDraftsChanged, view, showKept);
        connect(m_desktopWidget, &NativeDesktopWidgetController::keptDraftsChanged, view, showKept);
        showKept();
        m_signInScreen = view;
    }
    return m_signInScreen;
}
