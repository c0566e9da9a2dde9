#pragma once

// The main screen's state on a model signed in at the local service (quick poll intervals), the
// context its parts receive, and a shown window for the dialogs they open. Seed alice's data
// through `alice()` before calling signIn().

#include "main/main_screen_state.h"
#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

#include <memory>

namespace orvtest {

inline QJsonObject taskJson(const QString &id, const QString &day, const QString &scope = QStringLiteral("daily"),
                            const QString &title = QStringLiteral("写周报"))
{
    return QJsonObject{{"id", id},          {"day", day},     {"title", title},
                       {"done", false},     {"version", 1},   {"scope", scope}};
}

// A solar anniversary without advance reminders.
inline QJsonObject anniversaryJson(const QString &id, const QString &name, int month, int day)
{
    return QJsonObject{{"id", id},      {"version", 1},          {"name", name},     {"calendar", "solar"},
                       {"month", month}, {"day", day}, {"advances", QJsonArray()}, {"visible", true}};
}

struct MainScreenFixture
{
    MainScreenFixture() : fixture(quickTiming()) {}

    ~MainScreenFixture()
    {
        window.reset();
        state.reset();
        // A request may still be on the wire; the model must see it end.
        waitUntil([this] { return !fixture.model->requestInFlight() && !fixture.model->busy(); });
    }

    LocalService::Account &alice() { return *fixture.service.findAccount(ServiceFixture::account); }

    // Signs alice in and makes the state, its context (selected day `day`) and the window.
    void signIn(QDate day = QDate(2026, 3, 9))
    {
        fixture.signIn();
        state = std::make_unique<MainScreenState>(fixture.model.get());
        context = state->context();
        context.navigation->setDay(QDateTime(day, QTime(9, 0)));
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
    }

    OrvModel &model() { return *fixture.model; }
    LocalService &service() { return fixture.service; }

    OrvTask task(const QString &id) const
    {
        for (const OrvTask &held : fixture.model->tasks()) {
            if (held.id == id)
                return held;
        }
        qFatal("no such task");
    }

    // Ends the session the way the service does: the next reload answers 401.
    void expireSession()
    {
        fixture.service.scriptNext("GET", QStringLiteral("v1/tasks"), failureReply(401, QStringLiteral("登录已过期")));
        await(fixture.model->refresh());
    }

    ServiceFixture fixture;
    std::unique_ptr<MainScreenState> state;
    MainScreenContext context;
    std::unique_ptr<QWidget> window;
};

} // namespace orvtest
