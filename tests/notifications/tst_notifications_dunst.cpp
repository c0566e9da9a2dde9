// Delivery to a real notification daemon: dunst on a private session bus and an Xvfb display
// (scripts/with-notifications). The app's delivery and the orv-reminders program run at the
// same time over the same store; dunst's history tells what was shown. And what orv-reminders
// shows on a reminder's day (faked with faketime) after the session of the account that
// scheduled it ended.

#include "notifications/local_notification_center.h"
#include "notifications/local_notification_delivery.h"
#include "notifications/local_notification_sender.h"
#include "notifications/local_notification_timer_units.h"
#include "settings/native_reminder_scheduler.h"
#include "test_support.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kTitle = QStringLiteral("岚序手账 · 纪念日提醒");
const QString kBody = QStringLiteral("提前 3 天 · <b>小明</b> · 26 周年");

QByteArray dunstctl(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("dunstctl"), arguments);
    if (!process.waitForFinished(10000))
        return {};
    return process.readAllStandardOutput();
}

// The text of one field of a dunst history entry ({"type": "s", "data": ...}).
QString field(const QJsonObject &entry, const char *name)
{
    return entry.value(QLatin1String(name)).toObject().value(QLatin1String("data")).toString();
}

// A systemd user manager on its own connection to the private bus: it records the calls it gets
// and answers each at once, or, for the call numbered `holdCall` (from 0), only when released.
class FakeUserManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.systemd1.Manager")
public:
    FakeUserManager()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("orv-fake-systemd")))
    {
        m_bus.registerObject(QStringLiteral("/org/freedesktop/systemd1"), this, QDBusConnection::ExportAllSlots);
        m_bus.registerService(QStringLiteral("org.freedesktop.systemd1"));
    }
    ~FakeUserManager() override
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.systemd1"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/systemd1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("orv-fake-systemd"));
    }

    void release()
    {
        if (m_held)
            m_bus.send(std::exchange(m_held, std::nullopt)->createReply());
    }

    int holdCall = -1;
    QStringList calls;
    bool holding() const { return m_held.has_value(); }

public Q_SLOTS:
    void Reload() { record(QStringLiteral("Reload")); }
    void EnableUnitFiles(const QStringList &files, bool runtime, bool force)
    {
        record(QStringLiteral("EnableUnitFiles %1 %2 %3").arg(files.join(u','), flag(runtime), flag(force)));
    }
    void DisableUnitFiles(const QStringList &files, bool runtime)
    {
        record(QStringLiteral("DisableUnitFiles %1 %2").arg(files.join(u','), flag(runtime)));
    }
    void StartUnit(const QString &unit, const QString &mode) { record(QStringLiteral("StartUnit %1 %2").arg(unit, mode)); }
    void StopUnit(const QString &unit, const QString &mode) { record(QStringLiteral("StopUnit %1 %2").arg(unit, mode)); }

private:
    static QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
    void record(const QString &call)
    {
        if (calls.size() == holdCall) {
            setDelayedReply(true);
            m_held = message();
        }
        calls.append(call);
    }

    QDBusConnection m_bus;
    std::optional<QDBusMessage> m_held;
};

// The bodies in dunst's history and on screen, closing every notification first (dunst keeps
// only closed ones in its history).
QStringList shownBodies()
{
    dunstctl({QStringLiteral("close-all")});
    const QJsonDocument history = QJsonDocument::fromJson(dunstctl({QStringLiteral("history")}));
    QStringList bodies;
    for (const QJsonValue &entry : history.object().value(QLatin1String("data")).toArray().first().toArray())
        bodies.append(field(entry.toObject(), "body"));
    return bodies;
}

// Every notification dunst has taken: waiting, on screen and in its history.
int takenCount()
{
    int total = 0;
    for (const char *which : {"waiting", "displayed", "history"})
        total += dunstctl({QStringLiteral("count"), QLatin1String(which)}).trimmed().toInt();
    return total;
}

QString remindersProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../src/orv-reminders"));
}

LocalNotificationRequest request(const QString &identifier, const QDateTime &moment)
{
    LocalNotificationRequest r;
    r.identifier = identifier;
    r.title = kTitle;
    r.body = kBody;
    r.trigger = LocalNotificationTrigger::at(moment, QTimeZone::systemTimeZone());
    return r;
}

} // namespace

class TestNotificationsDunst : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (qgetenv("ORV_IN_NOTIFICATIONS") != "1")
            QSKIP("needs scripts/with-notifications (a private bus with dunst)");
        QCoreApplication::setOrganizationName(QStringLiteral("Velnor"));
        QCoreApplication::setApplicationName(QStringLiteral("ORV"));
    }

    void dueReminderIsShownOnceByTheAppAndTheProgramTogether()
    {
        const QString program = remindersProgram();
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));

        LocalNotificationSender sender;
        QVERIFY(orvtest::await(sender.serviceAnswers()));
        const int takenBefore = takenCount();
        LocalNotificationCenter *centre = LocalNotificationCenter::shared();
        const QDateTime now = QDateTime::currentDateTime();
        QVERIFY(orvtest::await(centre->add(
            request(QStringLiteral("orv-anniversary-A1-due"), now.addSecs(-1)))));
        QVERIFY(orvtest::await(centre->add(
            request(QStringLiteral("orv-anniversary-A1-tomorrow"), now.addDays(1)))));

        QProcess reminders;
        reminders.setProcessChannelMode(QProcess::ForwardedChannels);
        reminders.start(program, {});
        LocalNotificationDelivery delivery(centre, &sender);
        QSignalSpy armed(&delivery, &LocalNotificationDelivery::armed);
        delivery.start();
        QVERIFY(reminders.waitForFinished(orvtest::patienceMs));
        QCOMPARE(reminders.exitCode(), 0);
        QVERIFY(armed.count() > 0 || armed.wait(orvtest::patienceMs));
        // Both are done: the program ended, and the app's run ended with its timer set. Every
        // notification either showed was answered by dunst, so dunst has taken all there are.
        QCOMPARE(takenCount(), takenBefore + 1);

        // dunst keeps only closed notifications in its history; one may reach it at any time.
        QJsonArray shown;
        QVERIFY(orvtest::waitUntil([&] {
            dunstctl({QStringLiteral("close-all")});
            const QJsonDocument history = QJsonDocument::fromJson(dunstctl({QStringLiteral("history")}));
            shown = history.object().value(QLatin1String("data")).toArray().first().toArray();
            return !shown.isEmpty();
        }));
        dunstctl({QStringLiteral("close-all")});
        const QJsonDocument history = QJsonDocument::fromJson(dunstctl({QStringLiteral("history")}));
        shown = history.object().value(QLatin1String("data")).toArray().first().toArray();

        QCOMPARE(shown.size(), 1);
        const QJsonObject entry = shown.first().toObject();
        QCOMPARE(field(entry, "appname"), QStringLiteral("岚序手账"));
        QCOMPARE(field(entry, "summary"), kTitle);
        // dunst reads bodies as markup: the name's "<b>" arrives escaped and shows literally.
        QCOMPARE(field(entry, "body"), LocalNotificationSender::bodyText(kBody, true));

        const QList<LocalNotificationRequest> pending = orvtest::await(centre->pendingRequests());
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().identifier, QStringLiteral("orv-anniversary-A1-tomorrow"));
    }

    // The units through the user manager: installed while needed, then stopped, disabled and
    // deleted.
    void timerUnitsThroughTheUserManager()
    {
        QTemporaryDir folder;
        FakeUserManager manager;
        LocalNotificationTimerUnits units(folder.path(), remindersProgram(), QDBusConnection::sessionBus());
        const QString timer = QDir(folder.path()).filePath(LocalNotificationTimerUnits::kTimerUnit);
        units.setNeeded(true);
        QVERIFY(orvtest::waitUntil([&] { return units.settled(); }));
        QVERIFY(QFileInfo::exists(timer));
        QCOMPARE(manager.calls, (QStringList{QStringLiteral("Reload"),
                                             QStringLiteral("EnableUnitFiles orv-reminders.timer false true"),
                                             QStringLiteral("StartUnit orv-reminders.timer replace")}));
        manager.calls.clear();
        units.setNeeded(false);
        QVERIFY(orvtest::waitUntil([&] { return units.settled(); }));
        QVERIFY(!QFileInfo::exists(timer));
        QVERIFY(!QFileInfo::exists(QDir(folder.path()).filePath(LocalNotificationTimerUnits::kServiceUnit)));
        QCOMPARE(manager.calls, (QStringList{QStringLiteral("StopUnit orv-reminders.timer replace"),
                                             QStringLiteral("DisableUnitFiles orv-reminders.timer false"),
                                             QStringLiteral("Reload")}));
    }

    // Destroyed while the manager has not answered, at each of its calls: nothing runs on.
    void timerUnitsDestroyedWhileTheManagerWaits_data()
    {
        QTest::addColumn<bool>("needed");
        QTest::addColumn<int>("call");
        for (int call = 0; call < 3; ++call) {
            QTest::addRow("installing, call %d", call) << true << call;
            QTest::addRow("removing, call %d", call) << false << call;
        }
    }

    void timerUnitsDestroyedWhileTheManagerWaits()
    {
        QFETCH(bool, needed);
        QFETCH(int, call);
        QTemporaryDir folder;
        FakeUserManager manager;
        auto units = std::make_unique<LocalNotificationTimerUnits>(folder.path(), remindersProgram(),
                                                                   QDBusConnection::sessionBus());
        if (!needed)
            QVERIFY(units->writeUnits());
        manager.holdCall = call;
        units->setNeeded(needed);
        QVERIFY(orvtest::waitUntil([&] { return manager.holding(); }));
        units.reset();
        manager.release();
        QStringList made = manager.calls;
        // The answer arrives at nothing: no further call goes out. A call of the test's own, answered
        // after the held one, tells when that answer has been handled.
        QDBusPendingCallWatcher ping(QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.systemd1"), QStringLiteral("/org/freedesktop/systemd1"),
            QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("Reload"))));
        QSignalSpy answered(&ping, &QDBusPendingCallWatcher::finished);
        QVERIFY(answered.wait(orvtest::patienceMs));
        QCOMPARE(manager.calls, made << QStringLiteral("Reload"));
    }

    void remindersOfAnEndedSession_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("shown");
        QTest::newRow("account deleted") << "delete" << false;
        QTest::newRow("signed out") << "logout" << false;
        QTest::newRow("signed out, the logout refused") << "logout 401" << false;
        QTest::newRow("session expired") << "expired" << true;
    }

    // Alice presses "通知提醒" for an anniversary on 20 December and her session ends; then
    // orv-reminders runs at 09:00:30 on that day.
    void remindersOfAnEndedSession()
    {
        QFETCH(QString, ending);
        QFETCH(bool, shown);
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("faketime")).isEmpty(),
                 "faketime is missing (scripts/install-deps installs it)");
        const QString name = QStringLiteral("纪念·%1").arg(QString::fromUtf8(QTest::currentDataTag()));
        NativeAnniversary anniversary;
        anniversary.id = QStringLiteral("U2");
        anniversary.name = name;
        anniversary.calendar = QStringLiteral("solar");
        anniversary.month = 12;
        anniversary.day = 20;
        anniversary.advances = {0};

        orvtest::ServiceFixture fixture;
        NativeReminderScheduler::Clock clock;
        clock.now = [] { return QDateTime(QDate(2026, 12, 1), QTime(10, 0)); };
        NativeReminderScheduler scheduler(LocalNotificationCenter::shared(), clock);
        scheduler.followSessions(fixture.model.get());
        fixture.signIn();
        QVERIFY(orvtest::await(scheduler.refresh({anniversary}, true)));
        const auto named = [&] {
            QStringList days;
            for (const LocalNotificationRequest &r : orvtest::await(LocalNotificationCenter::shared()->pendingRequests())) {
                if (r.body == name)
                    days.append(r.trigger.date().toString(Qt::ISODate));
            }
            return days;
        };
        QCOMPARE(named(), (QStringList{QStringLiteral("2026-12-20"), QStringLiteral("2027-12-20")}));

        const LocalService::Reply refused = orvtest::failureReply(401, QStringLiteral("登录已过期"));
        if (ending == "delete") {
            QVERIFY(orvtest::await(fixture.model->deleteAccount(orvtest::ServiceFixture::password,
                                                                 orvtest::ServiceFixture::account)));
        } else if (ending == "expired") {
            fixture.service.scriptNext("GET", QStringLiteral("v1/tasks"), refused);
            orvtest::await(fixture.model->refresh(true));
        } else {
            if (ending == "logout 401")
                fixture.service.scriptNext("POST", QStringLiteral("v1/logout"), refused);
            orvtest::await(fixture.model->logOut());
        }
        QVERIFY(!fixture.model->profile());
        // The file read back.
        QCOMPARE(named().size(), shown ? 2 : 0);

        const int takenBefore = takenCount();
        QProcess reminders;
        reminders.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // libfaketime comes first in the sanitizer build's library list.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        reminders.setProcessEnvironment(environment);
        reminders.start(QStringLiteral("faketime"),
                        {QStringLiteral("-f"), QStringLiteral("@2026-12-20 09:00:30"), remindersProgram()});
        QVERIFY(reminders.waitForFinished(orvtest::patienceMs));
        QCOMPARE(reminders.exitStatus(), QProcess::NormalExit);
        QCOMPARE(reminders.exitCode(), 0);
        if (shown) {
            QVERIFY(orvtest::waitUntil([&] { return shownBodies().contains(name); }));
            QCOMPARE(shownBodies().count(name), 1);
            QCOMPARE(named(), QStringList{QStringLiteral("2027-12-20")});
        } else {
            // The program waited for dunst to take whatever it sent before it ended.
            QCOMPARE(takenCount(), takenBefore);
            QVERIFY(!shownBodies().contains(name));
        }
    }
};

QTEST_GUILESS_MAIN(TestNotificationsDunst)
#include "tst_notifications_dunst.moc"
