#include "localservice/gated_tcp_server.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char idleTimerName[] = "orvIdleTimer";

QByteArray plainReply(int status, const QByteArray &reason)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
           + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// Parses a complete head ("\r\n\r\n" included); nothing when it is malformed.
std::optional<LocalHttpServer::Head> parseHead(const QByteArray &bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine[2].startsWith("HTTP/1."))
        return std::nullopt;
    LocalHttpServer::Head head{requestLine[0], requestLine[1], {}, 0};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return std::nullopt;
        const QByteArray name = line.left(colon).trimmed().toLower();
        if (head.headers.contains(name) && name == "content-length")
            return std::nullopt;
        head.headers.insert(name, line.mid(colon + 1).trimmed());
    }
    if (head.headers.contains("content-length")) {
        bool ok = false;
        head.contentLength = head.headers.value("content-length").toLongLong(&ok);
        if (!ok || head.contentLength < 0)
            return std::nullopt;
    }
    return head;
}

// A socket whose connection is closed while the peer still sends is reset, and the peer may lose
// the reply. The reply goes out, the sending side closes, and what still arrives is thrown away
// for a short while.
void refuse(QTcpSocket *socket, const QByteArray &reply)
{
    socket->write(reply);
    socket->flush();
    ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
    socket->skip(socket->bytesAvailable());
    QTimer::singleShot(LocalHttpServer::lingerTime, socket, [socket] { socket->abort(); });
}

} // namespace

GatedTcpServer::GatedTcpServer(LocalHttpServer::Gate gate, std::chrono::milliseconds idleTimeout,
                               std::chrono::milliseconds headTimeout, QObject *parent)
    : QTcpServer(parent), m_gate(std::move(gate)), m_idleTimeout(idleTimeout), m_headTimeout(headTimeout)
{
    // Keep a margin of handles below the process limit, so that accepting never runs into it.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const rlim_t room = limit.rlim_cur > 128 ? limit.rlim_cur - 64 : limit.rlim_cur / 2;
        m_maxConnections = int(std::clamp<rlim_t>(room, 1, 100000));
    }
    connect(this, &QTcpServer::acceptError, this, [this] {
        pauseAccepting();
        QTimer::singleShot(LocalHttpServer::acceptRetry, this, [this] { resumeWhenRoom(); });
    });
}

void GatedTcpServer::requestComplete(QTcpSocket *socket)
{
    if (auto *idle = socket->findChild<QTimer *>(QString::fromLatin1(idleTimerName)))
        idle->stop();
}

void GatedTcpServer::incomingConnection(qintptr descriptor)
{
    // Qt accepts the whole backlog at once; past the cap a connection is closed at once.
    if (m_open >= m_maxConnections) {
        ::close(int(descriptor));
        pauseAccepting();
        return;
    }
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    ++m_open;
    if (m_open >= m_maxConnections)
        pauseAccepting();
    connect(socket, &QObject::destroyed, this, [this] {
        --m_open;
        resumeWhenRoom();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->setReadBufferSize(LocalHttpServer::maxHeadBytes);

    auto *idle = new QTimer(socket);
    idle->setObjectName(QString::fromLatin1(idleTimerName));
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    connect(socket, &QTcpSocket::readyRead, idle, [idle] {
        if (idle->isActive())
            idle->start();
    });
    idle->start(m_idleTimeout);

    // The head watch and its clock, which runs from the head's first byte; deleting the watch
    // disconnects it and stops the clock.
    auto *waiting = new QObject(socket);
    auto *headClock = new QTimer(waiting);
    headClock->setSingleShot(true);
    connect(headClock, &QTimer::timeout, socket, [socket] { socket->abort(); });
    connect(socket, &QTcpSocket::readyRead, waiting,
            [this, socket, waiting, headClock] { inspect(socket, waiting, headClock); });
    inspect(socket, waiting, headClock);
}

void GatedTcpServer::inspect(QTcpSocket *socket, QObject *waiting, QTimer *headClock)
{
    const QByteArray peeked = socket->peek(LocalHttpServer::maxHeadBytes);
    const qsizetype end = peeked.indexOf("\r\n\r\n");
    if (end < 0) {
        if (peeked.size() >= LocalHttpServer::maxHeadBytes) {
            delete waiting;
            refuse(socket, plainReply(431, "Request Header Fields Too Large"));
        } else if (!peeked.isEmpty() && !headClock->isActive()) {
            headClock->start(m_headTimeout);
        }
        return;
    }
    delete waiting;
    const std::optional<LocalHttpServer::Head> head = parseHead(peeked.left(end + 4));
    if (!head) {
        refuse(socket, plainReply(400, "Bad Request"));
        return;
    }
    if (head->headers.contains("transfer-encoding")) {
        refuse(socket, plainReply(411, "Length Required"));
        return;
    }
    if (const std::optional<QByteArray> refusal = m_gate(*head)) {
        refuse(socket, *refusal);
        return;
    }
    socket->setReadBufferSize(0);
    addPendingConnection(socket);
    // The head (and maybe the body) is buffered already: tell the reader that took the socket.
    QMetaObject::invokeMethod(socket, "readyRead", Qt::QueuedConnection);
}

void GatedTcpServer::resumeWhenRoom()
{
    if (m_open < m_maxConnections)
        resumeAccepting();
}
