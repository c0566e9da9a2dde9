/*
 * Stands between a client and the local service and can lose, cut short or replace a reply.
 * Requests on one client connection are handled one at a time: a complete one is cut from the
 * buffer, recorded under its method and path, sent to the service over a fresh socket, and
 * answered once the service's reply is whole. Faults are queued beforehand by method and path, and
 * a matching request uses one up. A lost reply is lost after the service has given it, so the
 * client sees a failure for a request that was carried out to its answer.
 */
#include "reply_dropping_proxy.h"

#include "test_support.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QTcpSocket>

#include <algorithm>
#include <optional>

namespace orvtest {

namespace {

// Must match the path in baseUrl(). It is cut off before matching, so tests name paths relative to
// it.
const QByteArray basePath = "/public-beta/";

// The length of the first complete HTTP message in `bytes` (head and Content-Length body), or
// none while it is incomplete.
std::optional<qsizetype> messageLength(const QByteArray &bytes)
{
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    qint64 bodyLength = 0;
    for (const QByteArray &line : bytes.left(headEnd).split('\n')) {
        const QByteArray field = line.trimmed();
        // sizeof counts the terminating zero, hence the - 1: 15 characters are skipped. Without
        // this field the body counts as empty and the message ends at its blank line.
        if (field.toLower().startsWith("content-length:"))
            bodyLength = field.mid(int(sizeof("content-length:")) - 1).trimmed().toLongLong();
    }
    // The 4 is the blank line's "\r\n\r\n": a head ending at 60 with a body of 5 makes 69 bytes.
    // Bytes past that belong to the next message.
    const qsizetype length = headEnd + 4 + qsizetype(bodyLength);
    return bytes.size() >= length ? std::optional(length) : std::nullopt;
}

// The reply without its "Connection" field: the service closes each connection after its reply,
// the proxy keeps the client's open for the next request, as a front of a real service does.
QByteArray keptAlive(const QByteArray &reply)
{
    const qsizetype headEnd = reply.indexOf("\r\n\r\n");
    QList<QByteArray> lines = reply.left(headEnd).split('\n');
    lines.removeIf([](const QByteArray &line) { return line.trimmed().toLower().startsWith("connection:"); });
    // The body is appended as it came, so a line in it that starts with "connection:" is kept.
    return lines.join('\n') + reply.mid(headEnd);
}

// A gateway's own answer: its status and a page that says nothing of what the service did.
QByteArray gatewayReply(int status)
{
    const QByteArray page = "<html><body><h1>" + QByteArray::number(status) + " Gateway</h1></body></html>";
    // Status 502 gives a page of 46 bytes, and that is the Content-Length sent.
    return "HTTP/1.1 " + QByteArray::number(status) + " Gateway\r\nContent-Type: text/html\r\nContent-Length: "
           + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
}

} // namespace

ReplyDroppingProxy::ReplyDroppingProxy(const LocalService &service, QObject *parent)
    : QObject(parent), m_service(service)
{
    connect(&m_server, &QTcpServer::newConnection, this, &ReplyDroppingProxy::accept);
}

bool ReplyDroppingProxy::listen()
{
    return m_server.listen(QHostAddress::LocalHost);
}

QUrl ReplyDroppingProxy::baseUrl() const
{
    // The port is picked by the system in listen(), so this is of use only after listen()
    // succeeded.
    return QUrl(QStringLiteral("http://127.0.0.1:%1/public-beta/").arg(m_server.serverPort()));
}

// `keptBytes` is how much of the reply's beginning still reaches the client before the connection
// closes; 0 lets nothing through.
void ReplyDroppingProxy::loseNextReply(const QByteArray &method, const QString &path, qsizetype keptBytes)
{
    m_losses.append({method, path, keptBytes});
}

void ReplyDroppingProxy::closeKeptAliveOnNext(const QByteArray &method, const QString &path)
{
    m_closings.append({method, path});
}

void ReplyDroppingProxy::answerNextWith(const QByteArray &method, const QString &path, int status)
{
    // Shares the list with loseNextReply(), so for the same method and path the one queued first
    // is used first.
    m_losses.append({method, path, 0, status});
}

int ReplyDroppingProxy::count(const QByteArray &method, const QString &path) const
{
    return m_counts.value({method, path});
}

QList<QByteArray> ReplyDroppingProxy::requests(const QByteArray &method, const QString &path) const
{
    // Whole messages, head and body, in order of arrival; empty when none came.
    return m_requests.value({method, path});
}

// One client connection, a child of its socket: its requests go to the service one after the other.
class ReplyDroppingProxy::Connection final : public QObject
{
public:
    Connection(ReplyDroppingProxy *proxy, QTcpSocket *client) : QObject(client), m_proxy(proxy), m_client(client)
    {
        connect(client, &QTcpSocket::readyRead, this, [this] {
            m_pending.append(m_client->readAll());
            forwardNext();
        });
        // Deleting the socket also deletes this object and, through it, a service socket still in
        // use.
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }

private:
    // Forwards the next complete request unless one is on its way.
    void forwardNext()
    {
        // Later requests wait in m_pending until the reply handler calls this again.
        if (m_forwarding)
            return;
        const std::optional<qsizetype> length = messageLength(m_pending);
        if (!length)
            return;
        const QByteArray request = m_pending.left(*length);
        m_pending.remove(0, *length);
        const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
        const QByteArray method = line.value(0);
        QByteArray target = line.value(1);
        // The query is cut before decoding, so an encoded "%3F" in the path is not mistaken for
        // its start. "/public-beta/tasks/1?x=2" becomes "tasks/1".
        if (const qsizetype query = target.indexOf('?'); query >= 0)
            target.truncate(query);
        const QString path =
            QUrl::fromPercentEncoding(target.startsWith(basePath) ? target.mid(basePath.size()) : target);
        // Recorded before the closing below is looked at, so a request that is then cut off is
        // counted although the service never gets it.
        const std::optional<Loss> lose = m_proxy->arrived(method, path, request);
        // The first request on a connection does not consult the closings, so it uses none up. A
        // client that repeats the request on a new connection therefore gets through.
        if (m_carried++ > 0 && m_proxy->closesKeptAlive(method, path)) {
            m_client->disconnectFromHost();
            return;
        }

        m_forwarding = true;
        m_reply.clear();
        auto *service = new QTcpSocket(this);
        connect(service, &QTcpSocket::connected, service, [service, request] { service->write(request); });
        // The service closed the connection without a reply: so does the proxy.
        connect(service, &QTcpSocket::disconnected, this, [this, service] {
            service->disconnect();
            service->deleteLater();
            m_client->disconnectFromHost();
        });
        connect(service, &QTcpSocket::readyRead, this, [this, service, lose] {
            m_reply.append(service->readAll());
            // A reply may come in pieces; nothing is passed on, or lost, until it is whole.
            const std::optional<qsizetype> replyLength = messageLength(m_reply);
            if (!replyLength)
                return;
            // Cuts this socket's signals before the service closes it. Otherwise the handler above
            // would also close the client's connection, which is meant to stay open.
            service->disconnect();
            service->deleteLater();
            m_forwarding = false;
            if (lose) {
                // A status other than 0 sends the gateway's page in place of the reply.
                // disconnectFromHost() then closes once the written bytes have gone out.
                m_client->write(lose->status ? gatewayReply(lose->status) : m_reply.left(lose->keptBytes));
                m_client->disconnectFromHost();
                return;
            }
            m_client->write(keptAlive(m_reply.left(*replyLength)));
            forwardNext();
        });
        service->connectToHost(QHostAddress::LocalHost, m_proxy->m_service.port());
    }

    ReplyDroppingProxy *const m_proxy;
    QTcpSocket *const m_client;
    QByteArray m_pending;
    QByteArray m_reply;
    bool m_forwarding = false;
    int m_carried = 0; // requests that came on this connection
};

void ReplyDroppingProxy::accept()
{
    // One signal may stand for several waiting clients. The Connection belongs to its socket, so
    // no pointer is kept here.
    while (QTcpSocket *client = m_server.nextPendingConnection())
        new Connection(this, client);
}

bool ReplyDroppingProxy::closesKeptAlive(const QByteArray &method, const QString &path)
{
    // Takes the entry out as it answers: one queued closing closes one connection.
    return m_closings.removeOne(QPair<QByteArray, QString>(method, path));
}

std::optional<ReplyDroppingProxy::Loss> ReplyDroppingProxy::arrived(const QByteArray &method, const QString &path,
                                                                    const QByteArray &message)
{
    ++m_counts[{method, path}];
    m_requests[{method, path}].append(message);
    // Finds the earliest queued match; entries for other requests stay for later.
    const auto loss = std::find_if(m_losses.cbegin(), m_losses.cend(), [&](const Loss &candidate) {
        return candidate.method == method && candidate.path == path;
    });
    if (loss == m_losses.cend())
        return std::nullopt;
    // Copied first, since erasing invalidates the iterator.
    const Loss lost = *loss;
    m_losses.erase(loss);
    return lost;
}

ProxiedAlice::ProxiedAlice()
{
    // Both must listen before a test uses them, as the proxy's URL and its forwarding need their
    // ports. qFatal() ends the whole test program.
    if (!service.listen() || !proxy.listen())
        qFatal("the local service or the proxy could not listen");
    LocalService::Account &alice = service.createAccount(ServiceFixture::account, ServiceFixture::password,
                                                         ServiceFixture::phone);
    alice.tasks = {QJsonObject{{"id", taskID}, {"day", "2026-03-05"}, {"title", "写周报"},
                               {"done", false}, {"version", 1}, {"scope", "daily"}}};
}

} // namespace orvtest
