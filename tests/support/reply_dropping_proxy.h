#pragma once

// A proxy of the tests' own in front of the local service, for replies lost after the service
// took the request, for kept-alive connections closed as a request goes out, and for gateways
// that lose the service's answer. It forwards each request to the service on a connection of its
// own, counts it, and keeps the client's connection open from one request to the next. For a
// request it was told to, it waits until the service has answered and then closes the client's
// connection without a byte of that answer: the service carried the request out, and the client
// never learns of it. Or it answers in its place with a status of its own, as a gateway does that
// lost the service's answer (502, 504). A client that sent the request again would show as a
// second count, and the copy would reach the service.

#include "localservice/local_service.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <optional>

namespace orvtest {

class ReplyDroppingProxy final : public QObject
{
    Q_OBJECT
public:
    // Forwards to `service`, which must outlive the proxy and listen before the first request.
    explicit ReplyDroppingProxy(const LocalService &service, QObject *parent = nullptr);

    bool listen();
    // "http://127.0.0.1:<port>/public-beta/", the service's base through the proxy.
    QUrl baseUrl() const;

    // The reply to the next request with this method and path (relative to "/public-beta/",
    // percent-decoded) is lost after the service answered it: none of it reaches the client, or
    // only its first `keptBytes`.
    void loseNextReply(const QByteArray &method, const QString &path, qsizetype keptBytes = 0);
    // The next request with this method and path that comes on a connection that has carried a
    // request before is not forwarded: the connection closes as it arrives, as a server closes a
    // kept-alive connection it has let go just as the client sends on it.
    void closeKeptAliveOnNext(const QByteArray &method, const QString &path);
    // The next request with this method and path reaches the service, and once it has answered
    // the client gets `status` from the proxy (with a page of the proxy's own) in its place.
    void answerNextWith(const QByteArray &method, const QString &path, int status);
    // Requests that reached the proxy with this method and path.
    int count(const QByteArray &method, const QString &path) const;
    // Each of those requests as it arrived: head and body.
    QList<QByteArray> requests(const QByteArray &method, const QString &path) const;

private:
    class Connection;

    void accept();

    struct Loss
    {
        QByteArray method;
        QString path;
        qsizetype keptBytes = 0;
        int status = 0; // the proxy's own answer, when not 0
    };

    // Counts a request; what becomes of its reply when it is to be lost.
    std::optional<Loss> arrived(const QByteArray &method, const QString &path, const QByteArray &message);
    // Whether a request that came on a kept-alive connection is to meet it closed.
    bool closesKeptAlive(const QByteArray &method, const QString &path);

    const LocalService &m_service;
    QTcpServer m_server;
    QHash<QPair<QByteArray, QString>, int> m_counts;
    QList<Loss> m_losses;
    QList<QPair<QByteArray, QString>> m_closings;
    QHash<QPair<QByteArray, QString>, QList<QByteArray>> m_requests;
};

// Alice (the test support's fixture account) with one daily task, `taskID`, on the local service
// behind a proxy of the tests' own: both listen, or the test stops there.
struct ProxiedAlice
{
    static inline const QString taskID = QStringLiteral("t-1");

    ProxiedAlice();

    LocalService service;
    ReplyDroppingProxy proxy{service};
};

} // namespace orvtest
