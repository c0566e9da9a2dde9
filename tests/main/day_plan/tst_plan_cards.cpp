// The day plan's cards against the local service: which rows each card lists for the selected
// day, their order, numbers and colours, the layout of the cards, and what the completion marks
// and the settings menus send.

#include "main/day_plan/orv_home_schedule.h"
#include "main/day_plan/orv_plan_card.h"
#include "main/day_plan/orv_queued_task_row.h"
#include "main/day_plan/orv_task_row.h"
#include "main/day_plan/task_completion.h"
#include "main/state/day_plan_edit_state.h"
#include "main/state/item_action_state.h"
#include "main/state/main_screen_state.h"
#include "main/state/screen_navigation.h"
#include "menu_actions.h"
#include "test_support.h"

#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_pointer_feedback.h"
#include "shell/orv_root.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using orvtest::countRequests;
using orvtest::requestsTo;
using orvtest::waitForRequests;
using orvtest::waitUntil;

namespace {

// Wednesday 1 April 2026: its week began on Monday 30 March, in the previous month.
const QDate selectedDay(2026, 4, 1);
// The id joins "ann-1" and the selected date. None of the stored tasks in Screen carries it, so a
// row with this id can only come from the stored anniversary.
const QString anniversaryRow = u"ann-1-2026-04-01-a0"_s;

// The day has to be the first day of the item's period: the 1st for a month item, the Monday for a
// week item and the date itself for a daily one. "2026-04-01" therefore serves both m1 and d1.
QJsonObject task(const QString &id, const QString &scope, const QString &day, const QString &title,
                 QJsonObject extra = {})
{
    QJsonObject object{{"id", id}, {"day", day}, {"title", title}, {"done", false}, {"version", 1}, {"scope", scope}};
    // insert() replaces a key that is already there, so an extra such as {"done", true} for m2
    // overrides the default above instead of adding a second entry.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Alice's plans around the selected day, signed in, with the day plan shown at 1200 by 820.
struct Screen : orvtest::ServiceFixture
{
    Screen() : orvtest::ServiceFixture(orvtest::quickTiming())
    {
        // The account is filled before signIn() so that the tests find every row right after
        // construction, without a refresh of their own.
        LocalService::Account *alice = service.findAccount(account);
        // The scopes are interleaved, so each card has to pick out its own items while keeping the
        // stored order. w-old, d-next and m-next lie just outside the selected week, day and month
        // and catch a period that is one step too wide. "cal-gone" on d2 has no entry in the
        // calendars below, which gives the tints test its missing category.
        alice->tasks = {
            task(u"m1"_s, u"month"_s, u"2026-04-01"_s, u"月计划一"_s),
            task(u"w-old"_s, u"week"_s, u"2026-03-23"_s, u"上周的事"_s),
            task(u"d1"_s, u"daily"_s, u"2026-04-01"_s, u"写周报"_s, {{"calendarID", "cal-home"}}),
            task(u"m2"_s, u"month"_s, u"2026-04-01"_s, u"月计划二"_s, {{"done", true}}),
            task(u"w1"_s, u"week"_s, u"2026-03-30"_s, u"本周事项"_s, {{"calendarID", "cal-work"}}),
            task(u"d2"_s, u"daily"_s, u"2026-04-01"_s, u"已完成"_s, {{"done", true}, {"calendarID", "cal-gone"}}),
            task(u"d3"_s, u"daily"_s, u"2026-04-01"_s, u"每天跑步"_s, {{"occurrence", true}, {"seriesActive", true}}),
            task(u"d4"_s, u"daily"_s, u"2026-04-01"_s, u"旧提醒"_s, {{"legacyReminderID", "special-9-2026-04-01-a0"}}),
            task(u"d-next"_s, u"daily"_s, u"2026-04-02"_s, u"明天的事"_s),
            task(u"m-next"_s, u"month"_s, u"2026-05-01"_s, u"下月计划"_s),
        };
        alice->calendars = {
            QJsonObject{{"id", "cal-work"}, {"name", "工作"}, {"color", "#0071E3"}, {"version", 1}},
            QJsonObject{{"id", "cal-home"}, {"name", "家庭"}, {"color", "#34C759"}, {"version", 1}}};
        // The repeat colour differs from both calendar colours, so the tints test can tell that
        // d3's number took it from the preferences.
        alice->preferences = QJsonObject{{"version", 1}, {"repeatColor", "#FF9500"}};
        // Month 4 and day 1 fall on the selected day, which is what produces the generated row on
        // the daily card.
        alice->anniversaries = {QJsonObject{{"id", "ann-1"},
                                            {"version", 1},
                                            {"name", "妈妈生日"},
                                            {"calendar", "solar"},
                                            {"month", 4},
                                            {"day", 1},
                                            {"advances", QJsonArray()},
                                            {"visible", true}}};
        signIn();

        // The day is set before the schedule exists, so the cards are built for 1 April 2026 and
        // not for the current date. The schedule works on the state's context and must be made
        // after the state.
        state = std::make_unique<MainScreenState>(model.get());
        state->navigation()->setDay(QDateTime(selectedDay, QTime(9, 30)));
        home = std::make_unique<OrvHomeSchedule>(state->context());
        home->resize(1200, 820);
        home->show();
        QCoreApplication::processEvents();
    }

    ~Screen()
    {
        // Let toggles and saves still waiting finish before the model goes.
        waitUntil([this] { return !model->busy(); });
        // The schedule goes before the state whose context it was given. In
        // toggleEndsWithTheScreenState both are already gone here, and resetting an empty pointer
        // does nothing.
        home.reset();
    }

    OrvPlanCard *card(PlanScope scope) const { return home->card(scope); }

    // Reads the card's items, not its row widgets, so the list is complete and in order even where
    // a card has not made a widget for each item.
    QStringList ids(PlanScope scope) const
    {
        QStringList list;
        for (const OrvTask &item : card(scope)->items())
            list << item.id;
        return list;
    }

    // Searches the cards in scope order and gives the first match, which is unambiguous because
    // the fixture's ids are unique. The result is null when no card has a row for the id, for
    // example after a deletion or a change of day.
    OrvTaskRow *row(const QString &id) const
    {
        for (PlanScope scope : PlanScope::allCases()) {
            if (OrvTaskRow *found = card(scope)->rowFor(id))
                return found;
        }
        return nullptr;
    }

    // Lets what the cards put off to the next turn run (they follow the model and the screen state
    // a turn later), before a check that something did not happen.
    void settle() { QVERIFY(orvtest::letQueuedCallsRun()); }

    // Declaration order matters: members are destroyed in reverse, so the schedule would go before
    // the state even without the explicit reset in the destructor.
    std::unique_ptr<MainScreenState> state;
    std::unique_ptr<OrvHomeSchedule> home;
};

// Items "t1"… titled "事项 1"…, for a card alone.
OrvPlanCard::Content numberedItems(int count, PlanScope scope)
{
    // Ids and titles count from 1, so item "t400" sits at index 399. The day is the same for
    // whichever scope is asked for, since a card that gets its content directly shows it without
    // choosing by period.
    OrvPlanCard::Content content;
    for (int i = 1; i <= count; ++i) {
        OrvTask item;
        item.id = u"t%1"_s.arg(i);
        item.day = u"2026-03-30"_s;
        item.scope = scope;
        item.title = u"事项 %1"_s.arg(i);
        content.items.append(item);
    }
    return content;
}

// The position is in the widget's own coordinates. Rows report their frames in floating point,
// while QTest takes whole pixels, hence the rounding.
void click(QWidget *widget, const QPointF &position)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, position.toPoint());
}

// A QMenu opens as a top-level window, so it is found without knowing who made it. The first
// visible one wins, which is why the tests close each menu before opening another.
QMenu *shownMenu()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<QMenu *>(widget); menu && menu->isVisible())
            return menu;
    }
    return nullptr;
}

// Opens the row's menu once the row offers it: the rows take the model's busy flag on the next
// refresh.
QMenu *openMenu(OrvTaskRow *row)
{
    // A click made while the menu is disabled would open nothing, so a wait that times out gives
    // null instead of clicking. The row must stay alive during the wait, because the lambda keeps
    // the bare pointer.
    if (!orvtest::waitUntil([row] { return row->look().menuEnabled; }))
        return nullptr;
    // shownMenu() runs while the menu is open, so this relies on the click returning without
    // waiting for a choice.
    click(row, row->menuFrame().center());
    return shownMenu();
}

} // namespace

// Each test builds its own Screen or a bare card, so nothing carries over from one test to the
// next. For a slot with a matching _data slot, Qt Test fills the table first and then runs the
// test once per table row.
class TestPlanCards : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsPerScopeAndPeriod();
    void tintsAndNumbers_data();
    void tintsAndNumbers();
    void pendingDeletionsLeaveTheCards();
    void pairingFollowsTheLayerWidth();
    void emptyCards();
    void cardGeometry();
    void longCardsMakeRowsNearTheView();
    void queuedAndFieldRowsContinueTheNumbering();
    void rowsKeepTheirIdentity();
    void severalChangesInOneTurnRefreshOnce();
    void rowsSpeakTheirParts();
    void doubleClickOnAMarkSendsOneChange();
    void generatedAnniversaryRowCompletes();
    void refusedCompletionLeavesTheMark();
    void staleRowSendsNothing();
    void toggleEndsWithTheScreenState_data();
    void toggleEndsWithTheScreenState();
    void menuChoicesReachTheService();
    void anniversaryMenuSavesOnlyVisibility();
    void deleteAndStopOnlyOpenConfirmations();
    void menuIsDisabledWhileBusy();
};

void TestPlanCards::rowsPerScopeAndPeriod()
{
    Screen screen;
    // m-next belongs to May and stays out. A done item such as m2 remains on its card.
    QCOMPARE(screen.ids(PlanScope::month), (QStringList{u"m1"_s, u"m2"_s}));
    // Wednesday 1 April belongs to the week of Monday 30 March, so w1 is listed although its date
    // is in March, and w-old from 23 March is not.
    QCOMPARE(screen.ids(PlanScope::week), (QStringList{u"w1"_s}));
    // The stored items keep their order and the generated anniversary row comes after them, which
    // makes it number 5.
    QCOMPARE(screen.ids(PlanScope::daily), (QStringList{u"d1"_s, u"d2"_s, u"d3"_s, u"d4"_s, anniversaryRow}));
    // Numbers run from 1 without gaps in display order, done and generated rows included.
    int expected = 0;
    for (OrvTaskRow *row : screen.card(PlanScope::daily)->itemRows())
        QCOMPARE(row->number(), ++expected);
    QCOMPARE(screen.card(PlanScope::daily)->dayCaption(), u"2026年4月1日"_s);
    QCOMPARE(screen.card(PlanScope::month)->dayCaption(), QString());

    // Another day moves every card to its periods.
    screen.state->navigation()->setDay(QDateTime(QDate(2026, 5, 4), QTime(8, 0)));
    // The cards follow the day a turn later, so the first check polls. The two after it need no
    // polling, because one refresh updates all the cards. 4 May 2026 lies in the month that m-next
    // starts, while no week or daily item matches it.
    QTRY_COMPARE_WITH_TIMEOUT(screen.ids(PlanScope::month), (QStringList{u"m-next"_s}), orvtest::patienceMs);
    QVERIFY(screen.ids(PlanScope::week).isEmpty());
    QVERIFY(screen.ids(PlanScope::daily).isEmpty());
}

void TestPlanCards::tintsAndNumbers_data()
{
    // The words "accent", "tint" and "secondary" stand for colours known only once the widgets
    // exist; tintsAndNumbers() resolves them at run time.
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("tint");        // "#rrggbb" or "accent"
    QTest::addColumn<QString>("numberColor"); // "#rrggbb", "tint" or "secondary"
    QTest::addColumn<QString>("numberLabel");
    QTest::addColumn<bool>("editable");

    // The tint follows calendarID to the calendar's colour: d1 names cal-home, which is #34C759.
    // An id without a calendar (d2) and no id at all (m1) both end at the accent colour.
    QTest::newRow("category found") << u"d1"_s << u"#34c759"_s << u"secondary"_s << u"第 1 项"_s << true;
    QTest::newRow("category gone") << u"d2"_s << u"accent"_s << u"secondary"_s << u"第 2 项"_s << true;
    QTest::newRow("no category") << u"m1"_s << u"accent"_s << u"secondary"_s << u"第 1 项"_s << true;
    // A recurring item changes only its number, which takes the repeat colour and a longer spoken
    // label; the tint still follows the category rule.
    QTest::newRow("recurring") << u"d3"_s << u"accent"_s << u"#ff9500"_s << u"第 3 项，循环事项"_s << true;
    // d4 is coloured like the anniversary row because of its legacyReminderID, yet it is a stored
    // item and stays editable. The next row has the same colours with the opposite flag.
    QTest::newRow("legacy reminder id") << u"d4"_s << u"#a63630"_s << u"tint"_s << u"第 4 项"_s << true;
    QTest::newRow("generated anniversary") << anniversaryRow << u"#a63630"_s << u"tint"_s << u"第 5 项"_s << false;
}

void TestPlanCards::tintsAndNumbers()
{
    QFETCH(QString, id);
    QFETCH(QString, tint);
    QFETCH(QString, numberColor);
    QFETCH(QString, numberLabel);
    QFETCH(bool, editable);

    Screen screen;
    OrvTaskRow *row = screen.row(id);
    QVERIFY(row);
    // The accent is read from the schedule's own palette, since the highlight colour depends on
    // the platform and theme.
    const QColor expectedTint = tint == u"accent"_s ? screen.home->palette().color(QPalette::Highlight) : QColor(tint);
    // Comparing rgb() values looks at the eight-bit channels only. Comparing QColor objects could
    // fail for equal colours held in different specs.
    QCOMPARE(row->look().tint.rgb(), expectedTint.rgb());
    if (numberColor == u"tint"_s)
        QCOMPARE(row->numberColor().rgb(), expectedTint.rgb());
    else if (numberColor == u"secondary"_s)
        QCOMPARE(row->numberColor(), OrvTaskRowStyle::secondaryColor(row));
    else
        QCOMPARE(row->numberColor().rgb(), QColor(numberColor).rgb());
    QCOMPARE(row->numberAccessibleText(), numberLabel);
    QCOMPARE(!row->isGenerated(), editable);
}

void TestPlanCards::pendingDeletionsLeaveTheCards()
{
    Screen screen;
    // The marks live only in the screen state; the model still holds both items, which is what
    // lets removePendingDeletion() bring m1 back below.
    screen.state->itemActions()->insertPendingDeletion(u"m1"_s);
    screen.state->itemActions()->insertPendingDeletion(u"d2"_s);
    QTRY_COMPARE_WITH_TIMEOUT(screen.ids(PlanScope::month), (QStringList{u"m2"_s}), orvtest::patienceMs);
    // Numbers are given after hidden items are left out, so m2 moves from 2 to 1.
    QCOMPARE(screen.card(PlanScope::month)->rowFor(u"m2"_s)->number(), 1);
    QCOMPARE(screen.ids(PlanScope::daily), (QStringList{u"d1"_s, u"d3"_s, u"d4"_s, anniversaryRow}));

    screen.state->itemActions()->removePendingDeletion(u"m1"_s);
    // m1 returns to its old place ahead of m2, because the order comes from the model and not from
    // when the mark was removed.
    QTRY_COMPARE_WITH_TIMEOUT(screen.ids(PlanScope::month), (QStringList{u"m1"_s, u"m2"_s}), orvtest::patienceMs);
}

void TestPlanCards::pairingFollowsTheLayerWidth()
{
    Screen screen;
    OrvPlanCard *month = screen.card(PlanScope::month);
    OrvPlanCard *week = screen.card(PlanScope::week);
    OrvPlanCard *daily = screen.card(PlanScope::daily);

    // 739 and 740 are the two sides of the switch from stacked to paired cards, so a change of the
    // threshold by one pixel shows up here.
    screen.home->resize(739, 820);
    // Layout work is posted as events, so the geometry is read only after they have run.
    QCoreApplication::processEvents();
    QVERIFY(!screen.home->isPaired());
    QCOMPARE(month->x(), week->x());
    QVERIFY(week->y() >= month->geometry().bottom() + OrvHomeSchedule::stackSpacing);
    QCOMPARE(month->width(), week->width());
    QVERIFY(month->height() >= OrvPlanCard::minimumPlanHeight);

    screen.home->resize(740, 820);
    QCoreApplication::processEvents();
    QVERIFY(screen.home->isPaired());
    QCOMPARE(month->y(), week->y());
    QCOMPARE(month->width(), week->width());
    QCOMPARE(month->height(), week->height());
    // QRect::right() is x + width - 1, so the + 1 gives the first pixel past the card. A card at x
    // 0 with width 360 has right() 359, and its neighbour starts at 360 plus the spacing. bottom()
    // works the same way in the next check.
    QCOMPARE(week->x(), month->geometry().right() + 1 + OrvHomeSchedule::stackSpacing);
    QCOMPARE(daily->y(), month->geometry().bottom() + 1 + OrvHomeSchedule::stackSpacing);
    // The daily card spans both upper cards and the gap between them, from the left edge of the
    // month card to the right edge of the week card.
    QCOMPARE(daily->width(), week->geometry().right() - month->x() + 1);

    // Wide windows keep the content within its maximum width, centred.
    screen.home->resize(2000, 820);
    QCoreApplication::processEvents();
    QCOMPARE(daily->width(), OrvRoot::scheduleMaxWidth);
}

void TestPlanCards::emptyCards()
{
    Screen screen;
    // 10 June 2026 has no stored item in its month, week or day, and the anniversary falls in
    // April, so all three cards are empty at once.
    screen.state->navigation()->setDay(QDateTime(QDate(2026, 6, 10), QTime(8, 0)));
    for (PlanScope scope : PlanScope::allCases()) {
        OrvPlanCard *card = screen.card(scope);
        // Each card is polled because the refresh comes a turn after setDay().
        QTRY_VERIFY_WITH_TIMEOUT(!card->hasContent(), orvtest::patienceMs);
        QVERIFY(card->emptyLabel()->isVisible());
        QCOMPARE(card->emptyLabel()->text(), u"暂无事项"_s);
    }
    QVERIFY(screen.card(PlanScope::week)->heightForWidth(400) >= OrvPlanCard::minimumPlanHeight);
}

void TestPlanCards::cardGeometry()
{
    // This card stands alone without a schedule, so the test gives it its content, its environment
    // and its size by hand.
    OrvPlanCard card(PlanScope::week);
    card.resize(420, 100);
    OrvPlanCard::Environment environment;
    environment.accent = Qt::blue;
    card.setContent({}, environment);
    // The result is the minimum although the card is only 100 high at this point: the height for a
    // width comes from the content, not from the current size.
    QCOMPARE(card.heightForWidth(420), OrvPlanCard::minimumPlanHeight);

    // With rows the card ends with its closing divider, without bottom padding.
    OrvPlanCard::Content content = numberedItems(100, PlanScope::week);
    // Twenty copies of a five-character text make a title of 100 characters, too long for one line
    // at a width of 420.
    content.items[0].title = QString(u"很长的标题"_s).repeated(20);
    card.setContent(content, environment);
    card.resize(420, card.heightForWidth(420));
    const QList<OrvTaskRow *> &rows = card.itemRows();
    // The first + 1 turns the inclusive bottom() into the edge below the last row; the second is
    // the one pixel of the closing divider. A last row with bottom() 100 gives a card 102 high.
    QCOMPARE(card.height(), rows.constLast()->geometry().bottom() + 1 + 1);
    // A wrapped title makes its row taller; short ones keep the minimum height.
    QVERIFY(rows.first()->height() > OrvTaskRowStyle::minimumHeight);
    // One wrapped title must not stretch the rows after it. The check that follows compares
    // indexes 98 and 99, which are numbers 99 and 100: the third digit moves the title 10 pixels
    // to the right.
    QCOMPARE(rows.at(1)->height(), OrvTaskRowStyle::minimumHeight);
    // Row 100 has the wider number column.
    QCOMPARE(rows.at(99)->titleRect().left() - rows.at(98)->titleRect().left(), 10);
}

void TestPlanCards::longCardsMakeRowsNearTheView()
{
    QWidget window;
    window.resize(500, 600);
    auto *card = new OrvPlanCard(PlanScope::month, &window);
    int scroll = 0;
    // The card asks this function for the visible part in its own coordinates. It reads the
    // variable afresh on each call, so the test scrolls by assigning to scroll and then calling
    // updateVisibleRows().
    card->setVisibleAreaSource([&scroll] { return QRect(0, scroll, 420, 600); });
    const OrvPlanCard::Content content = numberedItems(500, PlanScope::month);
    OrvPlanCard::Environment environment;
    environment.accent = Qt::blue;
    card->setContent(content, environment);
    card->setGeometry(0, 0, 420, card->heightForWidth(420));
    window.show();
    QCoreApplication::processEvents();

    // The items are all there from the start; only the widgets are made as the view needs them.
    QCOMPARE(card->items().size(), 500);
    QVERIFY(card->rowFor(u"t1"_s) && card->rowFor(u"t1"_s)->isVisible());
    // Rows just below the view follow once the card has painted.
    QTRY_VERIFY_WITH_TIMEOUT(card->rowFor(u"t20"_s), orvtest::patienceMs);
    // The view of 600 pixels holds about 15 rows of 40, so the bound of 60 leaves room for a
    // margin around it while still ruling out a widget for each of the 500 items.
    QVERIFY(card->itemRows().size() < 60);
    QVERIFY(!card->rowFor(u"t400"_s));
    // Rows are placed by the items' heights, made or not: row 400 sits where 399 rows end.
    QCOMPARE(card->heightForWidth(420), 20 + OrvPlanCard::addButtonSize.height() + 10 + 1 + 500 * 40);

    // The editor has no parent yet; the row becomes its parent in setTitleEditor(), as
    // rowsKeepTheirIdentity() checks, and then owns it.
    QWidget *editor = new QWidget;
    card->rowFor(u"t1"_s)->setTitleEditor(editor);
    // 399 rows of 40 make 15960, so with the card's header above the rows, row 400 lies just
    // inside the top of the view.
    scroll = 399 * 40;
    card->updateVisibleRows();
    OrvTaskRow *far = card->rowFor(u"t400"_s);
    QVERIFY(far && far->isVisible());
    QCOMPARE(far->number(), 400);
    // The offset before the first row is 20, the add button, 10 and 1. The 399 rows above count in
    // full although most have no widget.
    QCOMPARE(far->y(), 20 + OrvPlanCard::addButtonSize.height() + 10 + 1 + 399 * 40);
    // A row that leaves the view is hidden but kept, so rowFor() still finds it.
    QVERIFY(!card->rowFor(u"t2"_s)->isVisible());
    QVERIFY(card->rowFor(u"t1"_s)->isVisible()); // it holds an editor
    // ensureRow() gives a row on demand outside the view: number 250 starts near 9960, far above
    // the scrolled area, and still carries its number from the item list.
    QCOMPARE(card->ensureRow(u"t250"_s)->number(), 250);
}

void TestPlanCards::queuedAndFieldRowsContinueTheNumbering()
{
    Screen screen;
    // The target pairs a scope with the first day of its period, so the week entry below uses
    // Monday 30 March and not the selected day.
    const InlineTarget daily{PlanScope::daily, u"2026-04-01"_s};
    const QUuid waiting = QUuid::createUuid();
    const QUuid failed = QUuid::createUuid();
    // The last value of an entry marks a failed upload, and only such an entry gets a retry
    // button. The week entry sits between the two daily ones, so each card must pick out its own.
    // The markup in the first text must come back unchanged as plain characters.
    screen.state->dayPlanEdit()->setInlineQueue({{waiting, daily, u"<b>新事项</b>"_s, false},
                                                 {QUuid::createUuid(), {PlanScope::week, u"2026-03-30"_s}, u"周"_s, false},
                                                 {failed, daily, u"没传上"_s, true}});
    screen.state->dayPlanEdit()->setInlineTarget(daily);

    OrvPlanCard *card = screen.card(PlanScope::daily);
    QTRY_COMPARE_WITH_TIMEOUT(card->queuedRows().size(), 2, orvtest::patienceMs);
    QCOMPARE(card->queuedRows().at(0)->text(), u"<b>新事项</b>"_s);
    // The daily card has five item rows, so the queue continues with 6 and 7 and the entry field
    // takes 8. The week card has only w1, so its queued row is 2.
    QCOMPARE(card->queuedRows().at(0)->number(), 6);
    QVERIFY(!card->queuedRows().at(0)->retryButton());
    QCOMPARE(card->queuedRows().at(1)->number(), 7);
    QVERIFY(card->queuedRows().at(1)->retryButton());
    QVERIFY(card->fieldRow());
    QCOMPARE(card->fieldRow()->number(), 8);
    QCOMPARE(screen.card(PlanScope::week)->queuedRows().size(), 1);
    QCOMPARE(screen.card(PlanScope::week)->queuedRows().at(0)->number(), 2);
    // The field appears only on the card that the inline target names.
    QVERIFY(!screen.card(PlanScope::week)->fieldRow());

    QSignalSpy retries(screen.home.get(), &OrvHomeSchedule::retryRequested);
    QTest::mouseClick(card->queuedRows().at(1)->retryButton(), Qt::LeftButton);
    QCOMPARE(retries.size(), 1);
    // The signal carries the id of the entry and not its position, so the receiver finds it even
    // if the queue has changed.
    QCOMPARE(retries.first().first().value<QUuid>(), failed);

    QSignalSpy opens(screen.home.get(), &OrvHomeSchedule::inlineRequested);
    QTest::mouseClick(screen.card(PlanScope::week)->addButton(), Qt::LeftButton);
    QCOMPARE(opens.size(), 1);
    // The enumerator is wrapped in PlanScope because QCOMPARE needs the same type on both sides.
    QCOMPARE(opens.first().at(0).value<PlanScope>(), PlanScope(PlanScope::week));
    // The add button asks for the card's own period, the Monday, although the selected day is the
    // Wednesday.
    QCOMPARE(opens.first().at(1).toString(), u"2026-03-30"_s);
    QCOMPARE(screen.card(PlanScope::week)->addButton()->accessibleName(), u"添加本周计划"_s);
}

void TestPlanCards::rowsKeepTheirIdentity()
{
    Screen screen;
    // The address is kept to prove later that the same widget was reused. A row made anew would
    // lose the title editor and whatever was being typed in it.
    OrvTaskRow *before = screen.row(u"d2"_s);
    QWidget *editor = new QWidget;
    before->setTitleEditor(editor);

    LocalService::Account *alice = screen.service.findAccount(orvtest::ServiceFixture::account);
    // Putting d0 first moves d2 from number 2 to 3, so the test fails if rows are matched by
    // position instead of by id.
    alice->tasks.prepend(task(u"d0"_s, u"daily"_s, u"2026-04-01"_s, u"新来的"_s));
    QVERIFY(orvtest::await(screen.model->refresh()));

    QTRY_COMPARE_WITH_TIMEOUT(screen.ids(PlanScope::daily).first(), u"d0"_s, orvtest::patienceMs);
    QCOMPARE(screen.row(u"d2"_s), before);
    QCOMPARE(before->number(), 3);
    QCOMPARE(before->titleEditor(), editor);
    QCOMPARE(editor->parentWidget(), before);

    // A click on a painted title announces the item, for the title editing.
    QSignalSpy titles(screen.home.get(), &OrvHomeSchedule::titleClicked);
    OrvTaskRow *plain = screen.row(u"d1"_s);
    // The offset of 4 pixels moves the click from the corner of the title's frame to a point
    // inside it.
    QTest::mouseClick(plain, Qt::LeftButton, {}, plain->titleRect().topLeft() + QPoint(4, 4));
    QCOMPARE(titles.size(), 1);
    QCOMPARE(titles.first().at(1).value<OrvTask>().id, u"d1"_s);
    OrvTaskRow *generated = screen.row(anniversaryRow);
    QTest::mouseClick(generated, Qt::LeftButton, {}, generated->titleRect().topLeft() + QPoint(4, 4));
    // The count stays at 1: a click on the title of a generated row announces nothing, since such
    // a row has no title to edit.
    QCOMPARE(titles.size(), 1);
}

void TestPlanCards::severalChangesInOneTurnRefreshOnce()
{
    Screen screen;
    // Refreshes still waiting from the construction are let through first, otherwise they would be
    // counted below.
    screen.settle();
    OrvTaskRow *row = screen.row(u"d1"_s);
    const int before = screen.home->refreshCount();
    // These four calls reach the schedule by different ways: two through the screen state and two
    // through signals of the model, which are emitted although its data is unchanged. They have to
    // collapse into one refresh.
    screen.state->dayPlanEdit()->setPendingTaskTitles({{u"d1"_s, u"改好的标题"_s}});
    screen.state->itemActions()->insertPendingDeletion(u"m1"_s);
    Q_EMIT screen.model->tasksChanged();
    Q_EMIT screen.model->busyChanged();
    // Nothing moved yet: the refresh waits for the next turn.
    QCOMPARE(row->titleText(), u"写周报"_s);
    QCOMPARE(screen.ids(PlanScope::month).size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(screen.home->refreshCount(), before + 1, orvtest::patienceMs);
    // The poll above stops as soon as the count reaches before + 1. Another turn gives a second
    // refresh the chance to appear before the count is compared again.
    screen.settle();
    QCOMPARE(screen.home->refreshCount(), before + 1);
    QCOMPARE(row->titleText(), u"改好的标题"_s);
    QCOMPARE(screen.ids(PlanScope::month).size(), 1);
}

void TestPlanCards::rowsSpeakTheirParts()
{
    Screen screen;
    // The row is painted as one widget, so its parts reach assistive technology as child
    // interfaces. Their order is mark, number, title and menu.
    auto names = [](QWidget *row) {
        QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(row);
        QStringList list;
        for (int i = 0; i < interface->childCount(); ++i)
            list << interface->child(i)->text(QAccessible::Name);
        return list;
    };
    QCOMPARE(names(screen.row(u"d3"_s)), (QStringList{u"标记完成"_s, u"第 3 项，循环事项"_s, u"每天跑步"_s, u"事项设置"_s}));
    // The label names what pressing will do and not the present state, so the done item d2 offers
    // to mark itself as not done.
    QCOMPARE(names(screen.row(u"d2"_s)).first(), u"标记未完成"_s);

    // Pressing the mark from assistive technology toggles the item.
    QAccessibleInterface *mark = QAccessible::queryAccessibleInterface(screen.row(u"d1"_s))->child(0);
    QCOMPARE(mark->role(), QAccessible::Button);
    mark->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The request proves that the action takes the same way as a click on the mark, down to the
    // service.
    QVERIFY(waitForRequests(screen.service, "PATCH", u"v1/tasks/d1"_s));
}

void TestPlanCards::doubleClickOnAMarkSendsOneChange()
{
    Screen screen;
    OrvTaskRow *row = screen.row(u"d1"_s);
    QCOMPARE(row->completionAccessibleText(), u"标记完成"_s);
    // No wait stands between the two clicks, so the second arrives while the first change is still
    // pending and has to be dropped. Taken as a new toggle, it would send a second PATCH.
    click(row, row->markFrame().center());
    click(row, row->markFrame().center());
    QVERIFY(waitUntil([&] { return screen.state->itemActions()->pendingCompletions().isEmpty(); }));
    // The row follows the model on a later turn than the end of the pending completion, so this
    // needs its own wait.
    QVERIFY(waitUntil([&] { return screen.row(u"d1"_s)->task().done; }));
    QCOMPARE(countRequests(screen.service, "PATCH", u"v1/tasks/d1"_s), 1);
    const QJsonObject body = requestsTo(screen.service, u"v1/tasks/d1"_s).first().json();
    QCOMPARE(body.value("done").toBool(), true);
    // The version sent is the one the item was loaded with.
    QCOMPARE(body.value("version").toInt(), 1);
    QCOMPARE(screen.row(u"d1"_s)->completionAccessibleText(), u"标记未完成"_s);

    // Clicking again later completes the change back.
    click(screen.row(u"d1"_s), screen.row(u"d1"_s)->markFrame().center());
    QVERIFY(waitUntil([&] { return !screen.row(u"d1"_s)->task().done; }));
    // The count covers both rounds: one request for the double click and one for the change back.
    QCOMPARE(countRequests(screen.service, "PATCH", u"v1/tasks/d1"_s), 2);
}

void TestPlanCards::generatedAnniversaryRowCompletes()
{
    Screen screen;
    OrvTaskRow *row = screen.row(anniversaryRow);
    QVERIFY(row && row->isGenerated());
    click(row, row->markFrame().center());
    // A generated row has no stored task behind it, so its completion goes to the occurrence
    // endpoint; the last check confirms that no task was patched under its id.
    QVERIFY(waitForRequests(screen.service, "POST", u"v1/schedule/anniversary-occurrence"_s));
    const QJsonObject body = requestsTo(screen.service, u"v1/schedule/anniversary-occurrence"_s).first().json();
    QCOMPARE(body.value("id").toString(), anniversaryRow);
    QCOMPARE(body.value("done").toBool(), true);
    // No occurrence is stored for this row yet, and that is sent as version 0.
    QCOMPARE(body.value("version").toInt(), 0);
    // The poll may run between refreshes, so it checks that the row is there before reading it.
    QVERIFY(waitUntil([&] { return screen.row(anniversaryRow) && screen.row(anniversaryRow)->task().done; }));
    QVERIFY(screen.state->itemActions()->pendingCompletions().isEmpty());
    QCOMPARE(countRequests(screen.service, "PATCH", u"v1/tasks/"_s + anniversaryRow), 0);
}

void TestPlanCards::refusedCompletionLeavesTheMark()
{
    Screen screen;
    // The reply is set up before the click and applies to the next matching PATCH only.
    screen.service.scriptNext("PATCH", u"v1/tasks/d1"_s, orvtest::failureReply(500, u"暂不可用"_s));
    OrvTaskRow *row = screen.row(u"d1"_s);
    click(row, row->markFrame().center());
    // A refusal has to clear the pending mark as well, or the row could not be toggled again.
    QVERIFY(waitUntil([&] { return screen.state->itemActions()->pendingCompletions().isEmpty(); }));
    QCOMPARE(countRequests(screen.service, "PATCH", u"v1/tasks/d1"_s), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!screen.row(u"d1"_s)->task().done, orvtest::patienceMs);
    // The text shown to the user is the one from the service's reply.
    QCOMPARE(screen.model->message(), std::optional<QString>(u"暂不可用"_s));
}

void TestPlanCards::staleRowSendsNothing()
{
    Screen screen;
    // The row still shows d1 open while the model already holds it done (another device).
    OrvTask shown = screen.row(u"d1"_s)->task();
    // Only this copy changes: the model still holds d1 as open. The disagreement between the two
    // is what must stop the toggle before it sends anything.
    shown.done = true;
    orvtest::await(TaskCompletion(screen.state->context()).toggleTaskCompletion(shown, false));
    screen.settle();
    QCOMPARE(countRequests(screen.service, "PATCH", u"v1/tasks/d1"_s), 0);
    QVERIFY(screen.state->itemActions()->pendingCompletions().isEmpty());
    // The toggle is dropped silently, without a message to the user.
    QCOMPARE(screen.model->message(), std::nullopt);

    // An occurrence changed since the row was drawn, or deleted, takes no completion either.
    LocalService::Account *alice = screen.service.findAccount(orvtest::ServiceFixture::account);
    alice->occurrences = {QJsonObject{{"id", anniversaryRow}, {"version", 2}, {"done", false}}};
    QVERIFY(orvtest::await(screen.model->refresh()));
    // Confirms that the refresh brought in version 2; otherwise the next toggle might be dropped
    // for another reason than the version.
    QCOMPARE(screen.model->anniversaryOccurrences().value(anniversaryRow).version, 2);
    OrvTask row;
    row.id = anniversaryRow;
    row.day = u"2026-04-01"_s;
    // The row is one version behind the occurrence in the model, as if drawn before the change.
    row.version = 1;
    const TaskCompletion actions(screen.state->context());
    orvtest::await(actions.toggleTaskCompletion(row, true));
    alice->occurrences = {QJsonObject{{"id", anniversaryRow}, {"version", 2}, {"deleted", true}}};
    QVERIFY(orvtest::await(screen.model->refresh()));
    // The versions now agree, so only the deletion can be the reason for dropping this toggle.
    row.version = 2;
    orvtest::await(actions.toggleTaskCompletion(row, true));
    // One count at the end covers both attempts, the outdated version and the deleted occurrence.
    QCOMPARE(countRequests(screen.service, "POST", u"v1/schedule/anniversary-occurrence"_s), 0);
}

// A toggle is a task of the screen's state (whose pending completions it keeps), not of the
// TaskCompletion made for the click. The state goes while the toggle waits for the model to be
// idle or for its request: the toggle ends there without touching it, and only a request sent
// before reached the service.
void TestPlanCards::toggleEndsWithTheScreenState_data()
{
    QTest::addColumn<bool>("idleWait");
    QTest::addColumn<int>("sent");
    // The model is held by another operation, so the toggle has not sent its PATCH when the state
    // goes, and none may follow.
    QTest::newRow("the model's idle wait") << true << 0;
    // Here the PATCH is already with the service when the state goes, and it cannot be taken back.
    QTest::newRow("the completion's request") << false << 1;
}

void TestPlanCards::toggleEndsWithTheScreenState()
{
    QFETCH(bool, idleWait);
    QFETCH(int, sent);
    Screen screen;
    std::optional<QCoro::Task<bool>> other;
    if (idleWait) {
        // Another operation holds the model.
        screen.service.scriptNext("GET", u"v1/tasks"_s, orvtest::heldReply());
        // The task is kept in other until the end of the test, while its held reply keeps the
        // model busy. Waiting for the GET makes sure of that before the toggle starts.
        other.emplace(screen.model->refresh());
        QVERIFY(waitForRequests(screen.service, "GET", u"v1/tasks"_s));
    } else {
        screen.service.scriptNext("PATCH", u"v1/tasks/d1"_s, orvtest::heldReply());
    }
    // The TaskCompletion is a temporary that is gone after this statement, while the toggle goes
    // on. The toggle also has to start by itself, since nothing awaits it before its request is
    // expected below.
    orv::GuardedTask<> toggling =
        TaskCompletion(screen.state->context()).toggleTaskCompletion(screen.row(u"d1"_s)->task(), false);
    if (!idleWait)
        QVERIFY(waitForRequests(screen.service, "PATCH", u"v1/tasks/d1"_s));

    // The cards go first, as they do with the screen.
    screen.home.reset();
    // The model belongs to the fixture and outlives the state, so the held operation can still
    // finish.
    screen.state.reset();
    // The reply is released only now, so that the toggle wakes up with its state already gone.
    screen.service.releaseHeld();
    QVERIFY(waitUntil([&] { return toggling.isReady(); }));
    // isReady() only says that the toggle has ended; awaiting it is what brings out the exception
    // it ended with.
    QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, orvtest::await(std::move(toggling)));
    // The model must come to rest before the count, so that a request sent late would be included.
    QVERIFY(orvtest::waitUntilSettled(*screen.model));
    QCOMPARE(countRequests(screen.service, "PATCH", u"v1/tasks/d1"_s), sent);
}

void TestPlanCards::menuChoicesReachTheService()
{
    Screen screen;
    // A week item whose week began in the previous month saves with the selected day's month.
    QMenu *menu = openMenu(screen.row(u"w1"_s));
    QVERIFY(menu);
    // The path names the submenu first and the entry last.
    orvtest::menuAction(menu, {u"选择日历分类"_s, u"家庭"_s})->trigger();
    // trigger() runs the action without closing the menu, as a real click would, so shownMenu()
    // could find this one again.
    menu->close();
    QVERIFY(waitForRequests(screen.service, "PATCH", u"v1/tasks/w1"_s));
    QVERIFY(waitUntil([&] { return !screen.model->busy(); }));
    QJsonObject body = requestsTo(screen.service, u"v1/tasks/w1"_s).first().json();
    // The whole body is compared: besides the new category it carries the item's visibility and
    // its missing rule as null, and nothing else.
    QCOMPARE(body, (QJsonObject{{"version", 1}, {"hidden", false}, {"calendarID", "cal-home"},
                                {"recurrence", QJsonValue::Null}}));
    QVERIFY(waitUntil([&] { return screen.row(u"w1"_s)->task().calendarID == u"cal-home"_s; }));

    // A new rule fetches the header month again.
    screen.service.clearRequests();
    // The wait inside openMenu() matters here, since the previous save has only just ended and the
    // row may not have its menu enabled yet.
    menu = openMenu(screen.row(u"w1"_s));
    orvtest::menuAction(menu, {u"循环设置"_s, u"按周循环"_s, u"每隔 2 周"_s})->trigger();
    menu->close();
    QVERIFY(waitForRequests(screen.service, "POST", u"v1/schedule/range"_s));
    body = requestsTo(screen.service, u"v1/tasks/w1"_s).first().json();
    // A rule is sent as a unit and an interval, so "every 2 weeks" becomes weekly with 2. The
    // category saved before goes along unchanged.
    QCOMPARE(body.value("recurrence").toObject(), (QJsonObject{{"unit", "weekly"}, {"interval", 2}}));
    QCOMPARE(body.value("calendarID").toString(), u"cal-home"_s);
    // The month asked for is that of the selected day, April, although the item's own date is 30
    // March.
    QCOMPARE(requestsTo(screen.service, u"v1/schedule/range"_s).first().json(),
             (QJsonObject{{"month", "2026-04-01"}}));

    // The picture visibility of an ordinary item keeps its category and rule.
    QVERIFY(waitUntil([&] { return !screen.model->busy(); }));
    screen.service.clearRequests();
    menu = openMenu(screen.row(u"d1"_s));
    orvtest::menuAction(menu, {u"截图中显示"_s})->trigger();
    menu->close();
    QVERIFY(waitForRequests(screen.service, "PATCH", u"v1/tasks/d1"_s));
    body = requestsTo(screen.service, u"v1/tasks/d1"_s).first().json();
    // The item was visible, so one choice sends hidden as true. Category and rule are repeated as
    // they were, because a save carries all the settings together.
    QCOMPARE(body, (QJsonObject{{"version", 1}, {"hidden", true}, {"calendarID", "cal-home"},
                                {"recurrence", QJsonValue::Null}}));
}

void TestPlanCards::anniversaryMenuSavesOnlyVisibility()
{
    Screen screen;
    QMenu *menu = openMenu(screen.row(anniversaryRow));
    QVERIFY(menu);
    // The short menu has two entries, without the category and recurrence submenus that ordinary
    // items offer.
    QCOMPARE(menu->actions().size(), 2);
    orvtest::menuAction(menu, {u"截图中显示"_s})->trigger();
    menu->close();
    QVERIFY(waitForRequests(screen.service, "POST", u"v1/schedule/anniversary-occurrence"_s));
    // The exact comparison shows that neither a category nor a rule is sent, nor a done value that
    // could change the completion.
    QCOMPARE(requestsTo(screen.service, u"v1/schedule/anniversary-occurrence"_s).first().json(),
             (QJsonObject{{"hidden", true}, {"id", anniversaryRow}, {"version", 0}}));
    QVERIFY(waitUntil([&] { return !screen.model->busy(); }));
    QCOMPARE(countRequests(screen.service, "PATCH", u"v1/tasks/"_s + anniversaryRow), 0);

    // An item that only carries a legacy reminder id has the short menu but saves as an item.
    screen.service.clearRequests();
    menu = openMenu(screen.row(u"d4"_s));
    QCOMPARE(menu->actions().size(), 2);
    orvtest::menuAction(menu, {u"截图中显示"_s})->trigger();
    menu->close();
    QVERIFY(waitForRequests(screen.service, "PATCH", u"v1/tasks/d4"_s));
    // d4 takes the task endpoint: the legacy id decides how the menu looks, and being a stored
    // item decides where the change is saved.
    QCOMPARE(requestsTo(screen.service, u"v1/tasks/d4"_s).first().json().value("hidden").toBool(), true);
}

void TestPlanCards::deleteAndStopOnlyOpenConfirmations()
{
    Screen screen;
    QMenu *menu = openMenu(screen.row(u"d3"_s));
    orvtest::menuAction(menu, {u"循环设置"_s, u"取消循环"_s})->trigger();
    menu->close();
    // The choice only records which item the confirmation is about; the recurrence itself is left
    // alone.
    QCOMPARE(screen.state->itemActions()->stoppingRecurrence()->id, u"d3"_s);

    menu = openMenu(screen.row(u"d1"_s));
    orvtest::menuAction(menu, {u"删除事项"_s})->trigger();
    menu->close();
    QCOMPARE(screen.state->itemActions()->deletingTask()->id, u"d1"_s);
    // A reload through the model is the marker: a deletion started would hold it or reach the
    // service first.
    QVERIFY(orvtest::await(screen.model->refresh()));
    // The single request is the reload's own, so neither the stop nor the deletion has sent
    // anything.
    QCOMPARE(screen.service.requests().size(), 1);
}

void TestPlanCards::menuIsDisabledWhileBusy()
{
    Screen screen;
    // The held reply keeps the model busy for as long as the test needs.
    screen.service.scriptNext("GET", u"v1/tasks"_s, orvtest::heldReply());
    auto reload = screen.model->refresh();
    QVERIFY(waitForRequests(screen.service, "GET", u"v1/tasks"_s));
    OrvTaskRow *row = screen.row(u"d1"_s);
    // The row takes over the busy flag on the next refresh and not at once, so the state is polled
    // before the click.
    QTRY_VERIFY_WITH_TIMEOUT(!row->look().menuEnabled, orvtest::patienceMs);
    click(row, row->menuFrame().center());
    QVERIFY(!shownMenu());
    screen.service.releaseHeld();
    QVERIFY(waitUntil([&] { return !screen.model->busy(); }));
    // Idle and enabled again are two steps: the model ends its work first and the row follows with
    // a later refresh.
    QTRY_VERIFY_WITH_TIMEOUT(screen.row(u"d1"_s)->look().menuEnabled, orvtest::patienceMs);
}

// The macro makes the QApplication that the widgets need and runs the slots. The class is declared
// in a source file, so its generated meta-object code has to be included after it.
QTEST_MAIN(TestPlanCards)
#include "tst_plan_cards.moc"
