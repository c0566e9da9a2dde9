#pragma once

// The whole app in its main window (a QMainWindow holding the root view, as the program shows
// it), with the app's keyboard rules and a quiet desktop widget, on the local service. start()
// brings it to the screen asked for with the main window active, or says it could not.

#include "main/main_screen_fixture.h"
#include "widget/native_desktop_widget_controller.h"

#include <QApplication>
#include <QMainWindow>
#include <QTest>

namespace orvtest {

struct AppWindow : MainWindowShell
{
    // Shows the window, signed in through a saved session or signed out, until that screen is in
    // front (and, signed in, the desktop widget is shown) with the main window active.
    bool start(bool signedIn = true)
    {
        if (signedIn)
            shell.fixture.store->token = shell.fixture.service.issueToken(ServiceFixture::account);
        shell.scene.setPhase(ScenePhase::Phase::active);
        window.show();
        const OrvRoot::Screen screen = signedIn ? OrvRoot::Screen::schedule : OrvRoot::Screen::signIn;
        if (!waitUntil([&] { return root->screen() == screen; }))
            return false;
        if (signedIn) {
            context = root->mainScreenContext();
            if (!waitUntil([this] { return widget() && widget()->isVisible(); }))
                return false;
        }
        // The offscreen platform activates each window as it shows: the widget took it.
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window, patienceMs);
    }

    QWidget *widget() const { return shell.delegate.desktopWidget()->window(); }
    OrvModel &model() { return *shell.fixture.model; }
    LocalService &service() { return shell.fixture.service; }
    LocalService::Account &alice() { return *service().findAccount(ServiceFixture::account); }

    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return window.findChild<T *>(name);
    }

    static QString focusName()
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }

    MainScreenContext context;
};

} // namespace orvtest
