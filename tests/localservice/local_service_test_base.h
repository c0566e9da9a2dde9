/*
 * Starts a LocalService and a network client for each suite and turns each finished reply into a
 * plain value that tests can compare. A request goes through start(), which builds it against the
 * service's base URL, and then through collect(), which waits for it and copies out status, error,
 * body and headers; send() and post() chain the two. The other helpers read or seed the account
 * through the same service pointer. So startService() has to run before them, and stopService()
 * ends their use.
 */
#pragma once

// Shared set-up of the local service suites: one service on 127.0.0.1 with the account "alice",
// and a QNetworkAccessManager that talks to it as any client would.

#include "localservice/local_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

// What the process prints, caught as "<category> <message>" lines while `captured` is set.
namespace serviceLog {
// The pointer is borrowed. Whoever sets it has to put it back to nullptr before the list goes
// away, because capture() appends to it on each message.
inline QStringList *captured = nullptr;

inline void capture(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (captured)
        captured->append(QString::fromLatin1(context.category ? context.category : "") + QLatin1Char(' ') + message);
}
} // namespace serviceLog

struct ServiceResult
{
    int status = 0;                                     // 0 when no HTTP reply arrived
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers;

    // A body that is not a JSON object, such as an HTML page or `null`, yields an empty object
    // here, so errorText() is then empty too.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
    QString errorText() const { return json().value(QStringLiteral("error")).toString(); }
};

class LocalServiceTestBase : public QObject
{
public:
    // How long one exchange may take on a loaded machine before the test gives up on it.
    static constexpr int patienceMs = 20000;

protected:
    using Result = ServiceResult;

    // A failed QVERIFY returns from this method only, which leaves m_network null when listen()
    // fails.
    void startService()
    {
        m_service = new LocalService(this);
        QVERIFY(m_service->listen());
        m_network = new QNetworkAccessManager(this);
        // Redirects are not followed, so a test can see a 302 and its Location header itself.
        m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
        m_service->createAccount(QStringLiteral("alice"), QStringLiteral("secret-123"),
                                 QStringLiteral("13800001111"));
    }

    void stopService()
    {
        delete m_network;
        delete m_service;
        m_network = nullptr;
        m_service = nullptr;
    }

    // The pointer is dereferenced unchecked, so this may only be called while the account exists,
    // not after a test has deleted it.
    LocalService::Account &alice() { return *m_service->findAccount(QStringLiteral("alice")); }
    QString aliceToken() { return m_service->issueToken(QStringLiteral("alice")); }

    QNetworkReply *start(const QByteArray &method, const QString &path, const QByteArray &body = {},
                         const QString &token = {})
    {
        QNetworkRequest request(m_service->baseUrl().resolved(QUrl(path)));
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        request.setTransferTimeout(patienceMs);
        return m_network->sendCustomRequest(request, method, body);
    }

    // Takes over the reply: it is scheduled for deletion here and must not be used afterwards. The
    // isFinished() check matters because a reply that has already finished will not emit the
    // signal again. The wait is a second longer than the transfer timeout, so the request's own
    // timeout strikes first.
    static Result collect(QNetworkReply *reply)
    {
        if (!reply->isFinished()) {
            QSignalSpy finished(reply, &QNetworkReply::finished);
            finished.wait(patienceMs + 1000);
        }
        Result result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.error = reply->error();
        result.body = reply->readAll();
        for (const auto &[name, value] : reply->rawHeaderPairs())
            result.headers.insert(name.toLower(), value);
        reply->deleteLater();
        return result;
    }

    Result send(const QByteArray &method, const QString &path, const QByteArray &body = {},
                const QString &token = {})
    {
        return collect(start(method, path, body, token));
    }

    Result post(const QString &path, const QJsonObject &body, const QString &token = {})
    {
        return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
    }

    // Each call issues another token and sends a real request, which also counts in the service's
    // request log.
    QJsonObject snapshot() { return send("GET", QStringLiteral("v1/tasks"), {}, aliceToken()).json(); }

    QJsonObject taskById(const QString &id)
    {
        for (const QJsonValue &task : snapshot().value(QStringLiteral("tasks")).toArray()) {
            if (task.toObject().value(QStringLiteral("id")).toString() == id)
                return task.toObject();
        }
        return {};
    }

    // Keys in `extra` replace the defaults, so {"version", 5} gives a task at version 5 instead of
    // 1.
    QJsonObject seedTask(const QString &id, const QString &day, const QString &scope,
                         const QJsonObject &extra = {})
    {
        QJsonObject task{{"id", id}, {"day", day}, {"title", "任务 " + id}, {"done", false},
                         {"version", 1}, {"scope", scope}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            task.insert(it.key(), it.value());
        alice().tasks.append(task);
        return task;
    }

    // The slash is encoded as well, so the id stays one path segment: "a b/c" becomes "a%20b%2Fc".
    static QString encoded(const QString &taskId)
    {
        return QStringLiteral("v1/tasks/") + QString::fromLatin1(QUrl::toPercentEncoding(taskId));
    }

    LocalService *m_service = nullptr;
    QNetworkAccessManager *m_network = nullptr;
};
