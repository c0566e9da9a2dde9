#pragma once

// The HTTP listener of the local service: Qt's abstract HTTP server, handing every complete
// request together with its socket to one callback, which writes the reply itself.
//
// In front of Qt's request reader stands a gate that sees each request's head first: the service
// may refuse a request there (a body over its limit, a missing token) before a byte of its body is
// read. Connections that stay silent for the idle time-out, or take longer than the head time-out
// from the first byte of a head to its end, are closed; new connections wait while
// the process is short of file handles instead of failing over and over.

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QHostAddress>

#include <chrono>
#include <functional>
#include <optional>

class QHttpServerRequest;
class QTcpSocket;

class LocalHttpServer : public QAbstractHttpServer
{
    Q_OBJECT

public:
    // A request as far as its head: what the gate decides on.
    struct Head
    {
        QByteArray method;
        QByteArray target;                              // the path and query as sent
        QHash<QByteArray, QByteArray> headers;          // names in lower case
        qint64 contentLength = 0;
    };
    using Handler = std::function<void(const QHttpServerRequest &, QTcpSocket *)>;
    // The complete HTTP reply that refuses the request, or nothing to let it through.
    using Gate = std::function<std::optional<QByteArray>(const Head &)>;

    // The longest request head read; a longer one is refused.
    static constexpr qint64 maxHeadBytes = 64 * 1024;
    // How long a refused client may go on sending before its connection is cut.
    static constexpr std::chrono::milliseconds lingerTime{2000};
    // How long accepting pauses after the process ran out of file handles.
    static constexpr std::chrono::milliseconds acceptRetry{500};

    LocalHttpServer(Handler handler, Gate gate, std::chrono::milliseconds idleTimeout,
                    std::chrono::milliseconds headTimeout, QObject *parent = nullptr);

    // Listens on the address; the port, or 0 when listening failed.
    quint16 listenGated(const QHostAddress &address, quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Handler m_handler;
    Gate m_gate;
    std::chrono::milliseconds m_idleTimeout;
    std::chrono::milliseconds m_headTimeout;
};
