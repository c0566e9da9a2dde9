// The local service's output under logging rules that name Qt's HTTP server category and still
// switch all debug output on: whatever Qt or the service prints, a bearer token never shows.
// The rules are read once, when the application starts, hence the suite's own main().

#include "local_service_test_base.h"

#include <QCoreApplication>
#include <QLoggingCategory>

namespace {

const char loggingRules[] = "qt.httpserver.debug=false;*.debug=true";

} // namespace

class TestLocalServiceLog : public LocalServiceTestBase
{
    Q_OBJECT

    QStringList log;

private Q_SLOTS:
    void initTestCase()
    {
        // Installed before the service exists, as the terminal's writer is: the service's masking
        // stands in front of it.
        serviceLog::captured = &log;
        qInstallMessageHandler(serviceLog::capture);
        startService();
    }

    void cleanupTestCase()
    {
        stopService();
        serviceLog::captured = nullptr;
    }

    void init() { log.clear(); }

    void neverPrintsATokenOfARequest()
    {
        const QString token = aliceToken();
        QCOMPARE(send("GET", QStringLiteral("v1/tasks"), {}, token).status, 200);
        const Result signedIn = post(QStringLiteral("v1/login/password"),
                                     {{"account", "alice"}, {"password", "secret-123"}});
        QCOMPARE(signedIn.status, 200);
        const QString issued = signedIn.json().value(QStringLiteral("token")).toString();
        QVERIFY(!issued.isEmpty());
        QCOMPARE(send("POST", QStringLiteral("v1/logout"), {}, issued).status, 200);

        // The rules did switch Qt's server output on: the requests are in the log, their
        // credentials are not.
        const bool serverSpoke = std::any_of(log.cbegin(), log.cend(), [](const QString &line) {
            return line.startsWith(QLatin1String("qt.httpserver"));
        });
        QVERIFY2(serverSpoke, qPrintable(log.join(QLatin1Char('\n'))));
        for (const QString &line : std::as_const(log)) {
            QVERIFY2(!line.contains(token), qPrintable(line));
            QVERIFY2(!line.contains(issued), qPrintable(line));
        }
    }

    // The shapes in which a header reaches a message: as HTTP text, as a debug-printed pair, as a
    // key and value, with or without a scheme.
    void masksEveryShapeOfTheHeader_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");

        QTest::newRow("HTTP text") << QStringLiteral("GET / HTTP/1.1\r\nAuthorization: Bearer s3cr3t\r\nHost: x")
                                   << QStringLiteral("GET / HTTP/1.1\r\nAuthorization: ***\r\nHost: x");
        QTest::newRow("debug-printed pair") << QStringLiteral("QList(std::pair(\"authorization\",\"Bearer s3cr3t\"))")
                                            << QStringLiteral("QList(std::pair(\"authorization\",\"***\"))");
        QTest::newRow("key and value") << QStringLiteral("authorization=Basic s3cr3t; next")
                                       << QStringLiteral("authorization=***; next");
        QTest::newRow("no scheme") << QStringLiteral("AUTHORIZATION: s3cr3t") << QStringLiteral("AUTHORIZATION: ***");
        QTest::newRow("scheme alone") << QStringLiteral("token Bearer s3cr3t sent")
                                      << QStringLiteral("token Bearer *** sent");
        QTest::newRow("nothing to mask") << QStringLiteral("GET /public-beta/v1/tasks")
                                         << QStringLiteral("GET /public-beta/v1/tasks");
    }

    void masksEveryShapeOfTheHeader()
    {
        QFETCH(QString, message);
        QFETCH(QString, expected);
        qDebug().noquote() << message;
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.constFirst(), QStringLiteral("default ") + expected);
    }
};

int main(int argc, char **argv)
{
    qputenv("QT_LOGGING_RULES", loggingRules);
    QCoreApplication app(argc, argv);
    TestLocalServiceLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_local_service_log.moc"
