/*
 * Puts a gated TCP server in front of Qt's HTTP reader: listenGated creates it with the gate and
 * both time-outs and binds it, after which a complete request goes through handleRequest to the
 * callback.
 */
#include "localservice/local_http_server.h"

#include "localservice/gated_tcp_server.h"

#include <QHttpServerRequest>
#include <QTcpSocket>

LocalHttpServer::LocalHttpServer(Handler handler, Gate gate, std::chrono::milliseconds idleTimeout,
                                 std::chrono::milliseconds headTimeout, QObject *parent)
    : QAbstractHttpServer(parent), m_handler(std::move(handler)), m_gate(std::move(gate)), m_idleTimeout(idleTimeout),
      m_headTimeout(headTimeout)
{
}

quint16 LocalHttpServer::listenGated(const QHostAddress &address, quint16 port)
{
    auto *server = new GatedTcpServer(m_gate, m_idleTimeout, m_headTimeout, this);
    // bind comes only after a successful listen, so a failure can simply delete the server.
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    bind(server);
    return server->serverPort();
}

bool LocalHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // The request is complete: from here on the service answers, however long it takes.
    GatedTcpServer::requestComplete(socket);
    m_handler(request, socket);
    // True tells Qt the request is taken, so missingHandler is not called.
    return true;
}

void LocalHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // Every request is handled above.
}
