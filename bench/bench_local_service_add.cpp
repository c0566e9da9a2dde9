// One task added to the local service over HTTP, in an account that already holds 100, 10,000 or
// 50,000 tasks: the time of an add must not grow with the account, so that tests and benchmarks
// can fill large accounts one add at a time.

#include "localservice/local_service.h"

#include "bench_main.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <benchmark/benchmark.h>

namespace {

// An account is first filled to the size given by the benchmark's argument, by writing to its task
// list directly. Each timed iteration then posts one new task and waits for the reply, so the
// figure covers the whole round trip through the network classes and the event loop. One add
// before the loop takes the cost of connecting, and any refused add ends the run with an error
// instead of a time.
void addToAccount(benchmark::State &state)
{
    LocalService service;
    if (!service.listen()) {
        state.SkipWithError("the local service could not listen");
        return;
    }
    // The reference is used to seed the tasks here and to read their number at the end, so the
    // service must outlive both.
    LocalService::Account &account = service.createAccount(QStringLiteral("bench"), QStringLiteral("secret-123"),
                                                           QStringLiteral("13800001111"));
    const int seeded = int(state.range(0));
    account.tasks.reserve(seeded);
    for (int i = 0; i < seeded; ++i)
        account.tasks.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("s%1").arg(i)},
                                         {QStringLiteral("day"), QStringLiteral("2025-03-08")},
                                         {QStringLiteral("title"), QStringLiteral("整理会议记录 %1").arg(i)},
                                         {QStringLiteral("done"), false},
                                         {QStringLiteral("version"), 1},
                                         {QStringLiteral("scope"), QStringLiteral("daily")}});
    QNetworkAccessManager network;
    // The path has no leading slash, so it resolves below the base URL's own path instead of
    // replacing it.
    QNetworkRequest request(service.baseUrl().resolved(QUrl(QStringLiteral("v1/tasks"))));
    request.setRawHeader("Authorization", "Bearer " + service.issueToken(QStringLiteral("bench")).toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("day"), QStringLiteral("2025-03-08")},
                                                      {QStringLiteral("title"), QStringLiteral("新的事项")},
                                                      {QStringLiteral("scope"), QStringLiteral("daily")}})
                                .toJson(QJsonDocument::Compact);
    auto add = [&] {
        QNetworkReply *reply = network.post(request, body);
        // The request advances only while events are processed. WaitForMoreEvents sleeps until one
        // arrives rather than spinning.
        while (!reply->isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Without an HTTP answer the attribute is empty and converts to 0, so a failed connection
        // counts as a refused add too.
        const bool ok = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
        delete reply;
        return ok;
    };
    // The connection is open before timing starts.
    if (!add()) {
        state.SkipWithError("the add was refused");
        return;
    }
    for (auto _ : state) {
        if (!add()) {
            state.SkipWithError("the add was refused");
            return;
        }
    }
    // Read after the loop, so it can be set against the seeded size to see how far the account
    // grew during the run.
    state.counters["tasks_at_end"] = double(account.tasks.size());
}

} // namespace

// Each Arg is one account size, read through state.range(0), and is timed for at least half a
// second.
BENCHMARK(addToAccount)->Arg(100)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
