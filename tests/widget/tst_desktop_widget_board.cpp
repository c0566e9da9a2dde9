// The desktop widget's board: what each section lists for a fixed day, the header (its status line
// shown whole and announced), the rows' tints and enabled states, as the board's logic and as the
// widgets show them.

#include "board_test_fixture.h"
#include "model/orv_model.h"
#include "widget/desktop_widget_board_view.h"
#include "widget/desktop_widget_row.h"
#include "widget/desktop_widget_status_line.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using namespace boardtest;
using Section = DesktopWidgetBoard::Section;
using namespace Qt::StringLiterals;

namespace {

QString labelText(const QWidget *parent, const QString &name)
{
    const auto *label = parent ? parent->findChild<QLabel *>(name) : nullptr;
    return label ? label->text() : QString();
}

// A month of 300 items of every length: short, wrapping, English, and one word longer than a line.
void seedLongMonth(BoardFixture &f)
{
    for (int i = 0; i < 300; ++i) {
        QString title = u"月计划 %1"_s.arg(i);
        if (i % 7 == 3)
            title = u"一个很长很长的标题，"_s.repeated(6) + QString::number(i);
        else if (i % 11 == 5)
            title = u"Review the quarterly planning notes with everyone before Friday, item %1"_s.arg(i);
        else if (i % 13 == 9) // one word longer than a line: the label breaks inside it
            title = u"x"_s.repeated(120) + QString::number(i);
        f.alice->tasks.append(task(u"m%1"_s.arg(i), "2026-03-01", title, "month", i % 4 == 0));
    }
    f.alice->tasks.append(task("w1", "2026-03-30", "周计划", "week"));
}

} // namespace

class TestDesktopWidgetBoard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sectionsOfAFixedDay()
    {
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        auto board = f.makeBoard();

        QCOMPARE(ids(board->rows(Section::month)), QStringList{"m1"});
        QCOMPARE(ids(board->rows(Section::week)), QStringList{"w1"});
        // Done and hidden items are listed, the day's anniversary row comes after the plans.
        const QList<OrvTask> today = board->rows(Section::today);
        QCOMPARE(today.size(), 4);
        QCOMPARE(ids(today).mid(0, 3), (QStringList{"d1", "d2", "d3"}));
        QVERIFY(today.at(3).isGeneratedAnniversary());
        QVERIFY(today.at(3).id.startsWith("ann-1-2026-03-31-a"));
        // The last day of March: tomorrow is 1 April while the month stays March.
        QCOMPARE(ids(board->rows(Section::tomorrow)), QStringList{"t1"});

        // As shown.
        DesktopWidgetBoardView view(board.release());
        view.resize(350, 800);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, orvtest::patienceMs));
        QWidget *todaySection = view.sectionWidget(Section::today);
        QVERIFY(todaySection);
        QCOMPARE(labelText(todaySection, "sectionTitle"), u"今日安排"_s);
        QVERIFY(view.rowWidget(Section::today, "d1"));
        QCOMPARE(labelText(view.rowWidget(Section::today, "d1"), "title"), u"已完成"_s);
        QVERIFY(view.rowWidget(Section::today, "d1")->findChild<QLabel *>("title")->font().strikeOut());
        QCOMPARE(view.rowWidget(Section::today, "d1")->findChild<QAbstractButton *>("toggle")->toolTip(),
                 u"标记未完成"_s);
        QCOMPARE(view.rowWidget(Section::today, "d2")->findChild<QAbstractButton *>("toggle")->toolTip(),
                 u"标记完成"_s);
        QCOMPARE(view.rowWidget(Section::today, "d2")->findChild<QLabel *>("title")->toolTip(), u"双击编辑事项"_s);
        QCOMPARE(view.rowWidget(Section::today, today.at(3).id)->findChild<QLabel *>("title")->toolTip(),
                 u"双击编辑纪念日"_s);
        QCOMPARE(view.sectionWidget(Section::week)->findChild<QAbstractButton *>("addButton")->toolTip(),
                 u"添加本周计划"_s);
        QCOMPARE(labelText(&view, "dateLine"), u"2026年3月31日星期二"_s);
        QVERIFY(!view.sectionWidget(Section::month)->findChild<QLabel *>("emptyText"));
    }

    // A month of 300 items: rows are made as they come near the part in view, the others in idle
    // turns after it, each at the height it was measured at (the board is as long before as
    // after), and the keyboard reaches them all in the order shown.
    void rowsAreMadeAsTheyComeIntoView()
    {
        BoardFixture f;
        seedLongMonth(f);
        f.signIn();
        DesktopWidgetBoardView view(f.makeBoard().release());
        view.resize(350, 500);
        view.show();
        QWidget *month = view.sectionWidget(Section::month);
        auto made = [month] { return int(month->findChildren<DesktopWidgetRow *>().size()); };
        // Shown: the rows in view, not yet the others.
        QVERIFY2(made() < 100, qPrintable(QString::number(made())));
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view, orvtest::patienceMs));
        auto *scroll = view.findChild<QScrollArea *>(u"boardScroll"_s);
        QTRY_VERIFY_WITH_TIMEOUT(view.rowWidget(Section::month, "m0"), orvtest::patienceMs);
        const int length = scroll->widget()->height();
        // The others while idle, without a scroll.
        QTRY_COMPARE_WITH_TIMEOUT(made(), 300, orvtest::patienceMs);

        // End on the first row: the last takes the keyboard, in view; Tab goes on to the week.
        QWidget *first = view.rowWidget(Section::month, "m0");
        first->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), first, orvtest::patienceMs);
        QTest::keyClick(first, Qt::Key_End);
        QWidget *last = view.rowWidget(Section::month, "m299");
        QVERIFY(last);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), last, orvtest::patienceMs);
        const QRect shown(last->mapTo(scroll->viewport(), QPoint()), last->size());
        QVERIFY(scroll->viewport()->rect().contains(shown));
        QTest::keyClick(last, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(),
                 view.sectionWidget(Section::week)->findChild<QWidget *>(u"addButton"_s));

        // Scrolled through a page at a time: every row made where it was measured to be.
        QScrollBar *bar = scroll->verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += bar->pageStep())
            bar->setValue(value);
        QCOMPARE(made(), 300);
        QCOMPARE(scroll->widget()->height(), length);
        int next = 0;
        for (int i = 0; i < 300; ++i) {
            QWidget *row = view.rowWidget(Section::month, u"m%1"_s.arg(i));
            QCOMPARE(row->y(), next);
            QCOMPARE(row->height(), row->heightForWidth(row->width()));
            next = row->y() + row->height() + 4;
        }
    }

    // Rows made in any order (those near the view, one that a key moves far to, those of a scroll
    // and those made while idle) each have their place in the Tab order: from any row that is the
    // month's Tab stop, Tab leaves the list for the week's add button and Shift+Tab for the
    // month's delete-mode button, as from the first rows.
    void rowsMadeInAnyOrderKeepTheTabOrder()
    {
        BoardFixture f;
        seedLongMonth(f);
        f.signIn();
        DesktopWidgetBoardView view(f.makeBoard().release());
        // Short: the rows far below wait to be made until the view comes near them.
        view.resize(350, 160);
        view.show();
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view, orvtest::patienceMs));
        QWidget *month = view.sectionWidget(Section::month);
        auto made = [month] { return int(month->findChildren<DesktopWidgetRow *>().size()); };
        QTRY_VERIFY_WITH_TIMEOUT(view.rowWidget(Section::month, "m0"), orvtest::patienceMs);
        QWidget *first = view.rowWidget(Section::month, "m0");
        first->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), first, orvtest::patienceMs);
        QVERIFY2(!view.rowWidget(Section::month, "m298"), "the last rows are still to be made");
        // The last row before those above it; then the rest, by a scroll from the top.
        QTest::keyClick(first, Qt::Key_End);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), view.rowWidget(Section::month, "m299"),
                                  orvtest::patienceMs);
        QScrollBar *bar = view.findChild<QScrollArea *>(u"boardScroll"_s)->verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += bar->pageStep())
            bar->setValue(value);
        QTRY_COMPARE_WITH_TIMEOUT(made(), 300, orvtest::patienceMs);

        QWidget *after = view.sectionWidget(Section::week)->findChild<QWidget *>(u"addButton"_s);
        QWidget *before = month->findChild<QWidget *>(u"deleteModeButton"_s);
        for (int i = 0; i < 300; i += i < 280 ? 7 : 1) {
            QWidget *row = view.rowWidget(Section::month, u"m%1"_s.arg(i));
            for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
                row->setFocus(Qt::OtherFocusReason);
                QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), row, orvtest::patienceMs);
                QTest::keyClick(row, key);
                QWidget *reached = QApplication::focusWidget();
                QVERIFY2(reached == (key == Qt::Key_Tab ? after : before),
                         qPrintable(u"m%1 %2 → %3"_s.arg(i)
                                        .arg(key == Qt::Key_Tab ? u"Tab"_s : u"Shift+Tab"_s)
                                        .arg(reached ? reached->objectName() : u"none"_s)));
            }
        }
    }

    // Each symbol is drawn once per colour: the toggles of open items without a category share
    // one icon, and a palette change draws it again, once for all of them.
    void symbolsAreDrawnOnce()
    {
        BoardFixture f;
        QStringList ids;
        for (int i = 0; i < 5; ++i) {
            ids.append(u"d%1"_s.arg(i));
            f.alice->tasks.append(task(ids.constLast(), "2026-03-31", u"事项 %1"_s.arg(i), "daily"));
        }
        f.signIn();
        DesktopWidgetBoardView view(f.makeBoard().release());
        view.resize(350, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, orvtest::patienceMs));
        auto icons = [&] {
            QSet<qint64> keys;
            for (const QString &id : std::as_const(ids)) {
                if (QWidget *row = view.rowWidget(Section::today, id))
                    keys.insert(row->findChild<QAbstractButton *>(u"toggle"_s)->icon().cacheKey());
                else
                    keys.insert(-1);
            }
            return keys;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!icons().contains(-1), orvtest::patienceMs);
        QCOMPARE(icons().size(), 1);
        const qint64 drawn = *icons().cbegin();
        QPalette palette = view.palette();
        palette.setColor(QPalette::Window, QColor(0x20, 0x30, 0x40));
        view.setPalette(palette);
        QCOMPARE(icons().size(), 1);
        QVERIFY(*icons().cbegin() != drawn);
    }

    void dateFor_data()
    {
        QTest::addColumn<QDate>("now");
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QDate>("week");
        QTest::addColumn<QDate>("tomorrow");
        QTest::newRow("tuesday, last of month")
            << QDate(2026, 3, 31) << QDate(2026, 3, 1) << QDate(2026, 3, 30) << QDate(2026, 4, 1);
        QTest::newRow("sunday: the preceding monday")
            << QDate(2026, 3, 29) << QDate(2026, 3, 1) << QDate(2026, 3, 23) << QDate(2026, 3, 30);
        QTest::newRow("monday") << QDate(2026, 3, 23) << QDate(2026, 3, 1) << QDate(2026, 3, 23) << QDate(2026, 3, 24);
        QTest::newRow("new year's eve")
            << QDate(2026, 12, 31) << QDate(2026, 12, 1) << QDate(2026, 12, 28) << QDate(2027, 1, 1);
    }

    void dateFor()
    {
        QFETCH(QDate, now);
        QFETCH(QDate, month);
        QFETCH(QDate, week);
        QFETCH(QDate, tomorrow);
        BoardFixture f(QDateTime(now, QTime(23, 59)));
        f.signIn();
        auto board = f.makeBoard();
        QCOMPARE(board->dateFor(Section::today), now);
        QCOMPARE(board->dateFor(Section::month), month);
        QCOMPARE(board->dateFor(Section::week), week);
        QCOMPARE(board->dateFor(Section::tomorrow), tomorrow);
    }

    void emptySections()
    {
        BoardFixture f;
        f.signIn();
        auto *board = f.makeBoard().release();
        DesktopWidgetBoardView view(board);
        view.refreshNow();
        for (Section section : {Section::month, Section::week})
            QCOMPARE(labelText(view.sectionWidget(section), "emptyText"), u"暂无"_s);
        for (Section section : {Section::today, Section::tomorrow})
            QCOMPARE(labelText(view.sectionWidget(section), "emptyText"), u"暂无事项"_s);
        // Without rows the delete mode cannot be entered, also while on.
        auto *mode = view.sectionWidget(Section::week)->findChild<QAbstractButton *>("deleteModeButton");
        QVERIFY(!mode->isEnabled());
        board->toggleDeleteMode(Section::week);
        view.refreshNow();
        mode = view.sectionWidget(Section::week)->findChild<QAbstractButton *>("deleteModeButton");
        QVERIFY(!mode->isEnabled());
        QCOMPARE(mode->toolTip(), u"退出删除模式"_s);

        // Opening an editor in an empty section: the empty text goes, the list holds the editor.
        board->addItem(Section::week);
        view.refreshNow();
        QVERIFY(!view.sectionWidget(Section::week)->findChild<QLabel *>("emptyText"));
        QVERIFY(view.sectionWidget(Section::week)->findChild<QWidget *>("draftField"));
        board->addItem(Section::today);
        view.refreshNow();
        QVERIFY(!view.sectionWidget(Section::today)->findChild<QLabel *>("emptyText"));
    }

    void greeting_data()
    {
        QTest::addColumn<std::optional<QString>>("displayName");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("display name") << std::optional<QString>(u"小爱"_s) << u"你好，小爱！"_s;
        QTest::newRow("none") << std::optional<QString>() << u"你好，alice！"_s;
        QTest::newRow("empty") << std::optional<QString>(QString()) << u"你好，alice！"_s;
    }

    void greeting()
    {
        QFETCH(std::optional<QString>, displayName);
        QFETCH(QString, greeting);
        BoardFixture f;
        f.alice->displayName = displayName;
        f.signIn();
        auto *board = f.makeBoard().release();
        QCOMPARE(board->greeting(), greeting);
        DesktopWidgetBoardView view(board);
        QCOMPARE(labelText(&view, "greeting"), greeting);
    }

    void tints()
    {
        BoardFixture f;
        f.seedPlans();
        f.signIn();
        auto board = f.makeBoard();
        const QColor secondary(1, 2, 3);
        const QList<OrvTask> today = board->rows(Section::today);
        // Unknown category: green when done, secondary when open; a known one: its colour.
        QCOMPARE(board->tint(today.at(0), secondary), QColor(0x30, 0xD1, 0x58));
        QCOMPARE(board->tint(today.at(1), secondary), secondary);
        QCOMPARE(board->tint(today.at(2), secondary), QColor(0x11, 0x22, 0x33));
        // Anniversary rows and items with a legacy reminder take the anniversary colour.
        QCOMPARE(board->tint(today.at(3), secondary), QColor(0xa6, 0x36, 0x30));
        OrvTask legacy = today.at(2);
        legacy.legacyReminderID = u"r1"_s;
        QCOMPARE(board->tint(legacy, secondary), QColor(0xa6, 0x36, 0x30));
        f.alice->preferences = QJsonObject{{"version", 1}, {"anniversaryColor", "#00FF00"}};
        QVERIFY(orvtest::await(f.model().refresh()));
        QCOMPARE(board->tint(today.at(3), secondary), QColor(0, 255, 0));
    }

    void statusLineShowsItsWholeText_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("width");
        const QString longText = u"服务暂时无法处理这个请求，请稍后再试；问题持续时请联系客服并告知错误编号 E-1024。"_s;
        for (int width : {350, 250}) {
            QTest::addRow("too long at %d", width) << u"事项最多 300 字"_s << width;
            QTest::addRow("unreachable at %d", width) << u"暂时无法连接，请稍后重试。"_s << width;
            QTest::addRow("long service text at %d", width) << longText << width;
        }
    }

    // The status line shows its whole text between the date line and the sync button, on one
    // line while there is room and wrapped where there is not.
    void statusLineShowsItsWholeText()
    {
        QFETCH(QString, status);
        QFETCH(int, width);
        BoardFixture f;
        f.signIn();
        auto *board = f.makeBoard().release();
        DesktopWidgetBoardView view(board);
        view.resize(width, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, orvtest::patienceMs));
        const DesktopWidgetBoard::DraftSlot slot = board->newItemSlot(Section::month);
        board->addItem(Section::month);
        if (status == DesktopWidgetBoard::tooLongStatus) {
            board->setDraftText(slot, QString(301, u'字'));
        } else if (status == u"暂时无法连接，请稍后重试。"_s) {
            LocalService::Reply dropped;
            dropped.dropConnection = true;
            f.fixture.service.scriptNext("POST", u"v1/tasks"_s, dropped);
            board->setDraftText(slot, u"周会"_s);
        } else {
            f.fixture.service.scriptNext("POST", u"v1/tasks"_s, orvtest::failureReply(500, status));
            board->setDraftText(slot, u"周会"_s);
        }
        orvtest::await(board->saveDraft(slot));
        QCOMPARE(board->status(), std::optional<QString>(status));

        auto *line = view.findChild<QLabel *>(u"statusLine"_s);
        auto *date = view.findChild<QLabel *>(u"dateLine"_s);
        auto *sync = view.findChild<QWidget *>(u"syncButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(line->isVisible() && line->text() == status, orvtest::patienceMs);
        // Once the layouts settle, the text fits the label whole.
        auto needed = [&] {
            return QFontMetrics(line->font())
                .boundingRect(QRect(0, 0, std::max(line->contentsRect().width(), 1), 10000), Qt::TextWordWrap, status);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(line->width() > 0 && needed().width() <= line->contentsRect().width()
                                      && needed().height() <= line->contentsRect().height(),
                                  qPrintable(u"%1x%2 needed in %3x%4"_s.arg(needed().width()).arg(needed().height())
                                                 .arg(line->contentsRect().width()).arg(line->contentsRect().height())),
                                  orvtest::patienceMs);
        // Between the date and the sync button, within the board's width.
        const QRect placed(line->mapTo(&view, QPoint()), line->size());
        QVERIFY(placed.left() >= date->mapTo(&view, QPoint(date->width(), 0)).x());
        QVERIFY(placed.right() < sync->mapTo(&view, QPoint()).x());
        // On one line wherever it fits (the room between the date and the button, less the
        // header line's spacings).
        const QFontMetrics metrics(line->font());
        const int room = sync->mapTo(&view, QPoint()).x() - date->mapTo(&view, QPoint(date->width(), 0)).x() - 18;
        if (metrics.horizontalAdvance(status) < room - 2)
            QVERIFY2(line->height() < 2 * metrics.lineSpacing(), qPrintable(QString::number(line->height())));
        else
            QVERIFY(line->height() >= 2 * metrics.lineSpacing());
    }

    // The status line reads as a notification holding the status, and each new status is
    // announced as it shows.
    void statusLineIsAnnounced()
    {
        BoardFixture f;
        f.signIn();
        auto *board = f.makeBoard().release();
        DesktopWidgetBoardView view(board);
        view.resize(350, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, orvtest::patienceMs));
        auto *line = view.findChild<DesktopWidgetStatusLine *>(u"statusLine"_s);
        QVERIFY(line);
        QSignalSpy announced(line, &DesktopWidgetStatusLine::announced);
        auto announcedTexts = [&announced] {
            QStringList texts;
            for (const QList<QVariant> &arguments : std::as_const(announced))
                texts.append(arguments.first().toString());
            return texts;
        };
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(line);
        QCOMPARE(accessible->role(), QAccessible::Notification);
        QVERIFY(accessible->state().invisible);
        const DesktopWidgetBoard::DraftSlot slot = board->newItemSlot(Section::month);
        board->addItem(Section::month);

        board->setDraftText(slot, QString(301, u'字'));
        orvtest::await(board->saveDraft(slot));
        view.refreshNow();
        QCOMPARE(announcedTexts(), QStringList{u"事项最多 300 字"_s});
        QCOMPARE(accessible->text(QAccessible::Name), u"事项最多 300 字"_s);
        QVERIFY(!accessible->state().invisible);

        // A new text on the line already shown.
        f.fixture.service.scriptNext("POST", u"v1/tasks"_s, orvtest::failureReply(500, u"服务出错"_s));
        board->setDraftText(slot, u"周会"_s);
        orvtest::await(board->saveDraft(slot));
        view.refreshNow();
        QCOMPARE(announcedTexts().constLast(), u"服务出错"_s);
        QCOMPARE(accessible->text(QAccessible::Name), u"服务出错"_s);
        // Its description is the hover help's text, not the markup that wraps it.
        QVERIFY(line->toolTip().contains(u"服务出错"_s));
        QCOMPARE(accessible->text(QAccessible::Description), u"服务出错"_s);
        // Saved (the item's own line, again): the status goes; the next one shows and is announced
        // again.
        orvtest::await(board->saveDraft(board->entries(Section::month).constFirst().first));
        view.refreshNow();
        QVERIFY(line->isHidden());
        QVERIFY(accessible->state().invisible);
        board->setDraftText(slot, QString(301, u'字'));
        orvtest::await(board->saveDraft(slot));
        view.refreshNow();
        QCOMPARE(announcedTexts().constLast(), u"事项最多 300 字"_s);
        QVERIFY(!accessible->state().invisible);
    }

    void syncButtonFollowsTheModel()
    {
        BoardFixture f;
        f.signIn();
        DesktopWidgetBoardView view(f.makeBoard().release());
        auto syncButton = [&view] { return view.findChild<QAbstractButton *>("syncButton"); };
        QVERIFY(syncButton()->isEnabled());
        // Busy with a held reload: disabled though the board is idle.
        f.fixture.service.scriptNext("GET", "v1/tasks", orvtest::heldReply());
        f.model().refresh();
        QTRY_VERIFY_WITH_TIMEOUT(f.model().busy(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!syncButton()->isEnabled(), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(f.fixture.service.heldCount(), 1, orvtest::patienceMs);
        f.fixture.service.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!f.model().busy(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(syncButton()->isEnabled(), orvtest::patienceMs);
    }
};

QTEST_MAIN(TestDesktopWidgetBoard)
#include "tst_desktop_widget_board.moc"
