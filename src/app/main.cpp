// The program: one model for the life of the process, the application delegate, and the one main
// window "schedule" showing the root view.

#include "app/native_mac_text_focus_delegate.h"
#include "app/orv_root.h"
#include "model/orv_model.h"
#include "platform/local_notification_delivery.h"
#include "platform/single_instance.h"

#include <QApplication>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QShortcut>
#include <QTranslator>

namespace {

constexpr int defaultWidth = 1200;
constexpr int defaultHeight = 820;
constexpr int minimumContentWidth = 520;
constexpr int minimumContentHeight = 540;

void useChineseLocale(QApplication &app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    QLocale::setDefault(chinese);
    // Qt's own texts (standard buttons, context menus of text fields) in Chinese, where installed.
    auto *translator = new QTranslator(&app);
    if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

void showMainWindow(QWidget *window)
{
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The names under which the settings are kept; never change them.
    QCoreApplication::setOrganizationName(QStringLiteral("Velnor"));
    QCoreApplication::setApplicationName(QStringLiteral("ORV"));
    QGuiApplication::setDesktopFileName(QStringLiteral("orv-planner"));
    useChineseLocale(app);

    // A second launch brings the running instance's window back and ends.
    SingleInstance instance;
    if (instance.activateRunningInstance())
        return 0;
    if (!instance.listen())
        qWarning("orv-planner: cannot listen on %s; a later launch will start a second instance",
                 qPrintable(instance.socketPath()));

    // Closing the window hides it; the model, the delegate and the desktop widget live on.
    QApplication::setQuitOnLastWindowClosed(false);

    // Anniversary reminders fall due while the app runs in the background, too.
    LocalNotificationDelivery::startInApp(&app);

    OrvModel model;
    NativeMacTextFocusDelegate delegate;
    delegate.applicationDidFinishLaunching();

    QMainWindow window;
    window.setObjectName(NativeMacTextFocusDelegate::mainWindowIdentifier);
    auto *root = new OrvRoot(&model, delegate.desktopWidget(), &delegate, &window);
    root->setMinimumSize(minimumContentWidth, minimumContentHeight);
    window.setCentralWidget(root);
    window.resize(defaultWidth, defaultHeight);

    auto *quit = new QShortcut(QKeySequence::Quit, &window);
    quit->setContext(Qt::ApplicationShortcut);
    QObject::connect(quit, &QShortcut::activated, &app, &QCoreApplication::quit);

    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&delegate, &window] {
        if (delegate.applicationShouldHandleReopen())
            showMainWindow(&window);
    });

    // A launched app comes to the front, as a second launch brings it there.
    showMainWindow(&window);
    return app.exec();
}
