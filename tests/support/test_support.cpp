/*
 * Builds the world a model test runs in: a real OrvModel talking over HTTP to a local service in
 * the same process, plus canned replies for that service and waits on both. The waits run the
 * event loop until a condition holds, so the model and the service make progress meanwhile. The
 * fixture starts the service before it builds the model on the service's address, and signing in
 * then works through the session store that the model owns and the fixture keeps a pointer to.
 */
#include "test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>

namespace orvtest {

const QString ServiceFixture::account = QStringLiteral("alice");
const QString ServiceFixture::password = QStringLiteral("correct-horse");
const QString ServiceFixture::phone = QStringLiteral("13800000001");

LocalService::Reply heldReply()
{
    LocalService::Reply reply;
    reply.hold = true;
    reply.passThrough = true;
    return reply;
}

LocalService::Reply failureReply(int status, const QString &text)
{
    LocalService::Reply reply;
    reply.status = status;
    reply.body = QJsonDocument(QJsonObject{{QStringLiteral("error"), text}}).toJson(QJsonDocument::Compact);
    return reply;
}

LocalService::Reply droppedReply()
{
    LocalService::Reply reply;
    reply.dropConnection = true;
    return reply;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// Both rounds of waiting share one time budget: if the model first goes idle after 15000 of 20000
// ms and then starts again, 5000 ms are left for the next round. The clamp to 0 keeps an overrun
// from passing a negative time-out.
bool waitUntilSettled(const OrvModel &model, int timeoutMs)
{
    const auto idle = [&model] { return !model.busy() && !model.requestInFlight(); };
    QElapsedTimer clock;
    clock.start();
    while (QTest::qWaitFor(idle, int(std::max<qint64>(0, timeoutMs - clock.elapsed())))) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Idle is tested again because the events just run may have started another operation; the
        // loop then waits for that one too.
        if (idle())
            return true;
    }
    return false;
}

int countRequests(const LocalService &service, const QByteArray &method, const QString &path)
{
    int count = 0;
    for (const LocalService::Request &request : service.requests()) {
        // An empty method or path matches everything, so an empty method with "v1/tasks" counts
        // GET and POST alike.
        if ((method.isEmpty() || request.method == method) && (path.isEmpty() || request.path == path))
            ++count;
    }
    return count;
}

QList<LocalService::Request> requestsTo(const LocalService &service, const QString &path)
{
    QList<LocalService::Request> found;
    for (const LocalService::Request &request : service.requests()) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

bool waitForRequests(const LocalService &service, const QByteArray &method, const QString &path, int count,
                     int timeoutMs)
{
    // Counts the whole log, so requests from before the call count too, and more than `count` also
    // satisfies it.
    return waitUntil([&] { return countRequests(service, method, path) >= count; }, timeoutMs);
}

OrvModel::Timing quickTiming()
{
    OrvModel::Timing timing;
    timing.gatePoll = std::chrono::milliseconds(5);
    timing.idlePoll = std::chrono::milliseconds(5);
    timing.monthPoll = std::chrono::milliseconds(5);
    return timing;
}

ServiceFixture::ServiceFixture(OrvModel::Timing timing) : ServiceFixture(timing, OrvAPI::Timeouts{}) {}

ServiceFixture::ServiceFixture(OrvModel::Timing timing, OrvAPI::Timeouts timeouts)
{
    if (!service.listen())
        qFatal("the local service could not listen");
    service.createAccount(account, password, phone);
    auto memory = std::make_unique<MemorySessionStore>();
    // Taken before the move below, which leaves `memory` null.
    store = memory.get();
    model = std::make_unique<OrvModel>(std::move(memory), OrvAPI(service.baseUrl(), timeouts), timing);
}

void ServiceFixture::signIn()
{
    // The token must be in the store before the restore, which reads it from there.
    store->token = service.issueToken(account);
    await(model->restoreSavedSession());
    if (!model->profile())
        qFatal("signing in through the local service failed");
    service.clearRequests();
}

void ServiceFixture::registerAnew(const QString &phone)
{
    // Deletes through a separate client with its own token, so the model has no part in the
    // deletion.
    const QString token = service.issueToken(account);
    const QJsonObject proof{{QStringLiteral("currentPassword"), password}};
    if (!await(OrvAPI(service.baseUrl()).send<OrvOK>(QStringLiteral("v1/schedule/account/delete"), QStringLiteral("POST"),
                                                     token, proof))
             .ok
        || !await(model->sendCode(phone, QStringLiteral("register"))))
        qFatal("deleting alice or asking for a registration code failed");
    // The code is looked up only after sendCode has succeeded. Unlike signIn(), this leaves the
    // request log as it is.
    await(model->authenticate(QStringLiteral("v1/register"),
                              QJsonObject{{QStringLiteral("phone"), phone},
                                          {QStringLiteral("code"), service.lastCode(phone, QStringLiteral("register"))},
                                          {QStringLiteral("account"), account},
                                          {QStringLiteral("password"), password}}));
    if (!model->profile())
        qFatal("registering alice anew failed");
}

} // namespace orvtest
