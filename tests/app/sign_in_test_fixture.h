#pragma once

// The sign-in suites' set-up: the local service on 127.0.0.1 with one account, a model talking
// to it with an in-memory session store, and a clock the test moves by hand.

#include "app/sign_in_flow.h"
#include "localservice/local_service.h"
#include "model/orv_model.h"
#include "model/saved_session_store.h"

#include <QCoroTask>
#include <QDateTime>
#include <QTest>

#include <memory>

namespace signintest {

inline const QString alicePhone = QStringLiteral("13800001111");
inline const QString alicePassword = QStringLiteral("secret-123");

struct ServiceFixture
{
    LocalService service;
    MemorySessionStore *store = nullptr;
    std::unique_ptr<OrvModel> model;
    QDateTime clock = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);

    ServiceFixture()
    {
        if (!service.listen())
            qFatal("the local service could not listen");
        service.createAccount(QStringLiteral("alice"), alicePassword, alicePhone);
        auto memory = std::make_unique<MemorySessionStore>();
        store = memory.get();
        OrvModel::Timing timing;
        timing.gatePoll = std::chrono::milliseconds(5);
        timing.idlePoll = std::chrono::milliseconds(5);
        model = std::make_unique<OrvModel>(std::move(memory), OrvAPI(service.baseUrl()), timing);
    }

    // A flow on the model that reads the fixture's clock.
    std::unique_ptr<SignInFlow> makeFlow()
    {
        return std::make_unique<SignInFlow>(model.get(), [this] { return clock; });
    }

    void advance(qint64 ms) { clock = clock.addMSecs(ms); }

    // The requests the service received on a path, oldest first.
    QList<LocalService::Request> requestsTo(const QString &path) const
    {
        QList<LocalService::Request> found;
        for (const LocalService::Request &request : service.requests()) {
            if (request.path == path)
                found.append(request);
        }
        return found;
    }

    template <typename T>
    static T await(QCoro::Task<T> &&task)
    {
        return QCoro::waitFor(std::move(task));
    }
    static void await(QCoro::Task<> &&task) { QCoro::waitFor(std::move(task)); }
};

} // namespace signintest
