// The program: one model for the life of the process, the application delegate, and the one main
// window "schedule" showing the root view.

#include "model/orv_model.h"
#include "notifications/local_notification_delivery.h"
#include "platform/single_instance.h"
#include "shell/main_window_size.h"
#include "shell/native_mac_text_focus_delegate.h"
#include "shell/orv_root.h"
#include "shell/quit_shortcut.h"
#include "widget/desktop_widget_window.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QRawFont>
#include <QShortcut>
#include <QTranslator>

#include <malloc.h>

namespace {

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

// Qt 6.4 takes each character from the first font of the list that has it. The usual default,
// DejaVu Sans, has black-and-white faces for a few emoji (😀, ❤) and so hides the colour emoji
// font behind it. Where that is so, text starts with a family that has Chinese and Latin letters
// and no emoji, followed by the colour emoji font.
void preferColourEmoji()
{
    const QString text = QStringLiteral("Noto Sans CJK SC");
    const QString emoji = QStringLiteral("Noto Color Emoji");
    QFont font = QGuiApplication::font();
    const QRawFont primary = QRawFont::fromFont(font);
    if (!primary.isValid() || !primary.supportsCharacter(U'😀') || primary.familyName() == emoji)
        return;
    const QStringList installed = QFontDatabase::families();
    if (!installed.contains(text) || !installed.contains(emoji))
        return;
    font.setFamilies({text, emoji});
    QApplication::setFont(font);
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

// Only X11 lets a client place the desktop widget and keep it below other windows: with an X
// display at hand (XWayland on a Wayland desktop) and no platform chosen, run on xcb.
void preferX11ForTheDesktopWidget(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "-platform" || argument == "--platform" || argument.startsWith("-platform="))
            return;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
}

// The allocator's settings for a client that replaces a snapshot of tens of thousands of records
// every few seconds while it draws: every thread allocates from one arena, so the memory of a
// snapshot freed on the main thread is reused by the next one decoded on a worker thread rather
// than kept by that worker's own arena, and blocks of 4 MB and more always go back to the system
// when freed (by default glibc raises that threshold to the largest block freed, after which such
// blocks stay in the heap). Without them the resident memory climbs by a snapshot or two each
// time the calendar is scrolled through months of tasks. Set before the first thread starts.
void tuneAllocator()
{
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
}

} // namespace

int main(int argc, char **argv)
{
    tuneAllocator();
    preferX11ForTheDesktopWidget(argc, argv);
    QApplication app(argc, argv);
    // The names under which the settings are kept; never change them.
    QCoreApplication::setOrganizationName(QStringLiteral("Velnor"));
    QCoreApplication::setApplicationName(QStringLiteral("ORV"));
    QGuiApplication::setDesktopFileName(QStringLiteral("orv-planner"));
    // The product's name in the title bar and the task switcher, also while a screen's own
    // title is empty.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("岚序手账"));
    useChineseLocale(app);
    preferColourEmoji();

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

    // Quitting does not wait for the model: an operation still awaiting the service then (a reload,
    // the desktop widget's sync) is abandoned with its coroutine frames, which the process's exit
    // reclaims; resuming them would run on the views and the model being torn down.
    OrvModel model;
    NativeMacTextFocusDelegate delegate;
    delegate.desktopWidget()->setWindowFactory(DesktopWidgetWindow::factory());
    delegate.applicationDidFinishLaunching();

    QMainWindow window;
    window.setObjectName(NativeMacTextFocusDelegate::mainWindowIdentifier);
    auto *root = new OrvRoot(&model, delegate.desktopWidget(), &delegate, &window);
    window.setCentralWidget(root);
    MainWindowSize::apply(&window, root);

    QObject::connect(QuitShortcut::install(&window), &QShortcut::activated, &app, &QCoreApplication::quit);

    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&delegate, &window] {
        if (delegate.applicationShouldHandleReopen())
            showMainWindow(&window);
    });

    // A launched app comes to the front, as a second launch brings it there.
    showMainWindow(&window);
    return app.exec();
}
