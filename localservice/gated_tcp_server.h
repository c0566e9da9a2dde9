#pragma once

// The listening socket of the local HTTP server. It accepts connections and holds each one until
// its request head has arrived and the gate let it through; only then does Qt's request reader
// get it. A connection silent for the idle time-out, or whose head is not complete within the
// head time-out of its first byte, is closed; below the process's file-handle
// limit a margin stays free, and after a failed accept accepting pauses for a moment instead of
// failing over and over.

#include "localservice/local_http_server.h"

#include <QTcpServer>

#include <chrono>

class QTcpSocket;
class QTimer;

class GatedTcpServer final : public QTcpServer
{
public:
    GatedTcpServer(LocalHttpServer::Gate gate, std::chrono::milliseconds idleTimeout,
                   std::chrono::milliseconds headTimeout, QObject *parent = nullptr);

    // The socket's request is complete: the idle time-out no longer applies to it.
    static void requestComplete(QTcpSocket *socket);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void inspect(QTcpSocket *socket, QObject *waiting, QTimer *headClock);
    void resumeWhenRoom();

    LocalHttpServer::Gate m_gate;
    std::chrono::milliseconds m_idleTimeout;
    std::chrono::milliseconds m_headTimeout;
    int m_open = 0;
    int m_maxConnections = 1000;
};
