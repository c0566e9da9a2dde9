#pragma once

// The sign-in suites' set-up: the local service on 127.0.0.1 with one account, a model talking
// to it with an in-memory session store, and a clock the test moves by hand.

#include "account/sign_in_flow.h"
#include "test_support.h"

#include <QCoroTask>
#include <QDateTime>
#include <QTest>

#include <memory>

namespace signintest {

inline const QString alicePhone = QStringLiteral("13800001111");
inline const QString alicePassword = QStringLiteral("secret-123");

struct ServiceFixture : orvtest::ServiceFixture
{
    QDateTime clock = QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC);

    static OrvModel::Timing fastTiming()
    {
        OrvModel::Timing timing;
        timing.gatePoll = std::chrono::milliseconds(5);
        timing.idlePoll = std::chrono::milliseconds(5);
        return timing;
    }

    ServiceFixture() : orvtest::ServiceFixture(fastTiming())
    {
        // alice, with the phone and password these suites sign in with
        service.createAccount(QStringLiteral("alice"), alicePassword, alicePhone);
    }

    // A flow on the model that reads the fixture's clock.
    std::unique_ptr<SignInFlow> makeFlow()
    {
        return std::make_unique<SignInFlow>(model.get(), [this] { return clock; });
    }

    void advance(qint64 ms) { clock = clock.addMSecs(ms); }

    // The requests the service received on a path, oldest first.
    QList<LocalService::Request> requestsTo(const QString &path) const { return orvtest::requestsTo(service, path); }

    template <typename Task>
    static auto await(Task &&task)
    {
        return orvtest::await(std::forward<Task>(task));
    }
};

} // namespace signintest
