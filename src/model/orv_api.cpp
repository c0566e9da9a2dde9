#include "model/orv_api.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <QCoroNetworkReply>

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

    const QByteArray verb = method.toLatin1();
    QNetworkReply *sent = nullptr;
    if (verb == "GET" && !body)
        sent = m_network->get(request);
    else if (verb == "POST")
        sent = m_network->post(request, body.value_or(QByteArray()));
    else
        sent = m_network->sendCustomRequest(request, verb, body.value_or(QByteArray()));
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
    // A request that carries a body (even an empty one) has its bound dropped by Qt 6.4 unless it
    // is set again once the request runs: as soon as it connects, and again at each later step.
    const auto bound = [sent] { sent->setReadBufferSize(readChunkBytes); };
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
