#pragma once

// The service client: builds one JSON HTTP request on the service base URL, sends it from a
// network thread of its own (never waiting for the main thread), never follows a redirect, decodes
// a 2xx reply on a worker thread and maps every other outcome to OrvError.

#include "model/orv_json.h"
#include "model/orv_records.h"
#include "model/reply_decoder.h"
#include "model/startup_trace.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <QCoroFuture>
#include <QCoroTask>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

class OrvAPI
{
public:
    // `standard` and `upload` limit the time without any traffic; `deadline` and `uploadDeadline`
    // the whole exchange, so that a reply trickled in byte by byte still ends.
    struct Timeouts
    {
        std::chrono::milliseconds standard{8000};
        std::chrono::milliseconds upload{25000}; // requests that carry raw bytes
        std::chrono::milliseconds deadline{30000};
        std::chrono::milliseconds uploadDeadline{120000};
    };

    // The largest reply body read: a snapshot of 20,000 tasks is about 4 MB.
    static constexpr qint64 maxReplyBytes = 64 * 1024 * 1024;
    // The largest JSON request body the service reads (backup uploads, sent as raw bytes, have a
    // limit of their own): a larger one is refused before it is sent.
    static constexpr qint64 maxRequestBytes = 1024 * 1024;
    // The most of a reply body that Qt buffers before this client has taken it.
    static constexpr qint64 readChunkBytes = 256 * 1024;

    // The service base URL fixed at build time.
    static QUrl defaultBaseUrl();
    // HTTPS, or plain HTTP to a loopback host only: a bearer token never crosses a network in clear.
    static bool isAllowedBase(const QUrl &base);
    // prefix + id, the id percent-encoded as one path segment ("v1/tasks/" + "a/b" -> "v1/tasks/a%2Fb").
    // Throws TransportError, before anything is sent, for "", "." and "..", which no encoding
    // keeps one segment: the URL would name the collection or its parent.
    static QString pathWithID(const QString &prefix, const QString &id);

    OrvAPI();
    explicit OrvAPI(const QUrl &base);
    // replyByteLimit: a longer reply body fails as a transport failure while it streams in.
    OrvAPI(const QUrl &base, Timeouts timeouts, qint64 replyByteLimit = maxReplyBytes);

    QUrl base() const { return m_base; }

    // Sends one request and decodes its 2xx reply as T. Throws OrvError for a non-2xx reply,
    // TransportError when no usable reply arrived (time-out, deadline, a body over the limit, a
    // reply Qt aborted), DecodeError for an undecodable 2xx body and RequestTooLargeError, before
    // anything is sent, for a `data` body over maxRequestBytes.
    // rawJSON wins over data when both are given.
    // A GET without content goes out without a body or "Content-Length", and Qt's HTTP/1 layer
    // sends it again by itself when its connection closes before the reply; any other request
    // goes out once, and its lost reply is a TransportError.
    template <typename T>
    QCoro::Task<T> send(QString path, QString method = QStringLiteral("GET"),
                        std::optional<QString> token = std::nullopt,
                        std::optional<QJsonObject> data = std::nullopt,
                        std::optional<QByteArray> rawJSON = std::nullopt) const;

    // A full snapshot: the bytes of the reply and, unless they are exactly `unchanged`, the
    // records read from them. Throws as send() does.
    struct Snapshot
    {
        QByteArray bytes;
        std::optional<OrvTaskList> records; // none: the bytes equal `unchanged`, nothing was decoded
    };
    QCoro::Task<Snapshot> sendSnapshot(QString path, QString method, std::optional<QString> token,
                                       std::optional<QJsonObject> data, QByteArray unchanged) const;

    // The exchange without decoding: the body of a 2xx reply. Throws as send() does.
    QCoro::Task<QByteArray> exchange(QString path, QString method, std::optional<QString> token,
                                     std::optional<QJsonObject> data,
                                     std::optional<QByteArray> rawJSON) const;

private:
    template <typename T>
    QCoro::Task<T> decodeOffThread(QByteArray body) const;

    // The thread the requests go out on; shared by the copies of a client, and gone with the last.
    class Network;

    QUrl m_base;
    Timeouts m_timeouts;
    qint64 m_replyByteLimit = maxReplyBytes;
    std::shared_ptr<Network> m_network;
};

template <typename T>
QCoro::Task<T> OrvAPI::decodeOffThread(QByteArray body) const
{
    // The worker's result arrives even after this client (and the model awaiting it) is gone;
    // resuming then would run the caller on freed memory, so such a request never resumes: its
    // coroutine chain stays suspended, and its frames are left for good (only at quit or in a
    // client thrown away mid-request).
    const std::weak_ptr<Network> client = m_network;
    using Outcome = std::variant<std::monostate, T, std::string>;
    // Named, not a temporary of the co_await expression: GCC 12 destroys such a capturing lambda
    // temporary twice, which would release the body while the worker still reads it.
    auto decode = [body = std::move(body)](orv::DecodeBuffers &buffers) -> Outcome {
        try {
            Outcome decoded(std::in_place_index<1>, orv::decodeReply<T>(body, buffers));
            if constexpr (std::is_same_v<T, OrvTaskList>) {
                StartupTrace::step("decoded");
                StartupTrace::event("snapshot decoded");
            }
            return decoded;
        } catch (const DecodeError &error) {
            return Outcome(std::in_place_index<2>, error.what());
        }
    };
    const Outcome outcome = co_await ReplyDecoder::shared().run(std::move(decode));
    if (client.expired())
        co_await std::suspend_always{};
    if (outcome.index() == 2)
        throw DecodeError(std::get<2>(outcome));
    co_return std::get<1>(outcome);
}

template <typename T>
QCoro::Task<T> OrvAPI::send(QString path, QString method, std::optional<QString> token,
                            std::optional<QJsonObject> data, std::optional<QByteArray> rawJSON) const
{
    QByteArray body = co_await exchange(std::move(path), std::move(method), std::move(token), std::move(data),
                                        std::move(rawJSON));
    co_return co_await decodeOffThread<T>(std::move(body));
}
