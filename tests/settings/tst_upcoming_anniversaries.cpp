// The anniversary list of the settings panel: order, texts and the row's two arrangements, for
// fixed reference days.

#include "settings/native_upcoming_anniversaries.h"
#include "settings/native_upcoming_anniversary_row.h"
#include "test_support.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace NativeUpcomingAnniversaries;

namespace {

// Builds a record without checking it, so the tests can ask for dates such as month 13 that do not
// exist. By default the calendar is solar and there is no base year. startDate is left alone, and
// the one case that needs it sets it afterwards.
NativeAnniversary anniversary(const QString &id, const QString &name, qint64 month, qint64 day,
                              std::optional<qint64> year = std::nullopt, const QString &calendar = u"solar"_s)
{
    NativeAnniversary a;
    a.id = id;
    a.version = 1;
    a.name = name;
    a.calendar = calendar;
    a.year = year;
    a.month = month;
    a.day = day;
    return a;
}

// Reduces a list to its ids, so that a failed comparison prints the order found.
QStringList ids(const QList<UpcomingAnniversary> &list)
{
    QStringList found;
    for (const UpcomingAnniversary &entry : list)
        found.append(entry.item.id);
    return found;
}

// The day the tests count from. The expected days left, ages and next dates are worked out from 1
// March 2026, so changing it means working out the tables again.
const QDate reference(2026, 3, 1);

} // namespace

// Order and texts are checked on plain values. The last two tests build the row widget itself.
class TestUpcomingAnniversaries : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void order();
    void texts_data();
    void texts();
    void rowShowsTheTextsAndAsksToEditOrDelete();
    void rowLinesStackWhenNarrow();
};

void TestUpcomingAnniversaries::order()
{
    // Today comes first with 0 days left, then tomorrow with 1. Four entries share 5 March: the
    // names a2, a2 and A2 count as equal and fall back to their ids, a2, same-1, same-2, while a10
    // follows because 10 is more than 2. Entries with no next date go last, again by name and then
    // id. The list starts with the entry that sorts last, which lets the final check tell the two
    // functions apart.
    const QList<NativeAnniversary> list{
        anniversary(u"z-none-b"_s, u"b"_s, 13, 1),
        anniversary(u"tomorrow"_s, u"明天"_s, 3, 2),
        anniversary(u"a10"_s, u"a10"_s, 3, 5),
        anniversary(u"y-none-a2"_s, u"a"_s, 4, 31), // 31 April never occurs
        anniversary(u"x-none-a1"_s, u"a"_s, 13, 1),
        anniversary(u"a2"_s, u"a2"_s, 3, 5),
        anniversary(u"today"_s, u"今天"_s, 3, 1),
        anniversary(u"same-2"_s, u"A2"_s, 3, 5),
        anniversary(u"same-1"_s, u"a2"_s, 3, 5),
    };
    // Names compare case-insensitively with digit runs by value; then ids in plain order.
    QCOMPARE(ids(ordered(list, reference)),
             (QStringList{u"today"_s, u"tomorrow"_s, u"a2"_s, u"same-1"_s, u"same-2"_s, u"a10"_s,
                          u"x-none-a1"_s, u"y-none-a2"_s, u"z-none-b"_s}));
    // Unordered, the list keeps the model's order.
    QCOMPARE(ids(upcoming(list, reference)).first(), u"z-none-b"_s);
}

// One row for each form the texts can take. An empty daysLeft stands for no text at all, since
// texts() turns a missing value into an empty string.
void TestUpcomingAnniversaries::texts_data()
{
    QTest::addColumn<NativeAnniversary>("item");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("dateLabel");
    QTest::addColumn<QString>("nextDate");
    QTest::addColumn<QString>("daysLeft"); // empty: none

    // 2026 − 2000 gives the 26 in the title. An anniversary on the reference day counts as due
    // today and is not pushed to next year.
    QTest::newRow("today, with years") << anniversary(u"1"_s, u"生日"_s, 3, 1, 2000) << u"生日（26）"_s
                                       << u"公历2000年3月1日"_s << u"日期：2026年3月1日"_s << u"今天"_s;
    // Without a base year the title has no number and the date label no year. From 1 to 8 March is
    // 7 days.
    QTest::newRow("no year") << anniversary(u"2"_s, u"妇女节"_s, 3, 8) << u"妇女节"_s << u"公历3月8日"_s
                             << u"日期：2026年3月8日"_s << u"还有7天"_s;
    // A base year equal to the year of the next date gives 0, and the 0 is still shown.
    QTest::newRow("base year this year") << anniversary(u"3"_s, u"入职"_s, 3, 13, 2026) << u"入职（0）"_s
                                         << u"公历2026年3月13日"_s << u"日期：2026年3月13日"_s << u"还有12天"_s;
    // The label keeps the lunar date as entered, while the next date is its solar day, 25
    // September 2026. From 1 March that is 184 days to 1 September and 24 more, 208 in all.
    QTest::newRow("lunar") << anniversary(u"4"_s, u"妈妈生日"_s, 8, 15, 1990, u"lunar"_s) << u"妈妈生日（36）"_s
                           << u"农历1990年8月15日"_s << u"日期：2026年9月25日"_s << u"还有208天"_s;
    // Month 13 has no next date. The entry still gets its title and label, and the date line says
    // there is none.
    QTest::newRow("no next date") << anniversary(u"5"_s, u"坏记录"_s, 13, 1) << u"坏记录"_s << u"公历13月1日"_s
                                  << u"日期：暂无"_s << QString();
    // The start date rules out 1 March 2026 although that is the reference day itself. The next
    // one is 1 March 2027, 365 days on, with no 29 February in between.
    NativeAnniversary later = anniversary(u"6"_s, u"以后"_s, 3, 1);
    later.startDate = u"2027-01-01"_s;
    QTest::newRow("start date in the future") << later << u"以后"_s << u"公历3月1日"_s << u"日期：2027年3月1日"_s
                                              << u"还有365天"_s;
}

void TestUpcomingAnniversaries::texts()
{
    QFETCH(NativeAnniversary, item);
    QFETCH(QString, title);
    QFETCH(QString, dateLabel);
    QFETCH(QString, nextDate);
    QFETCH(QString, daysLeft);
    // A record without a next date is returned too, so first() has an entry for each row of the
    // table.
    const UpcomingAnniversary entry = upcoming({item}, reference).first();
    // Qualified because the fetched variable title hides the function of the same name.
    QCOMPARE(NativeUpcomingAnniversaries::title(entry), title);
    QCOMPARE(entry.item.dateLabel(), dateLabel);
    QCOMPARE(nextDateText(entry), nextDate);
    QCOMPARE(daysLeftText(entry).value_or(QString()), daysLeft);
}

// Drives the row without showing it: first its labels, then a click for editing and the context
// menu for deleting.
void TestUpcomingAnniversaries::rowShowsTheTextsAndAsksToEditOrDelete()
{
    // The name contains tags so that the checks below can tell literal text from rendered markup.
    const UpcomingAnniversary entry = upcoming({anniversary(u"ann-1"_s, u"<b>生日</b>"_s, 3, 8, 2000)}, reference).first();
    NativeUpcomingAnniversaryRow row(entry, QColor(u"#a63630"_s), QFont(), QFont());
    // The id is part of the object name, which is how a test can find the row of one particular
    // anniversary.
    QCOMPARE(row.objectName(), u"ann-1"_s.prepend(u"anniversaryRow:"_s));
    auto *title = row.findChild<QLabel *>(u"anniversaryTitle"_s);
    QCOMPARE(title->text(), u"<b>生日</b>（26）"_s);
    // Left to detect the format itself, a QLabel would take this name for rich text and hide the
    // tags.
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QCOMPARE(row.findChild<QLabel *>(u"anniversaryDaysLeft"_s)->text(), u"还有7天"_s);

    // The spies have to exist before the click, as they record only what is emitted after they are
    // made.
    QSignalSpy edits(&row, &NativeUpcomingAnniversaryRow::editRequested);
    QSignalSpy deletions(&row, &NativeUpcomingAnniversaryRow::deleteRequested);
    // The row is in no layout here, so it is given a size by hand. mouseClick() without a position
    // aims at the centre.
    row.resize(400, row.heightForWidth(400));
    QTest::mouseClick(&row, Qt::LeftButton);
    QCOMPARE(edits.size(), 1);
    QMenu *menu = row.makeContextMenu();
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), u"删除"_s);
    menu->actions().first()->trigger();
    QCOMPARE(deletions.size(), 1);
    // The signal carries the whole record and not only its id, so the receiver need not look it up
    // again.
    QCOMPARE(deletions.first().first().value<NativeAnniversary>().id, u"ann-1"_s);
}

// Compares the height the row asks for at two widths, then shows it at the narrow one and checks
// where the labels really landed.
void TestUpcomingAnniversaries::rowLinesStackWhenNarrow()
{
    const UpcomingAnniversary entry =
        upcoming({anniversary(u"ann-1"_s, u"一个相当长的纪念日名称"_s, 8, 15, 1990, u"lunar"_s)}, reference).first();
    NativeUpcomingAnniversaryRow row(entry, QColor(u"#a63630"_s), QFont(), QFont());
    // At 600 pixels the name and the date fit side by side. At 120 they are stacked and need more
    // height.
    const int wide = row.heightForWidth(600);
    const int narrow = row.heightForWidth(120);
    QVERIFY2(narrow > wide, qPrintable(u"%1 vs %2"_s.arg(narrow).arg(wide)));

    // A stacked name too long for the row wraps within it, on as many lines as it needs.
    row.resize(120, narrow);
    // Label geometry is read only once the window is exposed, when the layout has placed its
    // children.
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row, orvtest::patienceMs));
    auto *title = row.findChild<QLabel *>(u"anniversaryTitle"_s);
    auto *entered = row.findChild<QLabel *>(u"anniversaryDateLabel"_s);
    // right() is the last pixel inside the rectangle, so being less than the width means the label
    // ends within the row.
    QVERIFY(title->geometry().right() < row.width());
    // Asks the label what it needs at the width it was given. Anything lower would cut off wrapped
    // lines.
    QVERIFY(title->height() >= title->heightForWidth(title->width()));
    // Taller than one line of its font, which shows that the name did wrap. Without this the
    // checks above would also pass for a name that fits on one line.
    QVERIFY(title->height() > title->fontMetrics().height());
    QVERIFY(entered->geometry().top() >= title->geometry().bottom());
    // The stacked pair is given the height it asked for, so its lower text is not cut off.
    QVERIFY(entered->parentWidget()->rect().contains(entered->geometry()));
}

// Has to follow the class, like the moc include after it, which refers to the class definition.
QTEST_MAIN(TestUpcomingAnniversaries)
#include "tst_upcoming_anniversaries.moc"
