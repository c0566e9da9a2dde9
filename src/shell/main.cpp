// The program: one model for the life of the process, the application delegate, and the one main
// window "schedule" showing the root view.

#include "model/allocator_tuning.h"
#include "model/orv_model.h"
#include "model/startup_trace.h"
#include "notifications/local_notification_delivery.h"
#include "platform/single_instance.h"
#include "settings/native_reminder_scheduler.h"
#include "shell/desktop_widget_start.h"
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
#include <QWindow>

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

// Marks the start-up trace's window steps: the main window first exposed, and its first frame
// painted once the plan cards hold the first snapshot.
class StartupPaintWatch final : public QObject
{
public:
    // `window` is shown and has not been exposed yet.
    explicit StartupPaintWatch(QWidget *window) : QObject(window), m_window(window)
    {
        window->installEventFilter(this);
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window->windowHandle() && event->type() == QEvent::Expose && m_window->windowHandle()->isExposed())
            StartupTrace::step("window shown");
        // The paint runs while the event is delivered; a call queued now runs once it is done.
        if (watched == m_window && event->type() == QEvent::UpdateRequest && StartupTrace::reached("cards built")) {
            QMetaObject::invokeMethod(this, [this] {
                StartupTrace::step("first complete paint");
                deleteLater();
            }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget *const m_window;
};

} // namespace

int main(int argc, char **argv)
{
    orv::tuneAllocator();
    preferX11ForTheDesktopWidget(argc, argv);
    QApplication app(argc, argv);
    StartupTrace::step("application created");
    // The names under which the settings are kept; never change them.
    QCoreApplication::setOrganizationName(QStringLiteral("Velnor"));
    QCoreApplication::setApplicationName(QStringLiteral("ORV"));
    QGuiApplication::setDesktopFileName(QStringLiteral("orv-planner"));
    // The product's name in the title bar and the task switcher, also while a screen's own
    // title is empty.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("岚序手账"));

    // A second launch brings the running instance's window back and ends.
    SingleInstance instance;
    if (instance.activateRunningInstance())
        return 0;
    if (!instance.listen())
        qWarning("orv-planner: cannot listen on %s; a later launch will start a second instance",
                 qPrintable(instance.socketPath()));

    // Quitting does not wait for the model: an operation still awaiting the service then (a reload,
    // the desktop widget's sync) is abandoned with its coroutine frames, which the process's exit
    // reclaims; resuming them would run on the views and the model being torn down.
    OrvModel model;
    // The saved session is read, and the first snapshot asked for, while the fonts are loaded and
    // the window is built and mapped rather than after it first painted; the root view's restore,
    // when the window becomes active, joins this one.
    StartupTrace::step("session restore started");
    model.restoreSavedSession();

    useChineseLocale(app);
    preferColourEmoji();

    // Closing the window hides it; the model, the delegate and the desktop widget live on.
    QApplication::setQuitOnLastWindowClosed(false);

    // Anniversary reminders fall due while the app runs in the background, too; they go with the
    // session of the account that scheduled them.
    LocalNotificationDelivery::startInApp(&app);
    NativeReminderScheduler::instance()->followSessions(&model);

    NativeMacTextFocusDelegate delegate;
    delegate.desktopWidget()->setWindowFactory(DesktopWidgetWindow::factory());
    delegate.applicationDidFinishLaunching();

    QMainWindow window;
    window.setObjectName(NativeMacTextFocusDelegate::mainWindowIdentifier);
    auto *root = new OrvRoot(&model, delegate.desktopWidget(), &delegate, &window);
    window.setCentralWidget(root);
    MainWindowSize::apply(&window, root);
    new DesktopWidgetStart(delegate.desktopWidget(), &window,
                           [root] { return root->screen() == OrvRoot::Screen::schedule; });

    QObject::connect(QuitShortcut::install(&window), &QShortcut::activated, &app, &QCoreApplication::quit);

    QObject::connect(&instance, &SingleInstance::activationRequested, &window, [&delegate, &window] {
        if (delegate.applicationShouldHandleReopen())
            showMainWindow(&window);
    });

    // A launched app comes to the front, as a second launch brings it there.
    StartupTrace::step("window built");
    showMainWindow(&window);
    if (StartupTrace::enabled())
        new StartupPaintWatch(&window);
    return app.exec();
}
