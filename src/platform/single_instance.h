#pragma once

// One running instance per user. The first instance listens on a local socket in the user's
// runtime directory (only the user may connect); a later launch finds it, asks it to activate
// and ends. The running instance accepts exactly one fixed message and nothing else: no data of a
// peer is ever used as a path, a command or an argument.

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class SingleInstance final : public QObject
{
    Q_OBJECT
public:
    // The one message a later launch sends.
    static const QByteArray activationMessage;

    // The socket of this user's instance: "orv-planner.socket" in the runtime directory.
    static QString defaultSocketPath();

    // `socketPath` is a full path; tests use one of their own.
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // Sends the activation message to a running instance. True when one took it.
    bool activateRunningInstance(int timeoutMs = 1000) const;

    // Starts listening as the running instance. False when another instance already listens or
    // the socket cannot be made; a socket file left by an instance that ended is replaced.
    bool listen();
    bool isListening() const;

    QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // A later launch asked for the app's window.
    void activationRequested();

private:
    void accept();
    void read(QLocalSocket *socket);

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};
