// The header search: matching as a table (case, accents, CJK, trimmed queries, summaries, the caps
// of 100 tasks and 50 summaries), the period captions, the panel's placement and height, and,
// through the real overlay on the main screen's state, a task being deleted left out, the empty
// message, and opening a result on its day.

#include "main/header/native_schedule_search.h"
#include "main/header/orv_search_overlay.h"
#include "main/header/schedule_search.h"
#include "main/state/main_screen_state.h"
#include "support/test_support.h"

#include <QAccessible>
#include <QLabel>
#include <QListView>
#include <QTest>

namespace {

using orvtest::ServiceFixture;

// Sets only what searching and captions need; everything else keeps the default of OrvTask. The
// default day suits tests in which the date plays no part.
OrvTask task(const QString &id, const QString &title, const QString &day = QStringLiteral("2026-05-04"),
             PlanScope scope = PlanScope::daily)
{
    OrvTask t;
    t.id = id;
    t.title = title;
    t.day = day;
    t.scope = scope;
    return t;
}

// A summary's id is its day, so the same key serves for the caption and for opening the result.
NativeSummary summary(const QString &day, const QString &text)
{
    NativeSummary s;
    s.id = day;
    s.text = text;
    return s;
}

// Turns the result into comparable text. The search returns positions in the two input lists, not
// copies, so they are resolved against those same lists. The prefix keeps a summary apart from a
// task with the same words.
QStringList titles(const QList<OrvTask> &tasks, const QList<NativeSummary> &summaries, const QString &query)
{
    const ScheduleSearch::Matches found = ScheduleSearch::search(tasks, summaries, query);
    QStringList out;
    for (qsizetype i : found.tasks)
        out.append(tasks.at(i).title);
    for (qsizetype i : found.summaries)
        out.append(QStringLiteral("总结:") + summaries.at(i).text);
    return out;
}

} // namespace

class TestScheduleSearch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matching_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("lower finds upper") << "report" << QStringList{"Weekly REPORT"};
        // Both sides are folded: the plain query finds the capital É in a task and the small é in
        // a summary.
        QTest::newRow("accents ignored") << "cafe" << QStringList{"CAFÉ 见面", "总结:去了café"};
        QTest::newRow("accented query") << "Café" << QStringList{"CAFÉ 见面", "总结:去了café"};
        QTest::newRow("CJK") << "周报" << QStringList{"写周报", "总结:周报写完了"};
        QTest::newRow("trimmed") << "  周报 \n" << QStringList{"写周报", "总结:周报写完了"};
        // A query that is empty after trimming finds nothing; it does not match everything.
        QTest::newRow("spaces only") << " \n\t" << QStringList{};
        QTest::newRow("summary only") << "写完" << QStringList{"总结:周报写完了"};
        // Fullwidth letters fold their case like ordinary ones, so small ａｂ finds ＡＢ.
        QTest::newRow("fullwidth folds case") << "ａｂ" << QStringList{"ＡＢ计划"};
        QTest::newRow("no match") << "不存在" << QStringList{};
        // One title holds é as a single character, the other as e followed by the combining accent
        // U+0301. Both have to match with the accent dropped, whichever form the text is stored
        // in.
        QTest::newRow("precomposed and decomposed") << "resume" << QStringList{"Résumé draft", "Re\u0301sume\u0301 final"};
        QTest::newRow("accented capitals") << "RÉSUMÉ" << QStringList{"Résumé draft", "Re\u0301sume\u0301 final"};
    }

    void matching()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        // All the rows search this one set, so each expected list also shows which entries must
        // not match. Their order follows the order here, tasks before summaries.
        const QList<OrvTask> tasks{task("1", "Weekly REPORT"), task("2", "写周报"), task("3", "CAFÉ 见面"),
                                   task("4", "ＡＢ计划"), task("5", "Résumé draft"),
                                   task("6", "Re\u0301sume\u0301 final")};
        const QList<NativeSummary> summaries{summary("2026-05-04", "周报写完了"), summary("2026-05-05", "去了café")};
        QCOMPARE(titles(tasks, summaries, query), expected);
    }

    // Every entry matches, 150 tasks and 70 summaries, so only the caps limit the result. They are
    // separate: a full list of tasks takes no place from the summaries. The first matches are
    // kept, hence the last positions 99 and 49.
    void capsKeepOrderAndTasksFirst()
    {
        QList<OrvTask> tasks;
        for (int i = 0; i < 150; ++i)
            tasks.append(task(QString::number(i), QStringLiteral("会议 %1").arg(i)));
        QList<NativeSummary> summaries;
        for (int i = 0; i < 70; ++i)
            summaries.append(summary(QStringLiteral("2026-01-%1").arg(i + 1), QStringLiteral("会议记录 %1").arg(i)));
        const ScheduleSearch::Matches found = ScheduleSearch::search(tasks, summaries, u"会议");
        QCOMPARE(found.tasks.size(), 100);
        QCOMPARE(found.summaries.size(), 50);
        QCOMPARE(found.tasks.first(), 0);
        QCOMPARE(found.tasks.last(), 99);
        QCOMPARE(found.summaries.last(), 49);
    }

    void periodLabel_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("scope"); // -1: a summary
        QTest::addColumn<QString>("expected");
        QTest::newRow("day") << "2026-05-04" << int(PlanScope::daily) << "2026年5月4日";
        QTest::newRow("summary") << "2026-05-04" << -1 << "2026年5月4日";
        QTest::newRow("month") << "2026-05-01" << int(PlanScope::month) << "2026年5月";
        QTest::newRow("week") << "2026-05-04" << int(PlanScope::week) << "2026/5/4–5/10";
        // The end is the start plus six days, December 28 to January 3, and names its year only
        // when that differs from the start's.
        QTest::newRow("week across a year") << "2026-12-28" << int(PlanScope::week) << "2026/12/28–2027/1/3";
        // 2028 is a leap year: six days after February 26 pass through the 29th and end on March
        // 3. In an ordinary year it would be March 4.
        QTest::newRow("week across February") << "2028-02-26" << int(PlanScope::week) << "2028/2/26–3/3";
        // A key that cannot be read as three integers comes back unchanged as the caption.
        QTest::newRow("not three integers") << "x-05" << int(PlanScope::daily) << "x-05";
        QTest::newRow("four integers") << "2026-05-04-1" << int(PlanScope::month) << "2026-05-04-1";
        // Empty pieces between dashes are dropped before counting, so this still has three numbers
        // and reads as May 4.
        QTest::newRow("empty pieces dropped") << "2026--05-04" << int(PlanScope::daily) << "2026年5月4日";
        // Three integers are not enough for a week, whose end has to be calculated from a real
        // date; February 31 is none, so the key itself is returned.
        QTest::newRow("week not a date") << "2026-02-31" << int(PlanScope::week) << "2026-02-31";
    }

    void periodLabel()
    {
        QFETCH(QString, key);
        QFETCH(int, scope);
        QFETCH(QString, expected);
        // The table has no column type for a missing scope, so a negative number is turned into
        // nullopt here, which stands for a summary.
        const std::optional<PlanScope> s =
            scope < 0 ? std::nullopt : std::optional<PlanScope>(PlanScope(PlanScope::Value(scope)));
        QCOMPARE(NativeScheduleSearch::periodLabel(key, s), expected);
    }

    void placement_data()
    {
        QTest::addColumn<qreal>("contentWidth");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("leading");
        // The width stops at 460 however wide the content is. Content too narrow for that gets its
        // own width less 24, so 400 gives 376, and the panel starts at 0.
        QTest::newRow("1000") << 1000.0 << 460.0 << 218.0;
        QTest::newRow("2000") << 2000.0 << 460.0 << 565.0;
        QTest::newRow("400") << 400.0 << 376.0 << 0.0;
    }

    void placement()
    {
        QFETCH(qreal, contentWidth);
        QFETCH(qreal, width);
        QFETCH(qreal, leading);
        // The extra parentheses keep the commas in the braces from being read as separate macro
        // arguments.
        QCOMPARE(ScheduleSearch::placement(contentWidth), (ScheduleSearch::Placement{width, leading}));
    }

    void panelHeight_data()
    {
        QTest::addColumn<int>("matches");
        QTest::addColumn<int>("height");
        // A row is 40 high and the panel grows to four rows: three results give 120, while five
        // stay at 160 and scroll.
        QTest::newRow("one") << 1 << 40;
        QTest::newRow("three") << 3 << 120;
        QTest::newRow("five scrolls") << 5 << 160;
    }

    void panelHeight()
    {
        QFETCH(int, matches);
        QFETCH(int, height);
        QList<OrvTask> tasks;
        for (int i = 0; i < matches; ++i)
            tasks.append(task(QString::number(i), QStringLiteral("读书 %1").arg(i)));
        NativeScheduleSearch panel(tasks, {}, 460, {}, {}, QStringLiteral("读书"));
        QCOMPARE(panel.resultCount(), matches);
        QCOMPARE(panel.height(), height);
        QCOMPARE(panel.width(), 460);
        QCOMPARE(panel.list()->verticalScrollBarPolicy(),
                 matches > 4 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        // The panel is never shown, so isVisible() would be false in any case; isVisibleTo() asks
        // whether the label would appear together with the panel.
        QVERIFY(!panel.emptyLabel()->isVisibleTo(&panel));
    }

    void panelCaptionsAndNoMatch()
    {
        const QList<OrvTask> tasks{task("w", "周会", "2026-12-28", PlanScope::week),
                                   task("m", "月度周会复盘", "2026-05-01", PlanScope::month)};
        NativeScheduleSearch panel(tasks, {summary("2026-05-04", "周会顺利")}, 460, {}, {}, QStringLiteral("周会"));
        QCOMPARE(panel.resultCount(), 3);
        // A caption has two lines, the kind of entry and its period. Rows count through the tasks
        // first, so the summary after two tasks is row 2.
        QCOMPARE(panel.resultCaption(0), QStringLiteral("周计划\n2026/12/28–2027/1/3"));
        QCOMPARE(panel.resultCaption(1), QStringLiteral("月计划\n2026年5月"));
        QCOMPARE(panel.resultCaption(2), QStringLiteral("总结\n2026年5月4日"));
        QCOMPARE(panel.resultTitle(2), QStringLiteral("周会顺利"));

        // The same panel is given new content, so the rows and captions of the earlier query have
        // to go and the message has to appear.
        panel.setContent(tasks, {}, 460, QStringLiteral("旅行"));
        QCOMPARE(panel.resultCount(), 0);
        QVERIFY(panel.emptyLabel()->isVisibleTo(&panel));
        QCOMPARE(panel.emptyLabel()->text(), QStringLiteral("没有找到相关内容"));

        // A blank query is no search: there is no message either, and the panel takes no height.
        panel.setContent(tasks, {}, 460, QStringLiteral("  "));
        QVERIFY(!panel.emptyLabel()->isVisibleTo(&panel));
        QCOMPARE(panel.height(), 0);
    }

    // The overlay on the main screen's state: candidates from the model without the tasks being
    // deleted, placement from the content's width, and a chosen result opening its day, clicked
    // or pressed by assistive technology (its row's one action).
    void overlayOpensResultOnItsDay_data()
    {
        QTest::addColumn<bool>("byPress");
        QTest::newRow("click") << false;
        QTest::newRow("accessible press") << true;
    }
    void overlayOpensResultOnItsDay()
    {
        QFETCH(bool, byPress);
        ServiceFixture fixture;
        LocalService::Account *alice = fixture.service.findAccount(ServiceFixture::account);
        // The entries are put into the local account before signing in, so that the model already
        // holds them afterwards.
        alice->tasks.append(QJsonObject{{"id", "t1"}, {"day", "2026-05-01"}, {"title", "月度读书"}, {"done", false},
                                        {"version", 1}, {"scope", "month"}});
        alice->tasks.append(QJsonObject{{"id", "t2"}, {"day", "2026-05-06"}, {"title", "读书会"}, {"done", false},
                                        {"version", 1}, {"scope", "daily"}});
        alice->summaries.append(QJsonObject{{"id", "2026-05-04"}, {"text", "读书两小时"}, {"version", 1}});
        fixture.signIn();
        QCOMPARE(fixture.model->tasks().size(), 2);

        MainScreenState state(fixture.model.get());
        const MainScreenContext context = state.context();
        QWidget content;
        content.resize(1000, 700);
        auto *overlay = new OrvSearchOverlay(context, &content);
        content.show();
        QVERIFY(QTest::qWaitForWindowExposed(&content, orvtest::patienceMs));

        // t2 matches the query and is still in the model, so its absence from the results can only
        // come from the pending deletion.
        context.itemActions->setPendingTaskDeletions({QStringLiteral("t2")});
        context.search->setDesktopSearch(QStringLiteral(" 读书"));
        QVERIFY(context.search->searching());
        overlay->show();
        overlay->refreshNow();
        NativeScheduleSearch *panel = overlay->panel();
        QCOMPARE(panel->resultCount(), 2);
        QCOMPARE(panel->resultTitle(0), QStringLiteral("月度读书"));
        QCOMPARE(panel->resultTitle(1), QStringLiteral("读书两小时"));
        // The placement for a content width of 1000, x 218 and width 460, with two rows of 40 for
        // the height.
        QCOMPARE(overlay->geometry(), QRect(218, 53, 460, 80));
        // The frame in the search state may follow the overlay's geometry with a delay, so it is
        // waited for.
        QTRY_COMPARE_WITH_TIMEOUT(context.search->desktopResultsFrame(), QRect(218, 53, 460, 80), orvtest::patienceMs);

        // A deletion that ends brings the task back.
        context.itemActions->setPendingTaskDeletions({});
        QTRY_COMPARE_WITH_TIMEOUT(panel->resultCount(), 3, orvtest::patienceMs);

        // Choosing the summary's row: the search ends and its day is selected on the day plan.
        context.navigation->setShowCalendar(true);
        if (byPress) {
            QAccessibleInterface *list = QAccessible::queryAccessibleInterface(panel->list());
            QVERIFY(list);
            QCOMPARE(list->childCount(), 3);
            // Row 2 is the summary, after the two tasks. The accessible child uses the same row
            // number, so both ways of choosing reach the same result.
            QAccessibleInterface *result = list->child(2);
            QVERIFY(result && result->actionInterface());
            QCOMPARE(result->text(QAccessible::Name), QStringLiteral("读书两小时"));
            QCOMPARE(result->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
            result->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        } else {
            const QRect row = panel->list()->visualRect(panel->list()->model()->index(2, 0));
            // visualRect() is in the viewport's coordinates, so the click goes to the viewport and
            // not to the list itself.
            QTest::mouseClick(panel->list()->viewport(), Qt::LeftButton, {}, row.center());
        }
        QCOMPARE(context.navigation->selectedDate(), QDate(2026, 5, 4));
        QCOMPARE(context.navigation->day().time(), QTime(0, 0));
        QVERIFY(!context.navigation->showCalendar());
        QVERIFY(!context.search->searching());
        QVERIFY(context.search->desktopSearch().isEmpty());
        // Ending the search also clears the published frame, so no old panel area remains in the
        // state.
        QCOMPARE(context.search->desktopResultsFrame(), QRect());
    }

    void openingAKeyThatIsNotADateOnlyEndsTheSearch()
    {
        ServiceFixture fixture;
        fixture.signIn();
        MainScreenState state(fixture.model.get());
        const MainScreenContext context = state.context();
        const QDateTime before = context.navigation->day();
        context.search->setDesktopSearch(QStringLiteral("x"));
        context.search->setDesktopSearchFocused(true);
        // The key cannot be turned into a date, so the day keeps even its time, but the search
        // still ends: its text no longer counts and the focus flag is cleared.
        OrvSearchOverlay::openSearchDay(context, QStringLiteral("x-05"));
        QCOMPARE(context.navigation->day(), before);
        QVERIFY(!context.search->searching());
        QVERIFY(!context.search->desktopSearchFocused());

        // A week task opens its Monday, a month task the 1st.
        OrvSearchOverlay::openSearchDay(context, QStringLiteral("2026-12-28"));
        QCOMPARE(context.navigation->selectedDate(), QDate(2026, 12, 28));
    }
};

QTEST_MAIN(TestScheduleSearch)
#include "tst_schedule_search.moc"
