// The desktop widget controller: its setting in the user's settings, the visibility of the widget
// window as the setting and the signed-in profile change, the hold at the app's start, and its
// place on the screen.

#include "shell/desktop_widget_start.h"
#include "support/test_support.h"
#include "widget/native_desktop_widget_controller.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

#include <memory>

namespace {

// A saved session of the service's account, and a controller that makes plain tool windows and
// counts them.
struct CountedWindows
{
    // The token is saved but nothing is restored yet, so the model has no profile until a test
    // awaits restoreSavedSession(). The factory captures this, so the struct has to stay where it
    // was built for as long as the controller may call it.
    CountedWindows()
    {
        service.store->token = service.service.issueToken(orvtest::ServiceFixture::account);
        controller.setWindowFactory([this](NativeDesktopWidgetController &, OrvModel &) {
            ++made;
            return new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        });
    }

    // Declared before the controller, because members are destroyed in reverse order and the model
    // the controller is connected to has to outlive it.
    orvtest::ServiceFixture service;
    NativeDesktopWidgetController controller;
    // Counts factory calls, not living windows: a window released and built again leaves 2 here.
    int made = 0;
};

} // namespace

// Tests that build a controller first set an application name of their own, so each reads and
// writes a separate settings file and a stored "off" can't leak into the next test.
class TestDesktopWidgetController : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_settings;

    // Writes the settings file of a fresh application name as the INI text a later launch reads.
    void writeSettingsFile(const QString &application, const QByteArray &contents)
    {
        QCoreApplication::setApplicationName(application);
        QDir(m_settings.path()).mkpath(QStringLiteral("Velnor"));
        // The place where a default QSettings looks in its native format on Unix: organization as
        // directory, application as file name, so the row "true" reads Velnor/ORV-read-true.conf.
        // The organization must match the one set in initTestCase().
        QFile file(m_settings.filePath(QStringLiteral("Velnor/") + application + QStringLiteral(".conf")));
        // A failure here returns from this helper only; the calling test is marked failed but
        // still runs on to its own comparison.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        // Has to come before the first QSettings object, since a changed path doesn't reach
        // objects that already exist. It keeps the tests out of the user's real settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        QCoreApplication::setOrganizationName(QStringLiteral("Velnor"));
    }

    // Only the boolean false and the exact text "false" turn the widget off; whatever else is
    // stored, or nothing at all, leaves it on. The text rows matter because an INI file gives its
    // values back as strings.
    void enabledFromSetting_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("missing") << QVariant() << true;
        QTest::newRow("bool true") << QVariant(true) << true;
        QTest::newRow("bool false") << QVariant(false) << false;
        QTest::newRow("text true") << QVariant(QStringLiteral("true")) << true;
        QTest::newRow("text false") << QVariant(QStringLiteral("false")) << false;
        QTest::newRow("other text") << QVariant(QStringLiteral("no")) << true;
        // For this row and the two after it, QVariant::toBool() would give false, so the setting
        // can't be read with a plain conversion.
        QTest::newRow("capitalised") << QVariant(QStringLiteral("False")) << true;
        QTest::newRow("number 0") << QVariant(0) << true;
        QTest::newRow("empty text") << QVariant(QString()) << true;
    }

    void enabledFromSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, enabled);
        QCOMPARE(NativeDesktopWidgetController::enabledFromSetting(stored), enabled);
    }

    void readsTheSettingsFile_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("false") << QByteArray("[General]\nnative-desktop-widget-enabled=false\n") << false;
        QTest::newRow("true") << QByteArray("[General]\nnative-desktop-widget-enabled=true\n") << true;
        QTest::newRow("other") << QByteArray("[General]\nnative-desktop-widget-enabled=0\n") << true;
        QTest::newRow("missing") << QByteArray("[General]\nsomething-else=false\n") << true;
        QTest::newRow("no file") << QByteArray() << true;
    }

    void readsTheSettingsFile()
    {
        QFETCH(QByteArray, contents);
        QFETCH(bool, enabled);
        // The row's tag becomes part of a file name, so tags have to be unique and valid in one.
        const QString application = QStringLiteral("ORV-read-") + QString::fromLatin1(QTest::currentDataTag());
        if (contents.isEmpty())
            QCoreApplication::setApplicationName(application);
        else
            writeSettingsFile(application, contents);
        // The controller is built only now, after the application name and the file are in place.
        QCOMPARE(NativeDesktopWidgetController().isEnabled(), enabled);
    }

    void setEnabledIsStored()
    {
        QCoreApplication::setApplicationName(QStringLiteral("ORV-store"));
        NativeDesktopWidgetController controller;
        QVERIFY(controller.isEnabled());
        controller.setEnabled(false);
        QVERIFY(!controller.isEnabled());
        QCOMPARE(QSettings().value(NativeDesktopWidgetController::enabledKey).toBool(), false);
        // A missing key would also pass the toBool() check above. A new controller reads a missing
        // key as on, so its being off proves that false was stored.
        QVERIFY(!NativeDesktopWidgetController().isEnabled());
        controller.setEnabled(true);
        QVERIFY(NativeDesktopWidgetController().isEnabled());

        // The current value writes nothing.
        QSettings().remove(NativeDesktopWidgetController::enabledKey);
        QSignalSpy changed(&controller, &NativeDesktopWidgetController::isEnabledChanged);
        controller.setEnabled(true);
        QVERIFY(!QSettings().contains(NativeDesktopWidgetController::enabledKey));
        QCOMPARE(changed.count(), 0);
    }

    void windowFollowsTheSettingAndTheProfile()
    {
        QCoreApplication::setApplicationName(QStringLiteral("ORV-visibility"));
        CountedWindows f;
        OrvModel &model = *f.service.model;
        NativeDesktopWidgetController &controller = f.controller;
        const int &made = f.made;

        // Signed out: nothing, also after connecting.
        controller.connect(&model);
        QVERIFY(!controller.window());
        QCOMPARE(made, 0);

        // A profile arrives: one window, shown, also when connected twice.
        controller.connect(&model);
        QCoro::waitFor(model.restoreSavedSession());
        QVERIFY(model.profile().has_value());
        QTRY_VERIFY_WITH_TIMEOUT(controller.window(), orvtest::patienceMs);
        QVERIFY(controller.window()->isVisible());
        controller.connect(&model);
        // Gives work queued by the second connection its chance to run, so that a second window
        // would be counted.
        QCoreApplication::processEvents();
        QCOMPARE(made, 1);

        // The switch turns it off and on; off releases the window.
        QPointer<QWidget> first = controller.window();
        controller.setEnabled(false);
        QVERIFY(!controller.window());
        QTRY_VERIFY_WITH_TIMEOUT(!first, orvtest::patienceMs);
        controller.setEnabled(true);
        QVERIFY(controller.window());
        QCOMPARE(made, 2);

        // Signing out releases it.
        QPointer<QWidget> second = controller.window();
        QCoro::waitFor(model.logOut());
        QVERIFY(!model.profile().has_value());
        QTRY_VERIFY_WITH_TIMEOUT(!controller.window(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!second, orvtest::patienceMs);
    }

    void heldWindowWaitsForTheRelease()
    {
        QCoreApplication::setApplicationName(QStringLiteral("ORV-held"));
        CountedWindows f;
        OrvModel &model = *f.service.model;
        NativeDesktopWidgetController &controller = f.controller;
        const int &made = f.made;
        controller.connect(&model);
        controller.setWindowHeld(true);

        // The profile arrives while held: no window; the release builds and shows it.
        QCoro::waitFor(model.restoreSavedSession());
        QVERIFY(model.profile().has_value());
        // Lets pending events run first, so the missing window is due to the hold and not to
        // checking too early.
        QCoreApplication::processEvents();
        QVERIFY(!controller.window());
        QCOMPARE(made, 0);
        controller.setWindowHeld(false);
        QVERIFY(controller.window());
        QVERIFY(controller.window()->isVisible());

        // A hold keeps a window that exists; the setting still removes it.
        controller.setWindowHeld(true);
        QVERIFY(controller.window());
        controller.setEnabled(false);
        QVERIFY(!controller.window());
        // A hold stops a new window from being built but leaves an existing one alone. Enabled
        // again while held, the widget waits for the release, which makes the second window.
        controller.setEnabled(true);
        QVERIFY(!controller.window());
        controller.setWindowHeld(false);
        QVERIFY(controller.window());
        QCOMPARE(made, 2);
    }

    void startHoldEndsWithTheMainWindowsPaintOrItsHiding_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::newRow("painted") << false;
        QTest::newRow("hidden") << true;
    }

    void startHoldEndsWithTheMainWindowsPaintOrItsHiding()
    {
        QFETCH(bool, hide);
        QCoreApplication::setApplicationName(QStringLiteral("ORV-start-hold"));
        NativeDesktopWidgetController controller;
        QWidget mainWindow;
        mainWindow.resize(400, 300);
        bool signedIn = false;
        // Nothing here deletes this object: the test expects it to go by itself once the hold has
        // ended, and the QPointer shows that.
        QPointer<DesktopWidgetStart> start =
            new DesktopWidgetStart(&controller, &mainWindow, [&signedIn] { return signedIn; });
        QVERIFY(controller.isWindowHeld());

        // Paints of another screen keep the hold.
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow, orvtest::patienceMs));
        mainWindow.update();
        QCoreApplication::processEvents();
        QVERIFY(controller.isWindowHeld());

        if (hide) {
            mainWindow.hide();
        } else {
            // Set before the update, because changing the flag triggers nothing by itself; the
            // paint that follows has to find it true. In the "hidden" row it stays false, so
            // hiding alone ends the hold.
            signedIn = true;
            mainWindow.update();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!controller.isWindowHeld(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!start, orvtest::patienceMs);
    }

    void fitsTheLeftEdgeOfTheScreen()
    {
        QCoreApplication::setApplicationName(QStringLiteral("ORV-fit"));
        NativeDesktopWidgetController controller;
        controller.fitToScreen(); // no window: nothing to do
        QCOMPARE(controller.insets(), DesktopWidgetInsets{});

        orvtest::ServiceFixture fixture;
        fixture.store->token = fixture.service.issueToken(orvtest::ServiceFixture::account);
        OrvModel &model = *fixture.model;
        QCoro::waitFor(model.restoreSavedSession());
        controller.setWindowFactory([](NativeDesktopWidgetController &, OrvModel &) {
            return new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        });
        // The profile is already there, so connecting builds the window at once and no waiting is
        // needed.
        controller.connect(&model);
        QVERIFY(controller.window());

        QScreen *screen = QGuiApplication::primaryScreen();
        const QRect frame = screen->geometry();
        // Moved off the corner first, so the checks on left and top can't pass just because the
        // window happened to start there.
        controller.window()->move(frame.left() + 200, frame.top() + 100);
        controller.fitToScreen();
        const QRect placed = controller.window()->geometry();
        QCOMPARE(placed.left(), frame.left());
        QCOMPARE(placed.top(), frame.top());
        QCOMPARE(placed.height(), frame.height());
        QCOMPARE(placed.width(), std::min(frame.width(), NativeDesktopWidgetController::maximumWidth));
        const QRect visible = screen->availableGeometry();
        // The window covers the whole screen, and the insets tell how much of it panels take. With
        // a screen 1080 high from 0 and a bottom panel of 40, the bottoms are 1079 and 1039, so
        // the inset is 40; the one that QRect::bottom() falls short by cancels out.
        QCOMPARE(controller.insets().top, visible.top() - frame.top());
        QCOMPARE(controller.insets().bottom, frame.bottom() - visible.bottom());
    }
};

// Creates the QApplication that the widgets need and runs the slots in the order they are
// declared.
QTEST_MAIN(TestDesktopWidgetController)
#include "tst_desktop_widget_controller.moc"
