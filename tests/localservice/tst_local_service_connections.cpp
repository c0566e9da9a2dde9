// The local service against clients that misbehave: bodies over the limit, requests without a
// token, connections that stay silent, and what it writes to the log.

#include "local_service_test_base.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTcpSocket>

#include <memory>

namespace {

constexpr qint64 testByteLimit = 1024;
constexpr std::chrono::milliseconds testIdle{300};
constexpr std::chrono::milliseconds testHead{900};

constexpr int patienceMs = LocalServiceTestBase::patienceMs;

struct Exchange
{
    QByteArray received;
    bool closed = false; // by the service, before the test gave up
};

// Sends the bytes on a fresh connection and returns all that came back once the service closed
// it (or the patience ran out).
Exchange rawExchange(quint16 port, const QByteArray &bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(patienceMs))
        return {"not connected"};
    socket.write(bytes);
    Exchange exchange;
    exchange.closed = QTest::qWaitFor(
        [&] {
            exchange.received += socket.readAll();
            return socket.state() != QAbstractSocket::ConnectedState;
        },
        patienceMs);
    exchange.received += socket.readAll();
    return exchange;
}

QByteArray head(const QByteArray &method, const QByteArray &path, qint64 length, const QByteArray &token)
{
    QByteArray out = method + " /public-beta/" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!token.isEmpty())
        out += "Authorization: Bearer " + token + "\r\n";
    out += "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(length) + "\r\n\r\n";
    return out;
}

} // namespace

class TestLocalServiceConnections : public LocalServiceTestBase
{
    Q_OBJECT

    std::unique_ptr<LocalService> limited;
    QString token;

    // A service with these limits in place of the current one.
    void startLimited(LocalService::Limits limits)
    {
        limited = std::make_unique<LocalService>(limits);
        QVERIFY(limited->listen());
        limited->createAccount(QStringLiteral("alice"), QStringLiteral("secret-123"), QStringLiteral("13800001111"));
        token = limited->issueToken(QStringLiteral("alice"));
        m_service = limited.get();
    }

private Q_SLOTS:
    void init()
    {
        startLimited(LocalService::Limits{testByteLimit, testIdle, testHead});
        m_network = new QNetworkAccessManager(this);
    }

    void cleanup()
    {
        delete m_network;
        m_network = nullptr;
        m_service = nullptr;
        limited.reset();
    }

    // The head alone decides: a body over the limit, or a body for a token route without a known
    // token, is refused before any of it arrives, and nothing reaches an endpoint.
    void refusesFromTheHead_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<qint64>("length");
        QTest::addColumn<bool>("knownToken");
        QTest::addColumn<int>("status");
        QTest::newRow("body over the limit") << QByteArray("v1/tasks") << testByteLimit + 1 << true << 413;
        QTest::newRow("body over the limit, no token route") << QByteArray("v1/challenges") << testByteLimit + 30 << true
                                                           << 413;
        QTest::newRow("unknown token") << QByteArray("v1/tasks") << Q_INT64_C(100) << false << 401;
        QTest::newRow("backup over 10 MiB") << QByteArray("v1/schedule/import") << LocalService::backupByteLimit + 1 << true
                                            << 413;
    }

    void refusesFromTheHead()
    {
        QFETCH(QByteArray, path);
        QFETCH(qint64, length);
        QFETCH(bool, knownToken);
        QFETCH(int, status);
        const Exchange exchange =
            rawExchange(limited->port(), head("POST", path, length, knownToken ? token.toUtf8() : "unknown"));
        QVERIFY2(exchange.received.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '),
                 exchange.received.constData());
        QVERIFY(exchange.closed);
        QVERIFY(limited->requests().isEmpty());
        QCOMPARE(limited->findAccount(QStringLiteral("alice"))->tasks.size(), 0);
    }

    // A head that never ends is cut at its limit instead of filling memory.
    void refusesAnEndlessHead()
    {
        const QByteArray endless = "GET /public-beta/v1/tasks HTTP/1.1\r\nX-Padding: "
                                   + QByteArray(LocalHttpServer::maxHeadBytes + 100, 'a');
        const QByteArray reply = rawExchange(limited->port(), endless).received;
        QVERIFY2(reply.startsWith("HTTP/1.1 431 "), reply.left(100).constData());
        QVERIFY(limited->requests().isEmpty());
    }

    // A client that sends its whole body all the same still gets the refusal, not a reset.
    void refusalReachesAClientThatSends()
    {
        QJsonObject task{{"day", "2026-03-05"}, {"title", QString(2 * testByteLimit, QLatin1Char('x'))}, {"scope", "daily"}};
        Result result = post(QStringLiteral("v1/tasks"), task, token);
        QCOMPARE(result.status, 413);
        QCOMPARE(result.errorText(), QStringLiteral("请求内容过大。"));

        task.insert("title", QStringLiteral("短"));
        result = post(QStringLiteral("v1/tasks"), task, QStringLiteral("unknown"));
        QCOMPARE(result.status, 401);
        result = post(QStringLiteral("v1/tasks"), task, token);
        QCOMPARE(result.status, 200);
        QCOMPARE(limited->requests().size(), 1);
    }

    // Silent and half-sent connections close after the idle time-out; a request the service is
    // still answering does not.
    void closesIdleConnections()
    {
        for (const QByteArray &sent : {QByteArray(), QByteArray("GET /public-beta/v1/ta")}) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, limited->port());
            QVERIFY(socket.waitForConnected(patienceMs));
            socket.write(sent);
            QElapsedTimer clock;
            clock.start();
            QVERIFY(QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, patienceMs));
            QVERIFY2(clock.elapsed() >= testIdle.count() - 50, qPrintable(QString::number(clock.elapsed())));
        }

        LocalService::Reply held{200, "{\"ok\":true}"};
        held.hold = true;
        limited->scriptNext("GET", QStringLiteral("v1/probe"), held);
        QNetworkReply *reply = start("GET", QStringLiteral("v1/probe"));
        QVERIFY(QTest::qWaitFor([&] { return limited->heldCount() == 1; }, patienceMs));
        // A connection opened after it and left idle is closed by the idle time-out: the held
        // one's, had it one running, fell due before.
        QTcpSocket idle;
        idle.connectToHost(QHostAddress::LocalHost, limited->port());
        QVERIFY(idle.waitForConnected(patienceMs));
        QVERIFY(QTest::qWaitFor([&] { return idle.state() == QAbstractSocket::UnconnectedState; }, patienceMs));
        limited->releaseHeld();
        QCOMPARE(collect(reply).status, 200);
    }

    // A head trickled in, each byte well within the idle time-out, still has to be complete within
    // the head time-out of its first byte; one sent in a few pieces within it is answered. The idle
    // time-out is put far beyond the pauses, and the second row's head time-out far beyond its
    // few pauses, so that a loaded machine cannot stretch a pause into either.
    void limitsTheTimeToSendAHead_data()
    {
        QTest::addColumn<int>("pieces");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("headMs");
        QTest::addColumn<bool>("answered");
        QTest::newRow("trickled past the head time-out") << 1000 << 150 << int(testHead.count()) << false;
        QTest::newRow("a few pieces within it") << 3 << 150 << patienceMs << true;
    }

    void limitsTheTimeToSendAHead()
    {
        QFETCH(int, pieces);
        QFETCH(int, pauseMs);
        QFETCH(int, headMs);
        QFETCH(bool, answered);
        startLimited(LocalService::Limits{testByteLimit, std::chrono::milliseconds(patienceMs),
                                          std::chrono::milliseconds(headMs)});
        const QByteArray request = head("GET", "v1/tasks", 0, token.toUtf8());
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, limited->port());
        QVERIFY(socket.waitForConnected(patienceMs));
        const qsizetype pieceSize = std::max<qsizetype>(1, (request.size() + pieces - 1) / pieces);
        QElapsedTimer clock;
        clock.start();
        QByteArray reply;
        for (qsizetype sent = 0; sent < request.size() && socket.state() == QAbstractSocket::ConnectedState;
             sent += pieceSize) {
            socket.write(request.mid(sent, pieceSize));
            socket.flush();
            QTest::qWait(pauseMs);
        }
        // Until the service closes the connection or the head of its answer has arrived.
        QVERIFY(QTest::qWaitFor([&] {
            reply += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState || reply.contains("\r\n\r\n");
        }, patienceMs));
        const qint64 closedAfter = clock.elapsed();
        reply += socket.readAll();
        if (answered) {
            QVERIFY2(reply.startsWith("HTTP/1.1 200 "), reply.left(100).constData());
            QCOMPARE(limited->requests().size(), 1);
        } else {
            QVERIFY2(reply.isEmpty(), reply.left(100).constData());
            QVERIFY(limited->requests().isEmpty());
            // The whole trickle would take half a minute.
            QVERIFY2(closedAfter >= headMs - 50 && closedAfter < headMs + 10000, qPrintable(QString::number(closedAfter)));
        }
    }

    // Qt's HTTP server would write each request with its headers to its debug category, which
    // stays off even when all debug output is asked for.
    void neverLogsTheToken()
    {
        QList<QString> log;
        serviceLog::captured = &log;
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(serviceLog::capture);
        const Result result = send("GET", QStringLiteral("v1/tasks"), {}, token);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        serviceLog::captured = nullptr;
        QCOMPARE(result.status, 200);
        for (const QString &line : std::as_const(log)) {
            QVERIFY2(!line.contains(QLatin1String("authorization"), Qt::CaseInsensitive), qPrintable(line));
            QVERIFY2(!line.contains(token), qPrintable(line));
        }
    }
};

QTEST_GUILESS_MAIN(TestLocalServiceConnections)
#include "tst_local_service_connections.moc"
