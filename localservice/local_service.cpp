/*
 * Answers the planner's HTTP requests from a route table, or with replies scripted beforehand. A
 * request's head passes admit first, which may refuse it for its size or token; the complete
 * request then reaches receive, which records it and picks a scripted reply or the endpoint found
 * by answer. A scripted reply may be held until releaseHeld, delayed, passed through to the
 * endpoint, or replaced by a dropped connection. Replies end in write, one to a connection. A
 * script is looked up in both admit and receive but used up only in receive.
 */
#include "localservice/local_service.h"

#include "localservice/local_http_server.h"
#include "localservice/local_service_support.h"

#include <QHttpServerRequest>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// The closing slash belongs to the prefix, so cutting it off "/public-beta/v1/tasks" leaves
// "v1/tasks", the form the routes and scripts use. A path without the prefix loses just its first
// character; answer refuses it by looking at the raw path.
const QByteArray basePath = QByteArrayLiteral("/public-beta/");

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        break;
    }
    // No route has this method, so the request ends as 405 on a known path and as 404 elsewhere.
    return "UNKNOWN";
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: break;
    }
    // A scripted reply may carry a status outside the table; the status line still gets a phrase,
    // and clients go by the number.
    return "Status";
}

// Qt's HTTP server writes every request, its Authorization header included, to the debug output
// of "qt.httpserver": that stays off, even under "*.debug=true", unless the logging rules name
// the category itself.
QLoggingCategory::CategoryFilter previousLogFilter = nullptr;

void quietHttpServerLog(QLoggingCategory *category)
{
    // Installing a filter replaces the earlier one, so it is called from here, and first, to let
    // the line below override it. It is still null while installFilter runs this function over the
    // categories that already exist.
    if (previousLogFilter)
        previousLogFilter(category);
    // Read once, at the first call; changing the variable later has no effect.
    static const bool askedFor = qEnvironmentVariable("QT_LOGGING_RULES").contains(QLatin1String("qt.httpserver"));
    // Comparing the 13 characters of the name as a prefix covers its sub-categories too. Warnings
    // and errors stay as the rules set them.
    if (!askedFor && qstrncmp(category->categoryName(), "qt.httpserver", 13) == 0)
        category->setEnabled(QtDebugMsg, false);
}

// Whatever category the logging rules switch on, no message shows a credential: the value after
// "Authorization" (with or without its scheme) and after "Bearer" is masked before any handler
// writes the message.
QtMessageHandler previousMessageHandler = nullptr;

// Two passes: the first masks what follows the header's name, the second a "Bearer" value standing
// alone. Messages with neither word are returned untouched, without running the expressions.
QString withCredentialsMasked(const QString &message)
{
    if (!message.contains(QLatin1String("authorization"), Qt::CaseInsensitive)
        && !message.contains(QLatin1String("bearer"), Qt::CaseInsensitive))
        return message;
    // Group 1 keeps the name, separator and opening quote; the optional word after it takes in the
    // scheme. "Authorization: Bearer abc" becomes "Authorization: ***", and the value ends at a
    // space, quote or closing bracket.
    static const QRegularExpression afterName(
        QStringLiteral(R"((authorization["']?\s*[:=,]?\s*["']?)(?:[A-Za-z][\w-]*\s+)?[^\s"',;)}\]]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // "Bearer abc" becomes "Bearer ***"; a value that already starts with the mask is passed over.
    static const QRegularExpression afterScheme(QStringLiteral(R"((bearer\s+)(?!\*\*\*)[^\s"',;)}\]]+)"),
                                                QRegularExpression::CaseInsensitiveOption);
    QString masked = message;
    masked.replace(afterName, QStringLiteral("\\1***"));
    masked.replace(afterScheme, QStringLiteral("\\1***"));
    return masked;
}

void maskCredentials(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // qInstallMessageHandler returns Qt's default handler when no other was set, so there is a
    // handler to call even then.
    previousMessageHandler(type, context, withCredentialsMasked(message));
}

} // namespace

// A body that is not JSON, or is JSON but no object, gives an empty object here instead of an
// error.
QJsonObject LocalService::Request::json() const
{
    return QJsonDocument::fromJson(body).object();
}

// Names are stored in lower case, so a name with capitals finds nothing.
bool LocalService::Request::hasHeader(const QByteArray &lowerName) const
{
    return headers.contains(lowerName);
}

LocalService::LocalService(QObject *parent) : LocalService(Limits{}, parent) {}

LocalService::LocalService(Limits limits, QObject *parent)
    : QObject(parent),
      m_limits(limits),
      m_server(new LocalHttpServer(
          [this](const QHttpServerRequest &request, QTcpSocket *socket) {
              Request received;
              received.method = methodName(request.method());
              // The encoded path is kept beside the decoded one, because decoding turns "%2F" into
              // a slash and the borders between segments can no longer be told.
              received.rawPath = request.url().path(QUrl::FullyEncoded).toUtf8();
              const QByteArray relative = received.rawPath.startsWith(basePath)
                                              ? received.rawPath.mid(basePath.size())
                                              : received.rawPath.mid(1);
              received.path = QUrl::fromPercentEncoding(relative);
              for (const auto &[name, value] : request.headers())
                  received.headers.insert(name.toLower(), value);
              received.body = request.body();
              receive(received, socket);
          },
          [this](const LocalHttpServer::Head &head) { return admit(head); }, limits.idle, limits.head, this))
{
    // Runs once per process, however many services are created. A second installation would make
    // each "previous" pointer name our own function, which would then call itself without end.
    static const bool quiet = [] {
        previousLogFilter = QLoggingCategory::installFilter(quietHttpServerLog);
        previousMessageHandler = qInstallMessageHandler(maskCredentials);
        return true;
    }();
    Q_UNUSED(quiet);
}

LocalService::~LocalService() = default;

bool LocalService::listen(const QHostAddress &address, quint16 port)
{
    // A failed listen stores 0, which port() then reports. When asked for port 0 the system picks
    // a free one, so the real number is known only after this call.
    m_port = m_server->listenGated(address, port);
    return m_port != 0;
}

quint16 LocalService::port() const
{
    return m_port;
}

QUrl LocalService::baseUrl() const
{
    // Names the loopback address whatever address listen was given. The closing slash matters:
    // resolving "v1/tasks" against the URL would otherwise replace "public-beta".
    return QUrl(QStringLiteral("http://127.0.0.1:%1/public-beta/").arg(m_port));
}

// Queues a reply for one request. The path is the decoded one without the base path, such as
// "v1/tasks"; an empty method matches any. Several entries for the same request are used in the
// order they were added.
void LocalService::scriptNext(const QByteArray &method, const QString &path, const Reply &reply)
{
    m_scripted.append({method.toUpper(), path, reply});
}

void LocalService::releaseHeld()
{
    // The list is emptied before anything is finished, so a second release cannot answer the same
    // request again. A delay in the reply starts counting now, not when the request came in.
    const QList<Waiting> held = std::exchange(m_held, {});
    for (const Waiting &waiting : held)
        finishAfterDelay(waiting);
}

void LocalService::stopDroppingResends()
{
    // Back to the state before any drop, so a repeat of the dropped request is received like any
    // other.
    m_dropped = {};
}

int LocalService::heldCount() const
{
    return int(m_held.size());
}

QList<LocalService::Request> LocalService::requests() const
{
    return m_requests;
}

void LocalService::clearRequests()
{
    m_requests.clear();
}

void LocalService::setVerifyOldRepliesNull(bool on)
{
    m_verifyOldRepliesNull = on;
}

void LocalService::advanceClock(qint64 seconds)
{
    // Calls add up: advancing by 60 twice puts now() 120 seconds ahead. Reply delays and the
    // window for dropped resends follow the real clock and do not move.
    m_clockOffset += seconds;
}

QDateTime LocalService::now() const
{
    return QDateTime::currentDateTimeUtc().addSecs(m_clockOffset);
}

// The oldest matching entry, or null. The pointer leads into m_scripted and holds only until that
// list changes; receive also derives the entry's index from it.
const LocalService::ScriptedReply *LocalService::scriptedFor(const QByteArray &method, const QString &path) const
{
    const auto found = std::find_if(m_scripted.cbegin(), m_scripted.cend(), [&](const ScriptedReply &entry) {
        return (entry.method.isEmpty() || entry.method == method) && entry.path == path;
    });
    return found == m_scripted.cend() ? nullptr : &*found;
}

// Decides on the head alone, before the body is read: nothing lets the request through, otherwise
// the result is the whole HTTP reply. The path is derived as in the constructor, so that a script
// or route matches here just as it does later.
std::optional<QByteArray> LocalService::admit(const LocalHttpServer::Head &head)
{
    using namespace LocalServiceSupport;
    const qsizetype query = head.target.indexOf('?');
    const QByteArray rawPath = query < 0 ? head.target : head.target.left(query);
    const QByteArray relative = rawPath.startsWith(basePath) ? rawPath.mid(basePath.size()) : rawPath.mid(1);
    const QString path = QUrl::fromPercentEncoding(relative);
    const auto refusal = [](int status, const QString &text) {
        const Reply reply = failure(status, text);
        return replyHead(reply) + reply.body;
    };

    // A scripted reply stands in for the endpoint, whatever the request carries.
    if (scriptedFor(head.method, path))
        return head.contentLength > backupByteLimit ? std::optional(refusal(413, requestTooLargeText)) : std::nullopt;

    // The import has a limit of its own; other requests are held to the configured one. A body of
    // exactly the limit passes.
    const bool import = head.method == "POST" && path == QLatin1String("v1/schedule/import");
    if (import && head.contentLength > backupByteLimit)
        return refusal(413, backupTooLargeText);
    if (!import && head.contentLength > m_limits.requestBytes)
        return refusal(413, requestTooLargeText);

    // A body for a token route is read only for a known token.
    QString pattern = path;
    // Slashes are counted in the encoded path: "v1/tasks/a%2Fb" has two and is a task route, while
    // its decoded form would have three.
    if (relative.startsWith("v1/tasks/") && relative.count('/') == 2)
        pattern = QStringLiteral("v1/tasks/*");
    const bool bearer = std::any_of(routes().cbegin(), routes().cend(), [&](const Route &route) {
        return route.bearer && route.path == pattern && route.method == head.method;
    });
    // Without a body there is nothing to keep from being read, so the token is left to answer,
    // which checks it for requests with a body as well.
    if (bearer && head.contentLength > 0) {
        const QByteArray authorization = head.headers.value("authorization");
        // "Bearer " is 7 characters long and must match in case; a header without it yields an
        // empty token.
        const QString token = authorization.startsWith("Bearer ") ? QString::fromUtf8(authorization.mid(7)) : QString();
        if (!accountByToken(token))
            return refusal(401, signedOutText);
    }
    return std::nullopt;
}

void LocalService::receive(const Request &request, QTcpSocket *socket)
{
    // Checked before recording, so that requests() and the signal show the dropped request once
    // and not its automatic repeats.
    if (isResendOfDropped(request)) {
        drop(socket);
        return;
    }
    m_requests.append(request);
    // Emitted before the script look-up: a directly connected slot can still call scriptNext for
    // this very request.
    Q_EMIT requestReceived(request);

    const ScriptedReply *scripted = scriptedFor(request.method, request.path);
    if (!scripted) {
        write(socket, answer(request));
        return;
    }
    // Built before the entry is removed, since removal invalidates the scripted pointer. Removing
    // it makes the script count for one request.
    const Waiting waiting{socket, request, scripted->reply};
    m_scripted.removeAt(scripted - m_scripted.constData());
    if (waiting.reply.hold)
        m_held.append(waiting);
    else
        finishAfterDelay(waiting);
}

void LocalService::finishAfterDelay(const Waiting &waiting)
{
    // The service is the timer's context object, so a pending reply is cancelled when the service
    // is destroyed. Without a delay the reply is finished within this call.
    if (waiting.reply.delayMs > 0)
        QTimer::singleShot(waiting.reply.delayMs, this, [this, waiting] { finish(waiting); });
    else
        finish(waiting);
}

void LocalService::finish(const Waiting &waiting)
{
    // A passed-through request reaches its endpoint even when the client has gone meanwhile,
    // as a real service would still carry out a request whose reply got lost.
    if (waiting.reply.passThrough) {
        write(waiting.socket, answer(waiting.request));
        return;
    }
    if (waiting.reply.dropConnection) {
        drop(waiting.socket);
        // An HTTP client may by itself repeat a request whose connection closed without a reply.
        // Remembering this one lets receive drop the repeats too; only the latest drop is
        // remembered.
        m_dropped = {waiting.request.method, waiting.request.path, waiting.request.body,
                     QDateTime::currentDateTimeUtc().addMSecs(resendWindowMs), clientResends};
        return;
    }
    write(waiting.socket, waiting.reply);
}

// Not a mere test: each match uses up one resend. With 2 left, two identical requests within the
// window are dropped and the third is received normally. Method, path and body must all be equal.
bool LocalService::isResendOfDropped(const Request &request)
{
    if (m_dropped.resendsLeft <= 0 || QDateTime::currentDateTimeUtc() > m_dropped.until
        || request.method != m_dropped.method || request.path != m_dropped.path
        || request.body != m_dropped.body)
        return false;
    --m_dropped.resendsLeft;
    return true;
}

void LocalService::drop(QTcpSocket *socket)
{
    if (socket && socket->state() == QAbstractSocket::ConnectedState)
        socket->disconnectFromHost();
}

QByteArray LocalService::replyHead(const Reply &reply)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' '
                      + reasonPhrase(reply.status) + "\r\n";
    bool contentType = false;
    for (const auto &[name, value] : reply.headers) {
        // Both headers are written below from the reply itself; a scripted copy could contradict
        // the real length or the closing of the connection.
        if (name.compare("content-length", Qt::CaseInsensitive) == 0
            || name.compare("connection", Qt::CaseInsensitive) == 0)
            continue;
        contentType = contentType || name.compare("content-type", Qt::CaseInsensitive) == 0;
        head += name + ": " + value + "\r\n";
    }
    if (!contentType)
        head += "Content-Type: application/json\r\n";
    // An endless reply has no length to announce; without this header the client reads until the
    // connection closes.
    if (!reply.endless)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

void LocalService::write(QTcpSocket *socket, const Reply &reply)
{
    // The client may have gone during a hold or delay; the reply is then discarded.
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const QByteArray head = replyHead(reply);
    // An endless reply with an empty body has nothing to repeat and takes one of the finite ways
    // below.
    if (reply.endless && !reply.body.isEmpty()) {
        // Refilled whenever the socket has drained, so that memory stays flat on this side.
        socket->write(head);
        const QPointer<QTcpSocket> guarded(socket);
        const QByteArray chunk = reply.body;
        const auto refill = [guarded, chunk] {
            // Tops the buffer up to four chunks: with 1000-byte chunks it writes while fewer than
            // 4000 bytes wait, so at most 4999 are pending. bytesWritten calls it again until the
            // client disconnects.
            while (guarded && guarded->state() == QAbstractSocket::ConnectedState && guarded->bytesToWrite() < 4 * chunk.size())
                guarded->write(chunk);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, refill);
        refill();
        return;
    }
    if (reply.trickleMs > 0) {
        socket->write(head);
        // A child of the socket, so the timer goes away with it.
        auto *timer = new QTimer(socket);
        const QPointer<QTcpSocket> guarded(socket);
        // Shared because the lambda's own captures are constant, while the count must grow from
        // tick to tick.
        auto sent = std::make_shared<qsizetype>(0);
        const QByteArray body = reply.body;
        QObject::connect(timer, &QTimer::timeout, socket, [guarded, timer, sent, body] {
            if (!guarded || guarded->state() != QAbstractSocket::ConnectedState) {
                timer->stop();
                return;
            }
            // One byte per tick: a 3-byte body at 100 ms goes out at about 100, 200 and 300 ms,
            // and the third tick also closes. An empty body closes at the first tick.
            if (*sent < body.size())
                guarded->write(body.mid((*sent)++, 1));
            if (*sent >= body.size()) {
                timer->stop();
                guarded->disconnectFromHost();
            }
        });
        timer->start(reply.trickleMs);
        return;
    }
    socket->write(head + reply.body);
    // Qt closes only after the pending bytes are written, so the reply is not cut short.
    socket->disconnectFromHost();
}

// Each row holds method, path, whether a token is needed, whether the body must be a JSON object,
// and the handler. The "*" is plain text that admit and answer put in for a task id, not a general
// wildcard. The import has its JSON flag off, so its handler gets no parsed body from answer.
const QList<LocalService::Route> &LocalService::routes()
{
    static const QList<Route> table{
        {"GET", QStringLiteral("v1/tasks"), true, false, &LocalService::listTasks},
        {"POST", QStringLiteral("v1/tasks"), true, true, &LocalService::addTask},
        {"PATCH", QStringLiteral("v1/tasks/*"), true, true, &LocalService::patchTask},
        {"DELETE", QStringLiteral("v1/tasks/*"), true, true, &LocalService::deleteTask},
        {"POST", QStringLiteral("v1/schedule/range"), true, true, &LocalService::monthRange},
        {"POST", QStringLiteral("v1/schedule/calendar"), true, true, &LocalService::changeCalendar},
        {"DELETE", QStringLiteral("v1/schedule/calendar"), true, true, &LocalService::deleteCalendar},
        {"POST", QStringLiteral("v1/schedule/preferences"), true, true, &LocalService::changePreferences},
        {"POST", QStringLiteral("v1/schedule/anniversary"), true, true, &LocalService::changeAnniversary},
        {"DELETE", QStringLiteral("v1/schedule/anniversary"), true, true, &LocalService::deleteAnniversary},
        {"POST", QStringLiteral("v1/schedule/summary"), true, true, &LocalService::changeSummary},
        {"POST", QStringLiteral("v1/schedule/anniversary-occurrence"), true, true,
         &LocalService::changeOccurrence},
        {"POST", QStringLiteral("v1/schedule/import"), true, false, &LocalService::importLegacy},
        {"POST", QStringLiteral("v1/schedule/display-name"), true, true, &LocalService::changeDisplayName},
        {"POST", QStringLiteral("v1/schedule/account"), true, true, &LocalService::changeLogin},
        {"POST", QStringLiteral("v1/schedule/phone-change/challenge"), true, true,
         &LocalService::phoneChangeChallenge},
        {"POST", QStringLiteral("v1/schedule/phone-change"), true, true, &LocalService::phoneChange},
        {"POST", QStringLiteral("v1/schedule/account/delete"), true, true, &LocalService::deleteAccount},
        {"POST", QStringLiteral("v1/login/password"), false, true, &LocalService::passwordLogin},
        {"POST", QStringLiteral("v1/login/code"), false, true, &LocalService::codeLogin},
        {"POST", QStringLiteral("v1/register"), false, true, &LocalService::registerAccount},
        {"POST", QStringLiteral("v1/challenges"), false, true, &LocalService::challenge},
        {"POST", QStringLiteral("v1/password/reset"), false, true, &LocalService::resetPassword},
        {"POST", QStringLiteral("v1/logout"), true, false, &LocalService::logout},
    };
    return table;
}

// The checks run in a fixed order: path, method, token, body. A request with both an unknown token
// and broken JSON therefore gets 401, not 400.
LocalService::Reply LocalService::answer(const Request &request)
{
    using namespace LocalServiceSupport;
    if (!request.rawPath.startsWith(basePath))
        return failure(404, QStringLiteral("接口不存在。"));

    // A task id travels percent-encoded as one path segment and may itself hold "/".
    QString pattern = request.path;
    QString taskId;
    // Split before decoding: "v1/tasks/a%2Fb" gives three segments and the id "a/b". A bare
    // "v1/tasks/" has an empty third segment and is refused.
    const QList<QByteArray> segments = request.rawPath.mid(basePath.size()).split('/');
    if (segments.size() == 3 && segments[0] == "v1" && segments[1] == "tasks") {
        taskId = QUrl::fromPercentEncoding(segments[2]);
        if (taskId.isEmpty())
            return failure(404, QStringLiteral("接口不存在。"));
        pattern = QStringLiteral("v1/tasks/*");
    }

    const Route *route = nullptr;
    // Tells a wrong method from a wrong path: PUT on "v1/tasks" gives 405, on an unlisted path
    // 404.
    bool pathKnown = false;
    for (const Route &candidate : routes()) {
        if (candidate.path != pattern)
            continue;
        pathKnown = true;
        if (candidate.method == request.method) {
            route = &candidate;
            break;
        }
    }
    if (!route) {
        return pathKnown ? failure(405, QStringLiteral("不支持的请求方法。"))
                         : failure(404, QStringLiteral("接口不存在。"));
    }

    Call call{request, {}, nullptr, {}, taskId};
    if (route->bearer) {
        const QByteArray authorization = request.headers.value("authorization");
        if (authorization.startsWith("Bearer "))
            call.token = QString::fromUtf8(authorization.mid(7));
        call.account = accountByToken(call.token);
        // Past this point a handler of a token route can rely on a non-null account; for the other
        // routes it stays null.
        if (!call.account)
            return failure(401, signedOutText);
    }
    if (route->jsonBody) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        // An empty body fails to parse and an array is no object, so both give 400.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return failure(400, badRequestText);
        call.body = document.object();
    }
    return (this->*route->handler)(call);
}

LocalService::Reply LocalService::json(const QJsonObject &object, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

// Errors share one shape, an object with the text under "error"; admit uses it for its refusals
// too.
LocalService::Reply LocalService::failure(int status, const QString &text)
{
    return json(QJsonObject{{QStringLiteral("error"), text}}, status);
}

LocalService::Reply LocalService::ok()
{
    return json(QJsonObject{{QStringLiteral("ok"), true}});
}
