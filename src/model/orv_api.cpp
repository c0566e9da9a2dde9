#include "model/orv_api.h"

#include <QHostAddress>
#include <QIODevice>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <QCoroNetworkReply>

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

// A request body that can be read once. Qt's HTTP/1 layer sends a request again, on a new
// connection, when its connection closes after the request went out and before any reply byte:
// it takes that for a kept-alive connection the server had let go. Before it does, it asks the
// body to rewind; this one refuses, and the exchange ends with an error instead. The service may
// have carried out the first copy, so a lost reply must reach the caller as a failure, never as a
// second send.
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

// Why an exchange was cut short by the client itself; shared with the slots that cut it.
struct Cutoff
{
    bool deadlinePassed = false;
    bool tooLarge = false;
};

QString failureDetail(const QByteArray &body)
{
    QString detail = requestFailedText;
    try {
        detail = orv::decodeReply<OrvFailure>(body).error;
    } catch (const DecodeError &) {
    }
    return detail == legacyBackupServiceText ? legacyBackupShownText : detail;
}

} // namespace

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
      m_network(std::make_shared<QNetworkAccessManager>())
{
    if (!m_base.path().endsWith(QLatin1Char('/')))
        m_base.setPath(m_base.path() + QLatin1Char('/'));
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_network->setCookieJar(new NoCookieJar(m_network.get()));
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

    // Every request, a GET too, carries its body in a device that cannot be read twice, so that
    // Qt never sends it a second time by itself. A request without a body thus goes out with
    // "Content-Length: 0". Told the length, Qt takes the body as it is sent instead of copying it
    // into a buffer of its own first (which it would rewind).
    const QByteArray bytes = body.value_or(QByteArray());
    request.setHeader(QNetworkRequest::ContentLengthHeader, bytes.size());
    request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto *upload = new SingleUseBody(bytes);
    QNetworkReply *sent = m_network->sendCustomRequest(request, method.toLatin1(), upload);
    upload->setParent(sent);
    StartupTrace::step("first request sent");
    // The reply goes with the frame; its slots below must not outlive it either.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(sent, [](QNetworkReply *r) {
        r->disconnect();
        r->deleteLater();
    });

    const auto cutoff = std::make_shared<Cutoff>();
    const qint64 limit = m_replyByteLimit;
    auto *deadline = new QTimer(sent);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, sent, [cutoff, sent] {
        cutoff->deadlinePassed = true;
        sent->abort();
    });
    deadline->start(rawJSON ? m_timeouts.uploadDeadline : m_timeouts.deadline);
    // The announced size is checked before any of the body is read. The body itself is taken out
    // of the reply as it arrives and counted here: Qt holds at most readChunkBytes of it, however far
    // the main thread falls behind, and an endless body is cut at the limit.
    sent->setReadBufferSize(readChunkBytes);
    const auto received = std::make_shared<QByteArray>();
    const auto takeBody = [cutoff, sent, limit, received] {
        if (cutoff->tooLarge)
            return;
        const qint64 available = sent->bytesAvailable();
        if (available <= 0)
            return;
        if (received->size() + available > limit) {
            cutoff->tooLarge = true;
            *received = QByteArray();
            sent->abort();
            return;
        }
        received->append(sent->read(available));
    };
    // Every request carries a body (an empty one at least), and Qt 6.4 drops the bound of such a
    // request, set before the request has started, unless it is set again once the request runs:
    // right after Qt has started it (a queued call, behind Qt's own), before any reply can
    // arrive, however long the main thread is then kept busy; and again at each later step.
    const auto bound = [sent] { sent->setReadBufferSize(readChunkBytes); };
    QMetaObject::invokeMethod(sent, bound, Qt::QueuedConnection);
    QObject::connect(sent, &QNetworkReply::socketStartedConnecting, sent, bound);
    QObject::connect(sent, &QNetworkReply::requestSent, sent, bound);
    QObject::connect(sent, &QNetworkReply::metaDataChanged, sent, [cutoff, sent, limit, bound, received] {
        bound();
        const QVariant announced = sent->header(QNetworkRequest::ContentLengthHeader);
        if (cutoff->tooLarge || !announced.isValid())
            return;
        if (announced.toLongLong() <= limit) {
            // The body then fills one buffer instead of growing through copies.
            if (received->isEmpty())
                received->reserve(qsizetype(announced.toLongLong()));
            return;
        }
        cutoff->tooLarge = true;
        sent->abort();
    });
    QObject::connect(sent, &QNetworkReply::readyRead, sent, takeBody);

    co_await reply.get();
    takeBody(); // what arrived together with the end
    StartupTrace::step("reply complete");

    if (cutoff->deadlinePassed)
        throw TransportError(QNetworkReply::TimeoutError, QStringLiteral("the reply did not finish in time"));
    if (cutoff->tooLarge)
        throw TransportError(QNetworkReply::UnknownContentError, QStringLiteral("the reply body is too large"));
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isTransportFailure(reply->error()) || (!statusAttribute.isValid() && reply->error() != QNetworkReply::NoError))
        throw TransportError(reply->error(), reply->errorString());
    if (!statusAttribute.isValid())
        throw OrvError(0, noResponseText);

    const int status = statusAttribute.toInt();
    const bool success = status >= 200 && status <= 299;
    // Qt flags only 4xx and 5xx statuses itself: an error on a 2xx means that Qt gave up on the
    // body (it could not be decompressed, say), and what was read of it is no reply.
    if (success && reply->error() != QNetworkReply::NoError)
        throw TransportError(reply->error(), reply->errorString());
    QByteArray replyBody = std::move(*received);
    if (success)
        co_return replyBody;
    throw OrvError(status, failureDetail(replyBody));
}
