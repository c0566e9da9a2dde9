// The task settings menu: its items, checks and enabled states for each kind of row, and what
// each choice hands to the row's actions. What the service receives for each choice is covered
// by the plan card suite, which opens this menu from real rows.

#include "menu_actions.h"
#include "settings/native_task_settings_menu.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One call of the menu's save action, its three values kept in the order the callback receives
// them. A save carries the row's whole settings and not just the one that changed, so choices()
// can compare the full triple and notice a value that got lost. An empty optional means no
// category, or no repeat rule.
struct Saved
{
    bool hidden = false;
    std::optional<QString> calendarID;
    std::optional<NativeRepeatRule> rule;
};

// The menu under test with recorders for its three actions.
struct Harness
{
    // Builds the menu value with three recorders, then makes the real menu from it. The recorders
    // capture this, so a harness has to stay where it was built: a moved one would go on writing
    // to the old address. The lists and counters are initialised after the menu, so no action may
    // run during construction.
    explicit Harness(const OrvTask &task, bool anniversary = false, QList<NativeCalendar> calendars = defaults())
        : menuValue(
              task, std::move(calendars), anniversary,
              [this](bool hidden, std::optional<QString> id, std::optional<NativeRepeatRule> rule) {
                  // The braces fill Saved by position, so the order of its fields has to match the
                  // callback's parameters.
                  saves.append({hidden, std::move(id), std::move(rule)});
              },
              [this] { ++deletes; }, [this] { ++stops; }),
          menu(menuValue.makeMenu())
    {
    }

    // Static because it serves as a default argument of the constructor, where no object exists
    // yet to call it on. The ids cal-work and cal-home are the ones the tests file tasks under.
    static QList<NativeCalendar> defaults()
    {
        return {{u"cal-work"_s, u"工作"_s, u"#0071E3"_s, 1}, {u"cal-home"_s, u"家庭"_s, u"#34C759"_s, 1}};
    }

    // Has to be declared before menu: members are initialised in declaration order, and menu is
    // made by calling makeMenu() on this one. It also outlives the menu on destruction.
    NativeTaskSettingsMenu menuValue;
    std::unique_ptr<QMenu> menu;
    QList<Saved> saves;
    int deletes = 0;
    int stops = 0;
};

// One line per item: its text, "✓" when checked, "(off)" when it cannot be chosen, ">" for a
// submenu.
QStringList describe(const QMenu *menu)
{
    // Reads one level only. A submenu shows up as its title with ">", and its own lines need
    // another call on that submenu.
    QStringList lines;
    for (QAction *action : menu->actions()) {
        // Separators are left out, so the expected lists fix the order of the items but not where
        // the dividing lines stand.
        if (action->isSeparator())
            continue;
        QString line = action->text();
        // The marks are appended in a fixed order, submenu, check, disabled, and the expected
        // strings have to follow it. The check and disabled marks bring their own leading space,
        // the submenu mark does not.
        if (action->menu())
            line += u'>';
        if (action->isChecked())
            line += u" ✓"_s;
        if (!action->isEnabled())
            line += u" (off)"_s;
        lines.append(line);
    }
    return lines;
}

// A plain row without category, rule or hidden flag. The scope is what the repeat submenu depends
// on: month and week items are offered one unit each, daily items five.
OrvTask item(PlanScope scope)
{
    OrvTask task;
    task.id = u"t-1"_s;
    task.day = u"2026-03-02"_s;
    task.title = u"写周报"_s;
    task.version = 3;
    task.scope = scope;
    return task;
}

// Works on its own copy, so the task passed in stays without a rule and can be used again. Both
// fields are set because the menu looks at them separately: a row can belong to an active series
// and carry no rule itself.
OrvTask withRule(OrvTask task, const QString &unit, qint64 interval)
{
    task.recurrence = NativeRepeatRule{unit, interval};
    task.seriesActive = true;
    return task;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// its namesake, which then runs once per row.
class TestTaskSettingsMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void structure_data();
    void structure();
    void categoryChecks();
    void intervalsRunFromOneToNinetyNine();
    void choices_data();
    void choices();
    void deleteAndStopOnlyCallTheirActions();
};

// Each row gives the top level and the repeat submenu as describe() prints them. An empty repeat
// list means that neither the repeat nor the category submenu exists, not that one of them is
// empty.
void TestTaskSettingsMenu::structure_data()
{
    QTest::addColumn<OrvTask>("task");
    QTest::addColumn<bool>("anniversary");
    QTest::addColumn<QStringList>("top");
    QTest::addColumn<QStringList>("repeat");

    const QStringList fullTop{u"选择日历分类>"_s, u"截图中显示 ✓"_s, u"循环设置>"_s, u"删除事项"_s};
    QTest::newRow("month item") << item(PlanScope::month) << false << fullTop
                                << QStringList{u"不循环 (off)"_s, u"按月循环>"_s};
    QTest::newRow("week item") << item(PlanScope::week) << false << fullTop
                               << QStringList{u"不循环 (off)"_s, u"按周循环>"_s};
    QTest::newRow("daily item") << item(PlanScope::daily) << false << fullTop
                                << QStringList{u"不循环 (off)"_s, u"按天循环>"_s, u"按周循环>"_s, u"按月循环>"_s,
                                               u"按季度循环>"_s, u"按年循环>"_s};
    // A row that already repeats shows its present rule as a disabled line and the item that stops
    // it. The unit submenus are gone, so a new interval is not offered beside a running one.
    QTest::newRow("daily item with a rule") << withRule(item(PlanScope::daily), u"weekly"_s, 2) << false << fullTop
                                            << QStringList{u"每隔 2 周 (off)"_s, u"取消循环"_s};
    // The series is active but the row has no rule, so there is no interval to print and only the
    // stop item remains.
    OrvTask occurrence = item(PlanScope::daily);
    occurrence.seriesActive = true;
    QTest::newRow("active series without a rule") << occurrence << false << fullTop << QStringList{u"取消循环"_s};
    // A week item knows only weeks, so a daily rule finds no unit name. The text ends after the
    // number as "每隔 3 ", and describe() adds " (off)", which is why the expected string has two
    // spaces.
    QTest::newRow("rule outside the scope's units") << withRule(item(PlanScope::week), u"daily"_s, 3) << false
                                                    << fullTop << QStringList{u"每隔 3  (off)"_s, u"取消循环"_s};
    // Hiding only takes the check off "截图中显示". The item stays, so the row can be shown again.
    OrvTask hidden = item(PlanScope::daily);
    hidden.hidden = true;
    QTest::newRow("hidden item") << hidden << false
                                 << QStringList{u"选择日历分类>"_s, u"截图中显示"_s, u"循环设置>"_s, u"删除事项"_s}
                                 << QStringList{u"不循环 (off)"_s, u"按天循环>"_s, u"按周循环>"_s, u"按月循环>"_s,
                                                u"按季度循环>"_s, u"按年循环>"_s};
    // The task has a yearly rule on purpose: the anniversary form drops the category and repeat
    // submenus even then.
    QTest::newRow("anniversary menu") << withRule(item(PlanScope::daily), u"yearly"_s, 1) << true
                                      << QStringList{u"截图中显示 ✓"_s, u"删除事项"_s} << QStringList();
}

void TestTaskSettingsMenu::structure()
{
    QFETCH(OrvTask, task);
    QFETCH(bool, anniversary);
    QFETCH(QStringList, top);
    QFETCH(QStringList, repeat);

    Harness harness(task, anniversary);
    QCOMPARE(describe(harness.menu.get()), top);
    // Looked up before the branch because the two cases want opposite results: a null action for
    // the anniversary form, a real submenu for the others.
    QAction *repeatMenu = orvtest::menuAction(harness.menu.get(), {u"循环设置"_s});
    if (repeat.isEmpty()) {
        QVERIFY(!repeatMenu);
        QVERIFY(!orvtest::menuAction(harness.menu.get(), {u"选择日历分类"_s}));
    } else {
        QVERIFY(repeatMenu && repeatMenu->menu());
        QCOMPARE(describe(repeatMenu->menu()), repeat);
    }
}

// Follows the check in the category submenu through four cases: no category, a known one, a name
// with an ampersand, and no categories to offer. Each block has its own harness, because the menu
// is built once, from the task and list given at construction.
void TestTaskSettingsMenu::categoryChecks()
{
    OrvTask task = item(PlanScope::daily);
    {
        Harness harness(task);
        QCOMPARE(describe(orvtest::menuAction(harness.menu.get(), {u"选择日历分类"_s})->menu()),
                 (QStringList{u"工作"_s, u"家庭"_s}));
    }
    // The two blocks before and after this line differ only in the category, so the check on "家庭"
    // can come from nothing else.
    task.calendarID = u"cal-home"_s;
    {
        Harness harness(task);
        QCOMPARE(describe(orvtest::menuAction(harness.menu.get(), {u"选择日历分类"_s})->menu()),
                 (QStringList{u"工作"_s, u"家庭 ✓"_s}));
    }
    {
        // A name from the service is shown literally, not as a mnemonic.
        Harness harness(task, false, {{u"cal-x"_s, u"A&B"_s, u"#112233"_s, 1}});
        // The path names the item by its action text, where a literal ampersand is doubled.
        // iconText() takes the mnemonic markup out again, so "A&&B" reads back as "A&B".
        QAction *action = orvtest::menuAction(harness.menu.get(), {u"选择日历分类"_s, u"A&&B"_s});
        QVERIFY(action);
        QCOMPARE(action->iconText(), u"A&B"_s);
    }
    {
        // With no categories the submenu is still there, just without items, so the lookup may be
        // dereferenced.
        Harness harness(task, false, {});
        QVERIFY(describe(orvtest::menuAction(harness.menu.get(), {u"选择日历分类"_s})->menu()).isEmpty());
    }
}

// Intervals 1 to 9 stand directly under the unit, and 10 to 99 are grouped by tens one level down.
// Only days are walked here.
void TestTaskSettingsMenu::intervalsRunFromOneToNinetyNine()
{
    Harness harness(item(PlanScope::daily));
    QAction *byDay = orvtest::menuAction(harness.menu.get(), {u"循环设置"_s, u"按天循环"_s});
    QVERIFY(byDay && byDay->menu());
    QStringList expected;
    for (int i = 1; i <= 9; ++i)
        expected << u"每隔 %1 天"_s.arg(i);
    expected << u"更多间隔>"_s;
    QCOMPARE(describe(byDay->menu()), expected);

    QAction *more = orvtest::menuAction(byDay->menu(), {u"更多间隔"_s});
    QStringList ranges;
    // With d = 1 the title is "10–19 天" and with d = 9 it is "90–99 天". The dash is an en dash,
    // and the paths in other tests need the same character.
    for (int d = 1; d <= 9; ++d)
        ranges << u"%1–%2 天>"_s.arg(10 * d).arg(10 * d + 9);
    QCOMPARE(describe(more->menu()), ranges);
    // The last group is opened because it holds the upper limit: ten items, ending with 99.
    QAction *last = orvtest::menuAction(more->menu(), {u"90–99 天"_s});
    QStringList nineties;
    for (int i = 90; i <= 99; ++i)
        nineties << u"每隔 %1 天"_s.arg(i);
    QCOMPARE(describe(last->menu()), nineties);
}

// Each row names the path to one item, followed by the three values the save must carry. The
// hidden column is the value saved after the choice, not the state of the task before it.
void TestTaskSettingsMenu::choices_data()
{
    QTest::addColumn<OrvTask>("task");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<std::optional<QString>>("calendarID");
    QTest::addColumn<std::optional<NativeRepeatRule>>("rule");

    // Filed under a category, so that a save which forgot the category would differ from the
    // expected one.
    OrvTask filed = item(PlanScope::daily);
    filed.calendarID = u"cal-work"_s;
    OrvTask hidden = filed;
    hidden.hidden = true;
    // Made from filed, so it has the category cal-work as well as the rule of every 2 weeks.
    const OrvTask repeating = withRule(filed, u"weekly"_s, 2);
    using Rule = std::optional<NativeRepeatRule>;
    using ID = std::optional<QString>;

    // Only the category changes, from cal-work to cal-home. The weekly rule of 2 has to come
    // through untouched.
    QTest::newRow("category") << repeating << QStringList{u"选择日历分类"_s, u"家庭"_s} << false << ID(u"cal-home"_s)
                              << Rule(NativeRepeatRule{u"weekly"_s, 2});
    // Choosing the checked category saves the same id again. It does not work as a toggle that
    // clears the category.
    QTest::newRow("the checked category again") << filed << QStringList{u"选择日历分类"_s, u"工作"_s} << false
                                                << ID(u"cal-work"_s) << Rule();
    // The item is worded as showing while the saved value is about hiding, so unchecking it on a
    // visible row saves true. The next row goes the other way and saves false.
    QTest::newRow("show in the picture, flag absent")
        << filed << QStringList{u"截图中显示"_s} << true << ID(u"cal-work"_s) << Rule();
    QTest::newRow("show in the picture, hidden item")
        << hidden << QStringList{u"截图中显示"_s} << false << ID(u"cal-work"_s) << Rule();
    // The task is hidden, so the expected true shows that picking an interval keeps the flag.
    QTest::newRow("interval under 10")
        << hidden << QStringList{u"循环设置"_s, u"按周循环"_s, u"每隔 3 周"_s} << true << ID(u"cal-work"_s)
        << Rule(NativeRepeatRule{u"weekly"_s, 3});
    // 15 lies in the 10–19 group, so the path goes through four titles before it reaches the
    // interval.
    QTest::newRow("interval under more intervals")
        << filed << QStringList{u"循环设置"_s, u"按天循环"_s, u"更多间隔"_s, u"10–19 天"_s, u"每隔 15 天"_s} << false
        << ID(u"cal-work"_s) << Rule(NativeRepeatRule{u"daily"_s, 15});
    // A row without a category saves an empty optional, not an empty string.
    QTest::newRow("month item by month") << item(PlanScope::month)
                                         << QStringList{u"循环设置"_s, u"按月循环"_s, u"每隔 1 月"_s} << false << ID()
                                         << Rule(NativeRepeatRule{u"monthly"_s, 1});
}

void TestTaskSettingsMenu::choices()
{
    QFETCH(OrvTask, task);
    QFETCH(QStringList, path);
    QFETCH(bool, hidden);
    QFETCH(std::optional<QString>, calendarID);
    QFETCH(std::optional<NativeRepeatRule>, rule);

    Harness harness(task);
    QAction *action = orvtest::menuAction(harness.menu.get(), path);
    QVERIFY(action);
    // Triggering the action runs its handler without the menu ever being shown.
    action->trigger();
    // The count comes first: QCOMPARE leaves the test when it fails, so first() below is not
    // called on an empty list. It also catches a choice that saves twice.
    QCOMPARE(harness.saves.size(), 1);
    QCOMPARE(harness.saves.first().hidden, hidden);
    QCOMPARE(harness.saves.first().calendarID, calendarID);
    QCOMPARE(harness.saves.first().rule, rule);
    QCOMPARE(harness.deletes, 0);
    QCOMPARE(harness.stops, 0);
}

// Stopping and deleting go through their own callbacks. A save beside either of them would be a
// second request for the same choice, so the list has to stay empty.
void TestTaskSettingsMenu::deleteAndStopOnlyCallTheirActions()
{
    // The rule is needed here, as the stop item is offered only for a repeating row.
    Harness harness(withRule(item(PlanScope::daily), u"daily"_s, 1));
    orvtest::menuAction(harness.menu.get(), {u"循环设置"_s, u"取消循环"_s})->trigger();
    orvtest::menuAction(harness.menu.get(), {u"删除事项"_s})->trigger();
    QCOMPARE(harness.stops, 1);
    QCOMPARE(harness.deletes, 1);
    QVERIFY(harness.saves.isEmpty());

    // A second harness with its own counters, so the count of 1 belongs to the anniversary form
    // alone.
    Harness anniversary(item(PlanScope::daily), true);
    orvtest::menuAction(anniversary.menu.get(), {u"删除事项"_s})->trigger();
    QCOMPARE(anniversary.deletes, 1);
}

// Supplies main() with the application object that widgets such as QMenu need. The include after
// it brings in the moc output for the Q_OBJECT class defined in this source file.
QTEST_MAIN(TestTaskSettingsMenu)
#include "tst_task_settings_menu.moc"
