#pragma once

// An in-memory stand-in for the schedule service: the same JSON endpoints under "/public-beta/",
// with accounts, bearer tokens, record versions (HTTP 409 on a stale one), repeating tasks
// expanded per month, and hooks for tests: a request log, scripted replies (status, body,
// headers, delay, hold, dropped connection) and direct access to the stored accounts.
//
// Replies: 2xx bodies are JSON objects (the old-number verification of a phone change may answer a
// bare null); every other reply carries {"error": "<Chinese text>"}. 401 means only a missing,
// unknown or revoked token; a wrong password is 403, malformed or invalid input (wrong SMS codes
// included) 400, an unknown route or task 404, a stale version 409, a taken account name or phone
// number 409.
//
// Everything runs on the thread that owns the object; nothing is persisted.

#include "localservice/local_http_server.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <list>
#include <optional>

class QTcpSocket;

class LocalService : public QObject
{
    Q_OBJECT

public:
    // A scripted reply that replaces the real one for one request.
    struct Reply
    {
        int status = 200;
        QByteArray body;                                // sent as is
        QList<QPair<QByteArray, QByteArray>> headers;   // Content-Type application/json unless given
        int delayMs = 0;                                // answer after this delay (after the release when held)
        bool hold = false;                              // answer only when releaseHeld() is called
        bool dropConnection = false;                    // close the connection without any reply
        bool passThrough = false;                       // with delay/hold: then let the real endpoint answer
        int trickleMs = 0;                              // send the body one byte every this many ms
        bool endless = false;                           // no length; the body repeated until the client goes
    };
    // A dropped request counts once. Qt's HTTP client resends a request by itself, each time on
    // a new connection, when its connection closes before any reply: once, twice or three
    // times, depending on whether the close reaches it as an error, as an end of input or both.
    // The service drops those resends too and leaves them out of the log, so the client always
    // sees the drop. A test that sends the same request again at once calls
    // stopDroppingResends() first, as the client's own resends and its next request look alike.

    // What the service received.
    struct Request
    {
        QByteArray method;
        QString path;                                   // relative to "/public-beta/", percent-decoded
        QByteArray rawPath;                             // the path exactly as sent
        QHash<QByteArray, QByteArray> headers;          // names in lower case
        QByteArray body;

        QJsonObject json() const;                       // the body as a JSON object (empty otherwise)
        bool hasHeader(const QByteArray &lowerName) const;
    };

    // One user's data. Tests may seed and inspect it directly.
    struct Account
    {
        QString account, password, phone;               // phone: 11 digits
        std::optional<QString> displayName, customDisplayName;
        QList<QJsonObject> tasks;                       // OrvTask JSON objects, in the service's order
        QList<QJsonObject> summaries, calendars, anniversaries, occurrences;
        std::optional<QJsonObject> preferences;

        // Bookkeeping of the repeating tasks: the month keys already expanded per series id, and the
        // series id of every occurrence the service made.
        QHash<QString, QSet<QString>> expandedMonths;
        QHash<QString, QString> seriesOfOccurrence;
        qint64 nextId = 1;

        // The ids of `tasks`, so that a new task finds a free id without reading every task. The
        // service keeps it in step as it adds tasks; a list changed in any other way (its own
        // removals, or tests seeding `tasks` directly) shows as another length or storage, and
        // the ids are read again at the next add.
        struct TaskIdIndex
        {
            QSet<QString> ids;
            const QJsonObject *storage = nullptr;
            qsizetype count = -1;
            qint64 reads = 0;                           // task records read into it so far
        } taskIdIndex;
    };

    // How long an SMS code and a phone-change proof stay valid.
    static constexpr int codeLifetimeSeconds = 300;
    static constexpr int proofLifetimeSeconds = 300;
    // Wrong entries of one SMS code before it becomes void.
    static constexpr int codeAttempts = 5;

    // The largest request body read, backup uploads apart: a longer one is refused from its
    // Content-Length, before it is read.
    static constexpr qint64 requestByteLimit = 1024 * 1024;
    // The largest backup upload read.
    static constexpr qint64 backupByteLimit = 10 * 1024 * 1024;
    // A connection that sends nothing for this long is closed.
    static constexpr std::chrono::milliseconds idleTimeout{30000};
    // A request head not complete this long after its first byte closes the connection: a head
    // trickled in byte by byte would otherwise keep the idle time-out from ever firing.
    static constexpr std::chrono::milliseconds headTimeout{10000};

    // Tests pass smaller limits and a shorter idle time-out.
    struct Limits
    {
        qint64 requestBytes = requestByteLimit;
        std::chrono::milliseconds idle = idleTimeout;
        std::chrono::milliseconds head = headTimeout;
    };

    explicit LocalService(QObject *parent = nullptr);
    explicit LocalService(Limits limits, QObject *parent = nullptr);
    ~LocalService() override;

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    QUrl baseUrl() const;                               // "http://127.0.0.1:<port>/public-beta/"

    // An account of that name that exists already keeps its data and takes the password and phone.
    Account &createAccount(const QString &account, const QString &password, const QString &phone);
    Account *findAccount(const QString &account);
    QString issueToken(const QString &account);         // a fresh valid token; empty for an unknown account
    bool isTokenValid(const QString &token) const;
    // The last SMS code sent to the phone for the purpose ("login", "register", "reset",
    // "phone-old", "phone-new"); empty when none was sent.
    QString lastCode(const QString &phone, const QString &purpose) const;

    // Queued per (method, path); an empty method matches any; path as in Request::path. A scripted
    // reply replaces the endpoint for one request, which is logged all the same.
    void scriptNext(const QByteArray &method, const QString &path, const Reply &reply);
    void releaseHeld();                                 // answers every held request now
    int heldCount() const;                              // requests held and not released yet
    void stopDroppingResends();                         // the next copy of a dropped request is answered
    QList<Request> requests() const;                    // every request received, in order
    void clearRequests();

    // Test switches: the old-number verification of the phone change answers a bare JSON null;
    // the service clock runs ahead by the given seconds (code and proof expiry).
    void setVerifyOldRepliesNull(bool on);
    void advanceClock(qint64 seconds);

Q_SIGNALS:
    void requestReceived(const LocalService::Request &request);
    void codeIssued(const QString &phone, const QString &purpose, const QString &code);

private:
    struct ScriptedReply
    {
        QByteArray method;
        QString path;
        Reply reply;
    };
    struct Waiting
    {
        QPointer<QTcpSocket> socket;
        Request request;
        Reply reply;
    };
    // The last dropped request, whose resends by the client are dropped as well.
    struct Dropped
    {
        QByteArray method;
        QString path;
        QByteArray body;
        QDateTime until;
        int resendsLeft = 0;
    };
    static constexpr int resendWindowMs = 1000;
    static constexpr int clientResends = 3; // the most Qt makes before it reports the failure
    struct IssuedCode
    {
        QString code;
        QDateTime expires;
        int attemptsLeft = codeAttempts;
    };
    struct Proof
    {
        Account *account = nullptr;
        QDateTime expires;
    };
    // One request on its way through an endpoint.
    struct Call
    {
        const Request &request;
        QJsonObject body;
        Account *account = nullptr;                     // the bearer's account on token routes
        QString token;
        QString taskId;                                 // the decoded id of "v1/tasks/<id>"
    };
    using Handler = Reply (LocalService::*)(Call &);
    struct Route
    {
        QByteArray method;
        QString path;                                   // "v1/tasks/*" stands for one id segment
        bool bearer;
        bool jsonBody;
        Handler handler;
    };

    // HTTP side (local_service.cpp)
    // Decides on a request from its head alone: the refusal as HTTP bytes, or nothing.
    std::optional<QByteArray> admit(const LocalHttpServer::Head &head);
    const ScriptedReply *scriptedFor(const QByteArray &method, const QString &path) const;
    void receive(const Request &request, QTcpSocket *socket);
    void finishAfterDelay(const Waiting &waiting);
    void finish(const Waiting &waiting);
    Reply answer(const Request &request);
    static const QList<Route> &routes();
    static void write(QTcpSocket *socket, const Reply &reply);
    static QByteArray replyHead(const Reply &reply);
    static void drop(QTcpSocket *socket);
    bool isResendOfDropped(const Request &request);
    QDateTime now() const;

    // Reply builders shared by the endpoints
    static Reply json(const QJsonObject &object, int status = 200);
    static Reply failure(int status, const QString &text);
    static Reply ok();
    Reply snapshot(const Account &account) const;
    QJsonObject profileJson(const Account &account) const;

    // Sessions (local_service_sessions.cpp)
    Reply passwordLogin(Call &call);
    Reply codeLogin(Call &call);
    Reply registerAccount(Call &call);
    Reply challenge(Call &call);
    Reply resetPassword(Call &call);
    Reply logout(Call &call);
    Account *accountByPhone(const QString &phone);
    Account *accountByToken(const QString &token) const;
    QString sendCode(const QString &phone, const QString &purpose);
    // Empty on success, else the error text; a correct code is used up.
    QString consumeCode(const QString &phone, const QString &purpose, const QString &code);
    QString newSession(Account &account);
    Reply sessionReply(Account &account);
    void revokeTokens(const Account &account);
    static QString normalizedPhone(const QString &typed);

    // Tasks and months (local_service_tasks.cpp)
    Reply listTasks(Call &call);
    Reply monthRange(Call &call);
    Reply addTask(Call &call);
    Reply patchTask(Call &call);
    Reply deleteTask(Call &call);
    void expandMonth(Account &account, const QDate &month);
    // Ends a series after the given period: the series loses its rule, its open occurrences
    // after that period go, and the remaining ones are marked as no longer repeating.
    static void endSeries(Account &account, const QString &seriesId, const QString &lastDay);
    // Drops the open occurrences of a series whose rule changed, so that months expand anew.
    static void restartSeries(Account &account, const QString &seriesId);
    // A fresh record id: the prefix and the account's next number, skipping ids already taken.
    static QString newId(Account &account, const QString &prefix, const QList<QJsonObject> &taken);
    static QString newId(Account &account, const QString &prefix, QSet<QString> &taken);
    // The ids of the account's tasks, read again only when the list changed behind the index;
    // after adding tasks under ids taken from it, keepTaskIds records the list as indexed.
    static QSet<QString> &taskIds(Account &account);
    static void keepTaskIds(Account &account);

    // Records by kind and the legacy import (local_service_records.cpp)
    // Finds the record a change aims at: the refusal when the change cannot go ahead, else the
    // record's position in index, or -1 for a new record (no id, or an id not stored yet where
    // createUnknownIds allows it; a new record carries version 0).
    static std::optional<Reply> findForChange(const QList<QJsonObject> &records, const QString &id,
                                              std::optional<qint64> version, bool createUnknownIds,
                                              qsizetype &index);
    // Removes the record `id` when the body's version is the stored one; else the refusal.
    static std::optional<Reply> removeForDeletion(QList<QJsonObject> &records, const QString &id,
                                                  const QJsonObject &body);
    Reply changeCalendar(Call &call);
    Reply deleteCalendar(Call &call);
    Reply changePreferences(Call &call);
    Reply changeAnniversary(Call &call);
    Reply deleteAnniversary(Call &call);
    Reply changeSummary(Call &call);
    Reply changeOccurrence(Call &call);
    Reply importLegacy(Call &call);

    // Account settings (local_service_account.cpp)
    Reply changeDisplayName(Call &call);
    Reply changeLogin(Call &call);
    Reply phoneChangeChallenge(Call &call);
    Reply phoneChange(Call &call);
    Reply deleteAccount(Call &call);

    Limits m_limits;
    LocalHttpServer *m_server = nullptr;
    quint16 m_port = 0;
    std::list<Account> m_accounts;                      // stable addresses for tokens and callers
    QHash<QString, Account *> m_tokens;
    QHash<QString, IssuedCode> m_codes;                 // key: phone + '\n' + purpose
    QHash<QString, QString> m_lastCodes;
    QHash<QString, Proof> m_proofs;
    QList<ScriptedReply> m_scripted;
    QList<Request> m_requests;
    QList<Waiting> m_held;
    Dropped m_dropped;
    bool m_verifyOldRepliesNull = false;
    qint64 m_clockOffset = 0;
};
