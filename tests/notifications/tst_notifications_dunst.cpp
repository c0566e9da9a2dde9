// Delivery to a real notification daemon: dunst on a private session bus and an Xvfb display
// (scripts/with-notifications). The app's delivery and the orv-reminders program run at the
// same time over the same store; dunst's history tells what was shown.

#include "notifications/local_notification_center.h"
#include "notifications/local_notification_delivery.h"
#include "notifications/local_notification_sender.h"
#include "test_support.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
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
        const QString program = QDir(QCoreApplication::applicationDirPath())
                                    .filePath(QStringLiteral("../src/orv-reminders"));
        QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));

        LocalNotificationSender sender;
        QVERIFY(orvtest::await(sender.serviceAnswers()));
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

        // dunst keeps only closed notifications in its history; one may reach it at any time.
        QJsonArray shown;
        QVERIFY(orvtest::waitUntil([&] {
            dunstctl({QStringLiteral("close-all")});
            const QJsonDocument history = QJsonDocument::fromJson(dunstctl({QStringLiteral("history")}));
            shown = history.object().value(QLatin1String("data")).toArray().first().toArray();
            return !shown.isEmpty();
        }));
        QTest::qWait(500); // a second notification would have arrived by now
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
};

QTEST_GUILESS_MAIN(TestNotificationsDunst)
#include "tst_notifications_dunst.moc"
