// How soon a request reaches the service after the client sends it, while the main thread is idle
// and while it is kept busy for 50 ms right after sending (as when a view rebuilds itself after
// an action): a read (GET) and a change with a body (POST). A request must not wait for the main
// thread: both figures should be alike.
//
// The service is a stand-in on a thread of its own that notes when each request has arrived whole
// and answers {"ok":true} on the same kept-alive connection. The time is taken from just before the
// client's send to that arrival.

#include "model/orv_api.h"

#include "bench_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// Answers every whole request at once and notes when the last one arrived.
class ArrivalServer final : public QObject
{
public:
    ArrivalServer()
    {
        moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_server = new QTcpServer(this);
                connect(m_server, &QTcpServer::newConnection, this, &ArrivalServer::accept);
                m_port = m_server->listen(QHostAddress::LocalHost) ? m_server->serverPort() : 0;
            },
            Qt::BlockingQueuedConnection);
    }
    ~ArrivalServer() override
    {
        QMetaObject::invokeMethod(this, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }
    int arrivals() const { return m_arrivals.load(); }
    Clock::time_point lastArrival() const { return Clock::time_point(Clock::duration(m_lastArrival.load())); }

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            auto pending = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
                pending->append(socket->readAll());
                while (const std::optional<qsizetype> length = wholeRequest(*pending)) {
                    m_lastArrival.store(Clock::now().time_since_epoch().count());
                    ++m_arrivals;
                    pending->remove(0, *length);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n"
                                  "{\"ok\":true}");
                }
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    static std::optional<qsizetype> wholeRequest(const QByteArray &bytes)
    {
        const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return std::nullopt;
        qsizetype bodyLength = 0;
        for (const QByteArray &line : bytes.left(headEnd).split('\n')) {
            const QByteArray field = line.trimmed().toLower();
            if (field.startsWith("content-length:"))
                bodyLength = field.mid(15).trimmed().toLongLong();
        }
        const qsizetype length = headEnd + 4 + bodyLength;
        return bytes.size() >= length ? std::optional(length) : std::nullopt;
    }

    QThread m_thread;
    QTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    std::atomic<int> m_arrivals{0};
    std::atomic<Clock::rep> m_lastArrival{0};
};

// Keeps the calling thread busy for `duration` without letting its event loop run.
void keepBusy(std::chrono::milliseconds duration)
{
    QElapsedTimer timer;
    timer.start();
    volatile std::uint64_t spin = 0;
    while (timer.elapsed() < duration.count())
        spin = spin + 1;
}

// range(0): 0 for a GET, 1 for a POST with a body; range(1): ms the main thread stays busy after sending.
void requestArrival(benchmark::State &state)
{
    const bool post = state.range(0) == 1;
    const std::chrono::milliseconds busy{state.range(1)};
    ArrivalServer server;
    if (!server.port()) {
        state.SkipWithError("the stand-in service could not listen");
        return;
    }
    const OrvAPI api(QUrl(QStringLiteral("http://127.0.0.1:%1/public-beta/").arg(server.port())));
    const QString method = post ? QStringLiteral("POST") : QStringLiteral("GET");
    const std::optional<QJsonObject> body =
        post ? std::optional(QJsonObject{{QStringLiteral("title"), QStringLiteral("整理会议记录")},
                                         {QStringLiteral("day"), QStringLiteral("2025-03-08")},
                                         {QStringLiteral("scope"), QStringLiteral("daily")}})
             : std::nullopt;
    auto exchange = [&](std::chrono::milliseconds busyFor) -> std::optional<Clock::duration> {
        const int before = server.arrivals();
        bool done = false;
        bool ok = false;
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await api.exchange(QStringLiteral("v1/bench"), method, QStringLiteral("token"), body, std::nullopt);
                ok = true;
            } catch (...) {
            }
            done = true;
        };
        const Clock::time_point sent = Clock::now();
        auto task = run();
        keepBusy(busyFor);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!ok || server.arrivals() != before + 1)
            return std::nullopt;
        return server.lastArrival() - sent;
    };
    // The connection is open before timing starts.
    if (!exchange(std::chrono::milliseconds(0))) {
        state.SkipWithError("the exchange failed");
        return;
    }
    for (auto _ : state) {
        const std::optional<Clock::duration> arrival = exchange(busy);
        if (!arrival) {
            state.SkipWithError("the exchange failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*arrival).count());
    }
}

} // namespace

BENCHMARK(requestArrival)
    ->ArgNames({"post", "busy_ms"})
    ->Args({0, 0})
    ->Args({0, 50})
    ->Args({1, 0})
    ->Args({1, 50})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
