#include "model/orv_api.h"

#include <QHostAddress>
#include <QIODevice>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstring>

#ifndef ORV_SERVICE_BASE_URL
#define ORV_SERVICE_BASE_URL "http://127.0.0.1:8787/public-beta/"
#endif

namespace {

const QString noResponseText = QStringLiteral("服务暂时无响应，请稍后重试。");
const QString requestFailedText = QStringLiteral("请求失败");
const QString legacyBackupServiceText = QStringLiteral("不是可识别的旧版 ORV 备份");
const QString legacyBackupShownText = QStringLiteral("无法识别这份日程备份。");

// Authentication is by bearer token only: no cookie is ever kept or sent.
class NoCookieJar final : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// The body of a request with effects, which can be read once. Qt's HTTP/1 layer
// (QHttpNetworkConnectionChannel, Qt 6.4) sends a request again by itself, up to three times and
// whatever its method, when its connection closes after the request went out and before a whole
// status line came back: it takes that for a kept-alive connection the server had let go. The
// one thing of a request it asks first is that its body rewinds (resetUploadData); this one
// refuses, and the exchange ends with ContentReSendError instead. The service may have carried out
// the first copy, so a lost reply must reach the caller as a failure, never as a second send.
// A request without a body Qt always sends again: only a GET goes out so.
class SingleUseBody final : public QIODevice
{
public:
    explicit SingleUseBody(QByteArray bytes) : m_bytes(std::move(bytes)) { open(QIODevice::ReadOnly); }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_read >= m_bytes.size())
            return -1;
        const qint64 count = std::min(maxSize, qint64(m_bytes.size()) - m_read);
        std::memcpy(data, m_bytes.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
    qint64 m_read = 0;
};

// What came of one exchange on the network thread, for the main thread to map.
struct Outcome
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    QVariant status; // the HTTP status, invalid when no status line arrived
    QByteArray body;
    bool deadlinePassed = false; // cut short by the client itself
    bool tooLarge = false;
};

// One request as the network thread sends it.
struct Outgoing
{
    QNetworkRequest request;
    QByteArray verb;
    std::optional<QByteArray> body; // none: no body at all
    std::chrono::milliseconds deadline{};
    qint64 replyByteLimit = 0;
};

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Network-layer and proxy errors: no usable HTTP reply, even when a status line arrived.
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    return error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

QString failureDetail(const QByteArray &body)
{
    QString detail = requestFailedText;
    try {
        detail = orv::decodeReply<OrvFailure>(body).error;
    } catch (const DecodeError &) {
    }
    return detail == legacyBackupServiceText ? legacyBackupShownText : detail;
}

// Sends one request through `manager`, on its thread, and fills `outcome` before `done` finishes.
void sendOnNetworkThread(QNetworkAccessManager *manager, const Outgoing &outgoing,
                         const std::shared_ptr<Outcome> &outcome, const std::shared_ptr<QPromise<void>> &done)
{
    QIODevice *upload = outgoing.body ? new SingleUseBody(*outgoing.body) : nullptr;
    QNetworkReply *sent = manager->sendCustomRequest(outgoing.request, outgoing.verb, upload);
    if (upload)
        upload->setParent(sent);

    const qint64 limit = outgoing.replyByteLimit;
    auto *deadline = new QTimer(sent);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, sent, [outcome, sent] {
        outcome->deadlinePassed = true;
        sent->abort();
    });
    deadline->start(outgoing.deadline);
    // The announced size is checked before any of the body is read. The body itself is taken out
    // of the reply as it arrives and counted here: Qt holds at most readChunkBytes of it, and an
    // endless body is cut at the limit.
    sent->setReadBufferSize(OrvAPI::readChunkBytes);
    const auto takeBody = [outcome, sent, limit] {
        if (outcome->tooLarge)
            return;
        const qint64 available = sent->bytesAvailable();
        if (available <= 0)
            return;
        if (outcome->body.size() + available > limit) {
            outcome->tooLarge = true;
            outcome->body = QByteArray();
            sent->abort();
            return;
        }
        outcome->body.append(sent->read(available));
    };
    // Qt 6.4 drops the bound of a request with a body, set before the request has started, unless
    // it is set again once the request runs: right after Qt has started it (a queued call, behind
    // Qt's own), before any reply can arrive; and again at each later step.
    const auto bound = [sent] { sent->setReadBufferSize(OrvAPI::readChunkBytes); };
    QMetaObject::invokeMethod(sent, bound, Qt::QueuedConnection);
    QObject::connect(sent, &QNetworkReply::socketStartedConnecting, sent, bound);
    QObject::connect(sent, &QNetworkReply::requestSent, sent, bound);
    QObject::connect(sent, &QNetworkReply::metaDataChanged, sent, [outcome, sent, limit, bound] {
        bound();
        const QVariant announced = sent->header(QNetworkRequest::ContentLengthHeader);
        if (outcome->tooLarge || !announced.isValid())
            return;
        if (announced.toLongLong() <= limit) {
            // The body then fills one buffer instead of growing through copies.
            if (outcome->body.isEmpty())
                outcome->body.reserve(qsizetype(announced.toLongLong()));
            return;
        }
        outcome->tooLarge = true;
        sent->abort();
    });
    QObject::connect(sent, &QNetworkReply::readyRead, sent, takeBody);
    QObject::connect(sent, &QNetworkReply::finished, sent, [outcome, done, sent, takeBody] {
        takeBody(); // what arrived together with the end
        outcome->error = sent->error();
        outcome->errorString = sent->errorString();
        outcome->status = sent->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        done->finish();
        sent->disconnect();
        sent->deleteLater();
    });
}

} // namespace

// A thread of the client's own, with the QNetworkAccessManager that sends its requests. Qt 6.4
// starts a request that has a body (QNetworkReplyHttpImpl::_q_startOperation, a queued call) and
// reads that body (wantUploadDataSlot, which Qt's HTTP thread asks for each part of it through a
// queued signal) on the thread of the manager that sent it, whether the body is a device or a
// QByteArray; a request sent from the main thread would wait there for as long as the main thread
// is busy. This thread does nothing else.
class OrvAPI::Network
{
public:
    Network()
    {
        m_thread.setObjectName(QStringLiteral("orv network"));
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_anchor,
            [this] {
                m_manager = new QNetworkAccessManager;
                m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
                m_manager->setCookieJar(new NoCookieJar(m_manager));
            },
            Qt::BlockingQueuedConnection);
    }
    // Requests still under way go with the manager: their callers never resume.
    ~Network()
    {
        QMetaObject::invokeMethod(&m_anchor, [this] { delete m_manager; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    Network(const Network &) = delete;
    Network &operator=(const Network &) = delete;

    // `done` finishes once `outcome` holds what came of the request.
    void send(Outgoing outgoing, std::shared_ptr<Outcome> outcome, std::shared_ptr<QPromise<void>> done)
    {
        QMetaObject::invokeMethod(
            &m_anchor,
            [manager = m_manager, outgoing = std::move(outgoing), outcome = std::move(outcome),
             done = std::move(done)] { sendOnNetworkThread(manager, outgoing, outcome, done); },
            Qt::QueuedConnection);
    }

private:
    // Lives on the thread: the context of the calls made there.
    struct Anchor : QObject
    {
        explicit Anchor(QThread &thread) { moveToThread(&thread); }
    };

    QThread m_thread;
    Anchor m_anchor{m_thread};
    QNetworkAccessManager *m_manager = nullptr;
};

QUrl OrvAPI::defaultBaseUrl()
{
    return QUrl(QStringLiteral(ORV_SERVICE_BASE_URL));
}

bool OrvAPI::isAllowedBase(const QUrl &base)
{
    if (!base.isValid() || base.host().isEmpty())
        return false;
    if (base.scheme() == QLatin1String("https"))
        return true;
    return base.scheme() == QLatin1String("http") && isLoopbackHost(base.host());
}

QString OrvAPI::pathWithID(const QString &prefix, const QString &id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw TransportError(QNetworkReply::ProtocolInvalidOperationError,
                             QStringLiteral("refusing an id that cannot be one path segment"));
    return prefix + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

OrvAPI::OrvAPI() : OrvAPI(defaultBaseUrl(), Timeouts{}) {}

OrvAPI::OrvAPI(const QUrl &base) : OrvAPI(base, Timeouts{}) {}

OrvAPI::OrvAPI(const QUrl &base, Timeouts timeouts, qint64 replyByteLimit)
    : m_base(base), m_timeouts(timeouts), m_replyByteLimit(replyByteLimit),
      m_network(std::make_shared<Network>())
{
    if (!m_base.path().endsWith(QLatin1Char('/')))
        m_base.setPath(m_base.path() + QLatin1Char('/'));
}

QCoro::Task<OrvAPI::Snapshot> OrvAPI::sendSnapshot(QString path, QString method, std::optional<QString> token,
                                                   std::optional<QJsonObject> data, QByteArray unchanged) const
{
    Snapshot snapshot;
    snapshot.bytes = co_await exchange(std::move(path), std::move(method), std::move(token), std::move(data),
                                       std::nullopt);
    // The same bytes read into the same records: the decode is skipped, not its caller's work.
    if (!unchanged.isEmpty() && snapshot.bytes == unchanged) {
        StartupTrace::event("snapshot unchanged");
        co_return snapshot;
    }
    snapshot.records = co_await decodeOffThread<OrvTaskList>(snapshot.bytes);
    co_return snapshot;
}

QCoro::Task<QByteArray> OrvAPI::exchange(QString path, QString method, std::optional<QString> token,
                                         std::optional<QJsonObject> data,
                                         std::optional<QByteArray> rawJSON) const
{
    if (!isAllowedBase(m_base))
        throw TransportError(QNetworkReply::ProtocolUnknownError,
                             QStringLiteral("refusing a service address that is neither HTTPS nor loopback"));

    // The path is appended to the base path as it stands; ids in it are already encoded.
    QUrl url = m_base;
    url.setPath(m_base.path(QUrl::FullyEncoded) + path, QUrl::StrictMode);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // HTTP/1.1 alone: over HTTP/2 Qt 6.4 sends nothing again (a closed connection or the server's
    // GOAWAY fails every stream on it), so a read on a connection the server closes would not
    // recover there as it does below.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(int((rawJSON ? m_timeouts.upload : m_timeouts.standard).count()));
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());

    std::optional<QByteArray> body;
    if (rawJSON)
        body = *rawJSON;
    else if (data)
        body = QJsonDocument(*data).toJson(QJsonDocument::Compact);
    if (body && !rawJSON && body->size() > maxRequestBytes)
        throw RequestTooLargeError();
    if (body)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    Outgoing outgoing;
    outgoing.verb = method.toLatin1();
    // A GET without content goes out bare: nothing to read, and Qt sends it again by itself when
    // its connection closes before the reply, as RFC 9110 (9.2.2) allows for a request without
    // effects. Every other request carries its body, an empty one at least, in a device that
    // cannot be read twice, so that Qt never sends it again. Told the length, Qt takes the body as
    // it is sent instead of copying it into a buffer of its own first (which it would rewind); a
    // request with effects and no content therefore says "Content-Length: 0".
    if (body || outgoing.verb != "GET") {
        outgoing.body = body.value_or(QByteArray());
        request.setHeader(QNetworkRequest::ContentLengthHeader, outgoing.body->size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    }
    outgoing.request = std::move(request);
    outgoing.deadline = rawJSON ? m_timeouts.uploadDeadline : m_timeouts.deadline;
    outgoing.replyByteLimit = m_replyByteLimit;

    // Nothing of the client is touched once the reply is awaited: the client may be gone by then.
    const std::weak_ptr<Network> client = m_network;
    const auto outcome = std::make_shared<Outcome>();
    const auto done = std::make_shared<QPromise<void>>();
    const QFuture<void> finished = done->future();
    done->start();
    m_network->send(std::move(outgoing), outcome, done);
    StartupTrace::step("first request sent");
    co_await finished;
    if (client.expired())
        co_await std::suspend_always{};
    StartupTrace::step("reply complete");

    if (outcome->deadlinePassed)
        throw TransportError(QNetworkReply::TimeoutError, QStringLiteral("the reply did not finish in time"));
    if (outcome->tooLarge)
        throw TransportError(QNetworkReply::UnknownContentError, QStringLiteral("the reply body is too large"));
    const QVariant &statusAttribute = outcome->status;
    const QNetworkReply::NetworkError error = outcome->error;
    if (isTransportFailure(error) || (!statusAttribute.isValid() && error != QNetworkReply::NoError))
        throw TransportError(error, outcome->errorString);
    if (!statusAttribute.isValid())
        throw OrvError(0, noResponseText);

    const int status = statusAttribute.toInt();
    const bool success = status >= 200 && status <= 299;
    // Qt flags only 4xx and 5xx statuses itself: an error on a 2xx means that Qt gave up on the
    // body (it could not be decompressed, say), and what was read of it is no reply.
    if (success && error != QNetworkReply::NoError)
        throw TransportError(error, outcome->errorString);
    QByteArray replyBody = std::move(outcome->body);
    if (success)
        co_return replyBody;
    throw OrvError(status, failureDetail(replyBody));
}
