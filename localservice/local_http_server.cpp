#include "localservice/local_http_server.h"

#include <QHttpServerRequest>
#include <QTcpSocket>

LocalHttpServer::LocalHttpServer(Handler handler, QObject *parent)
    : QAbstractHttpServer(parent), m_handler(std::move(handler))
{
}

bool LocalHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    m_handler(request, socket);
    return true;
}

void LocalHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
    // Every request is handled above.
}
