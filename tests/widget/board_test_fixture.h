#pragma once

// A signed-in model on the local service with a board for a fixed moment, and the seeded items
// the board suites share: alice's plans around Tuesday 2026-03-31 (the last day of a month);
// BoardOnScreen shows that board.

#include "support/test_support.h"
#include "widget/desktop_widget_board.h"
#include "widget/desktop_widget_board_view.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

namespace boardtest {

inline QJsonObject task(const QString &id, const QString &day, const QString &title, const QString &scope,
                        bool done = false, qint64 version = 1)
{
    return QJsonObject{{"id", id},     {"day", day},         {"title", title},
                       {"done", done}, {"version", version}, {"scope", scope}};
}

struct BoardFixture
{
    explicit BoardFixture(QDateTime now = QDateTime(QDate(2026, 3, 31), QTime(10, 0)))
        : fixture(OrvModel::Timing{std::chrono::milliseconds(5), std::chrono::milliseconds(5),
                                   std::chrono::milliseconds(5), 20})
        , moment(now)
    {
        alice = fixture.service.findAccount(orvtest::ServiceFixture::account);
    }
    ~BoardFixture() { settle(); }

    // Lets every request still on its way finish. A request in flight when the model goes never
    // completes, and the coroutines awaiting it stay suspended for good.
    void settle()
    {
        fixture.service.releaseHeld();
        orvtest::waitUntilSettled(*fixture.model);
    }

    // Seeds alice's plans: one of the month, one of the next month, one of the week, three of the
    // day (done and hidden, of an unknown category, of a known one), one of tomorrow, and an
    // anniversary on 31 March.
    void seedPlans()
    {
        alice->tasks.append(task("m1", "2026-03-01", "月计划", "month"));
        alice->tasks.append(task("m2", "2026-04-01", "下月计划", "month"));
        alice->tasks.append(task("w1", "2026-03-30", "周计划", "week"));
        QJsonObject doneHidden = task("d1", "2026-03-31", "已完成", "daily", true);
        doneHidden.insert("hidden", true);
        alice->tasks.append(doneHidden);
        QJsonObject unknown = task("d2", "2026-03-31", "未知类别", "daily");
        unknown.insert("calendarID", "cal-gone");
        alice->tasks.append(unknown);
        QJsonObject known = task("d3", "2026-03-31", "工作", "daily");
        known.insert("calendarID", "cal-work");
        alice->tasks.append(known);
        alice->tasks.append(task("t1", "2026-04-01", "明天的事", "daily"));
        alice->calendars.append(QJsonObject{{"id", "cal-work"}, {"name", "工作"}, {"color", "#112233"}, {"version", 1}});
        alice->anniversaries.append(QJsonObject{{"id", "ann-1"},
                                                {"version", 1},
                                                {"name", "纪念日"},
                                                {"calendar", "solar"},
                                                {"month", 3},
                                                {"day", 31},
                                                {"advances", QJsonArray{}},
                                                {"visible", true}});
    }

    void signIn() { fixture.signIn(); }

    DesktopWidgetBoard::Options options(bool startLoop = false)
    {
        DesktopWidgetBoard::Options options;
        options.startLoop = startLoop;
        options.now = [this] { return moment; };
        return options;
    }

    std::unique_ptr<DesktopWidgetBoard> makeBoard(DesktopWidgetBoard::Options boardOptions)
    {
        return std::make_unique<DesktopWidgetBoard>(fixture.model.get(), *fixture.model->profile(),
                                                    [this] { ++activations; }, std::move(boardOptions));
    }
    std::unique_ptr<DesktopWidgetBoard> makeBoard() { return makeBoard(options()); }

    OrvModel &model() { return *fixture.model; }

    orvtest::ServiceFixture fixture;
    LocalService::Account *alice = nullptr;
    QDateTime moment;
    int activations = 0;
};

// Alice's seeded board on screen, in a column as wide as the widget's.
struct BoardOnScreen
{
    BoardOnScreen()
    {
        f.seedPlans();
        f.signIn();
        board = f.makeBoard().release();
        view = std::make_unique<DesktopWidgetBoardView>(board);
        view->resize(350, 800);
        view->show();
    }
    // The board's operations end before the board does.
    ~BoardOnScreen() { f.settle(); }

    BoardFixture f;
    DesktopWidgetBoard *board = nullptr; // owned by the view
    std::unique_ptr<DesktopWidgetBoardView> view;
};

inline QStringList ids(const QList<OrvTask> &tasks)
{
    QStringList result;
    for (const OrvTask &task : tasks)
        result.append(task.id);
    return result;
}

} // namespace boardtest
