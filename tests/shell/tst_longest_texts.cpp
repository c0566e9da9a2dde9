// Every place that shows a title, a name, a summary or a message, opened with the longest text its
// limit allows (Chinese, and one Latin word that cannot wrap at a space): it stays within what holds
// it, shows the text wrapped or cut at its end, keeps the whole text for assistive technology, and
// shows it whole on hover where it is cut.

#include "account/auth_notice_view.h"
#include "controls/native_alert_message.h"
#include "controls/native_settings_alert.h"
#include "main/calendar/orv_month_calendar_view.h"
#include "main/day_plan/orv_plan_card.h"
#include "main/day_plan/orv_task_row.h"
#include "main/header/native_schedule_search.h"
#include "main/main_screen_fixture.h"
#include "main/state/screen_navigation.h"
#include "model/text_limits.h"
#include "settings/native_schedule_panel_sheet.h"
#include "settings/native_upcoming_anniversary_row.h"
#include "widget/desktop_widget_confirmation.h"
#include "widget/desktop_widget_row.h"
#include "widget/desktop_widget_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QListView>
#include <QMainWindow>
#include <QTextDocument>
#include <QToolTip>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A text of exactly `count` characters: Chinese, or one Latin word.
QString longest(const QString &kind, qsizetype count)
{
    return QString(count, kind == u"CJK"_s ? u'字' : u'a');
}

// A tooltip's text as it reads (tooltips that wrap are written as markup).
QString plain(const QString &toolTip)
{
    QTextDocument document;
    document.setHtml(toolTip);
    return Qt::mightBeRichText(toolTip) ? document.toPlainText() : toolTip;
}

// What one place shows: the widget that shows the text, what it must stay within, and how it
// shows it.
struct Shown
{
    QPointer<QWidget> widget;
    QPointer<QWidget> container;
    // The width the container is meant to keep (it must not grow past it); 0: its own width.
    int containerWidth = 0;
    // What assistive technology reads for the text (name, description or value).
    QStringList read;
    // The text shows whole: on one line, or wrapped onto lines of the widget's width.
    bool whole = false;
    // Cut at its end, with its tooltip (read where the text is drawn).
    bool elided = false;
    // An editor's one line, scrolled to show the text around its caret.
    bool scrolls = false;
    QString toolTip;
};

QStringList accessibleTexts(QAccessibleInterface *interface)
{
    if (!interface)
        return {};
    QStringList texts{interface->text(QAccessible::Name), interface->text(QAccessible::Description),
                      interface->text(QAccessible::Value)};
    if (QAccessibleTextInterface *text = interface->textInterface())
        texts << text->text(0, text->characterCount());
    return texts;
}

QStringList accessibleTexts(QWidget *widget)
{
    return accessibleTexts(QAccessible::queryAccessibleInterface(widget));
}

// The tooltip a widget shows for a hover at `position`.
QString toolTipAt(QWidget *widget, QPoint position)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, position, widget->mapToGlobal(position));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// How a label shows its text: whole on one line, whole on as many lines as it needs, or cut with
// its tooltip (on the label, or on the control it labels).
void describeLabel(Shown &shown, QLabel *label, QWidget *toolTipHolder = nullptr)
{
    shown.widget = label;
    const QMargins margins = label->contentsMargins();
    const int width = label->width() - margins.left() - margins.right();
    shown.whole = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                    : label->fontMetrics().horizontalAdvance(label->text()) <= width;
    shown.toolTip = (toolTipHolder ? toolTipHolder : label)->toolTip();
    shown.elided = !shown.whole && !shown.toolTip.isEmpty();
    shown.read << accessibleTexts(label);
}

// The app in its main window with the desktop widget, signed in, every text at its limit.
struct App
{
    explicit App(const QString &kind) : shell(QSize(1000, 760))
    {
        const QDate today = QDate::currentDate();
        const QString title = longest(kind, *TextLimits::taskTitle.maximum);
        LocalService::Account &alice = *shell.fixture.service.findAccount(orvtest::ServiceFixture::account);
        alice.tasks = {orvtest::taskJson(u"m1"_s, QDate(today.year(), today.month(), 1).toString(Qt::ISODate),
                                         u"month"_s, title),
                       orvtest::taskJson(u"w1"_s, today.addDays(1 - today.dayOfWeek()).toString(Qt::ISODate),
                                         u"week"_s, title),
                       orvtest::taskJson(u"d1"_s, today.toString(Qt::ISODate), u"daily"_s, title)};
        alice.customDisplayName = longest(kind, *TextLimits::displayName.maximum);
        DesktopWidgetBoard::Options quiet;
        quiet.startLoop = false;
        shell.delegate.desktopWidget()->setWindowFactory(DesktopWidgetWindow::factory(quiet));
        shell.delegate.install();
        window.setCentralWidget(shell.root.release());
        window.resize(1000, 760);
        root = static_cast<OrvRoot *>(window.centralWidget());
        shell.fixture.store->token = shell.fixture.service.issueToken(orvtest::ServiceFixture::account);
        shell.scene.setPhase(ScenePhase::Phase::active);
        window.show();
        ready = orvtest::waitUntil([&] { return root->screen() == OrvRoot::Screen::schedule; })
            && orvtest::waitUntil([this] { return widget() && widget()->isVisible(); });
        // The offscreen platform activates the desktop widget's window as it shows.
        window.activateWindow();
        ready = ready && QTest::qWaitForWindowActive(&window, orvtest::patienceMs);
    }
    ~App() { shell.delegate.remove(); }

    QWidget *widget() const { return shell.delegate.desktopWidget()->window(); }
    OrvModel *model() const { return shell.fixture.model.get(); }

    orvtest::RootShell shell;
    QMainWindow window;
    OrvRoot *root = nullptr;
    // The schedule shown, the desktop widget too, and the main window active.
    bool ready = false;
};

} // namespace

class TestLongestTexts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        orvtest::useTestSettings(m_settings);
    }

    void staysWithinAndReadsWhole_data();
    void staysWithinAndReadsWhole();
};

void TestLongestTexts::staysWithinAndReadsWhole_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("kind");
    const QStringList places{u"plan row, daily"_s,      u"plan row, month"_s,          u"title editor"_s,
                             u"month calendar item"_s,  u"search result"_s,            u"search result, summary"_s,
                             u"widget row"_s,           u"widget greeting"_s,          u"anniversary row"_s,
                             u"category row"_s,         u"delete confirmation"_s,      u"widget delete confirmation"_s,
                             u"import confirmation"_s,  u"sign-in notice"_s};
    for (const QString &place : places) {
        for (const QString &kind : {u"CJK"_s, u"Latin word"_s})
            QTest::newRow(qPrintable(place + u", "_s + kind)) << place << kind;
    }
}

void TestLongestTexts::staysWithinAndReadsWhole()
{
    QFETCH(QString, place);
    QFETCH(QString, kind);
    const QString title = longest(kind, *TextLimits::taskTitle.maximum);
    QString text = title;
    Shown shown;
    std::unique_ptr<App> app;
    std::unique_ptr<orvtest::ServiceFixture> fixture; // the model of a place opened on its own
    std::unique_ptr<QWidget> owned;                   // a place opened on its own

    auto openApp = [&] {
        app = std::make_unique<App>(kind);
        return app->ready;
    };
    if (place.startsWith(u"plan row"_s) || place == u"title editor"_s) {
        QVERIFY(openApp());
        const QString scope = place.endsWith(u"month"_s) ? u"month"_s : u"daily"_s;
        auto *card = app->root->findChild<OrvPlanCard *>(u"planCard_"_s + scope);
        QVERIFY(card);
        const QString id = scope == u"month"_s ? u"m1"_s : u"d1"_s;
        QTRY_VERIFY_WITH_TIMEOUT(card->rowFor(id), orvtest::patienceMs);
        OrvTaskRow *row = card->rowFor(id);
        shown.container = card;
        if (place == u"title editor"_s) {
            QTest::mouseClick(row, Qt::LeftButton, {}, row->titleRect().center());
            QTRY_VERIFY_WITH_TIMEOUT(row->titleEditor() && row->titleEditor()->hasFocus(), orvtest::patienceMs);
            shown.widget = row->titleEditor();
            shown.read << accessibleTexts(row->titleEditor());
            shown.scrolls = true;
        } else {
            shown.widget = row;
            shown.whole = row->titleRect().height() > row->fontMetrics().height() * 2;
            QAccessibleInterface *rowInterface = QAccessible::queryAccessibleInterface(row);
            shown.read << accessibleTexts(rowInterface);
            for (int i = 0; rowInterface && i < rowInterface->childCount(); ++i)
                shown.read << accessibleTexts(rowInterface->child(i));
        }
    } else if (place == u"month calendar item"_s) {
        QVERIFY(openApp());
        auto *open = app->root->findChild<QWidget *>(u"homeScheduleHeader"_s)->findChild<QAbstractButton *>(u"calendarButton"_s);
        QVERIFY(open);
        open->click();
        OrvMonthCalendarView *calendar = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((calendar = app->root->findChild<OrvMonthCalendarView *>()) && calendar->isVisible(),
                                 orvtest::patienceMs);
        std::optional<OrvMonthCalendarView::Cell> today;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (const OrvMonthCalendarView::Cell &cell : calendar->visibleCells()) {
                    if (cell.date == QDate::currentDate())
                        today = cell;
                }
                return today && !calendar->displayItems(today->date).isEmpty();
            }(),
            orvtest::patienceMs);
        const QRectF cell = calendar->cellRect(today->row, today->column);
        shown.widget = calendar;
        shown.container = app->root;
        // The first item line lies below the day number and the lunar caption.
        for (int y = int(cell.top()); y < int(cell.bottom()) && shown.toolTip.isEmpty(); y += 4)
            shown.toolTip = toolTipAt(calendar->viewport(), QPoint(int(cell.center().x()), y));
        shown.elided = !shown.toolTip.isEmpty();
        QAccessibleInterface *view = QAccessible::queryAccessibleInterface(calendar->viewport());
        for (int i = 0; view && i < view->childCount(); ++i) {
            QAccessibleInterface *child = view->child(i);
            if (child && child->text(QAccessible::Name) == OrvMonthCalendarView::accessibleLabel(today->date))
                shown.read << accessibleTexts(child);
        }
    } else if (place.startsWith(u"search result"_s)) {
        const bool summary = place.endsWith(u"summary"_s);
        if (summary)
            text = longest(kind, *TextLimits::dailySummary.maximum);
        const QDate day(2026, 3, 9);
        QList<OrvTask> tasks;
        QList<NativeSummary> summaries;
        if (summary)
            summaries.append(NativeSummary{day.toString(Qt::ISODate), text, 1});
        else
            tasks.append(OrvTask{.id = u"d1"_s, .day = day.toString(Qt::ISODate), .title = text, .version = 1});
        auto *panel = new NativeScheduleSearch(tasks, summaries, 460, {}, {}, text.left(2));
        owned.reset(panel);
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel, orvtest::patienceMs));
        QListView *list = panel->list();
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, orvtest::patienceMs);
        const QModelIndex first = list->model()->index(0, 0);
        shown.widget = list;
        shown.container = panel;
        shown.read << first.data(Qt::AccessibleTextRole).toString() << first.data(Qt::AccessibleDescriptionRole).toString();
        shown.toolTip = toolTipAt(list->viewport(), list->visualRect(first).center());
        shown.elided = !shown.toolTip.isEmpty();
    } else if (place.startsWith(u"widget"_s) && place != u"widget delete confirmation"_s) {
        QVERIFY(openApp());
        QWidget *widget = app->widget();
        shown.container = widget;
        shown.containerWidth = widget->width();
        if (place == u"widget row"_s) {
            DesktopWidgetRow *row = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((row = widget->findChild<DesktopWidgetRow *>(u"row:d1"_s)) && row->isVisible(),
                                     orvtest::patienceMs);
            auto *label = row->findChild<DesktopWidgetRowTitle *>(u"title"_s);
            QVERIFY(label);
            QTRY_VERIFY_WITH_TIMEOUT(label->height() > label->fontMetrics().height() * 2, orvtest::patienceMs);
            describeLabel(shown, label);
            shown.read << accessibleTexts(row);
        } else {
            text = longest(kind, *TextLimits::displayName.maximum);
            auto *greeting = widget->findChild<QLabel *>(u"greeting"_s);
            QVERIFY(greeting);
            QTRY_VERIFY_WITH_TIMEOUT(greeting->text().contains(text), orvtest::patienceMs);
            text = greeting->text();
            describeLabel(shown, greeting);
        }
    } else if (place == u"anniversary row"_s || place == u"category row"_s) {
        const bool anniversaries = place == u"anniversary row"_s;
        text = longest(kind, *(anniversaries ? TextLimits::anniversaryName : TextLimits::categoryName).maximum);
        fixture = std::make_unique<orvtest::ServiceFixture>(orvtest::quickTiming());
        LocalService::Account &alice = *fixture->service.findAccount(fixture->account);
        if (anniversaries)
            alice.anniversaries = {orvtest::anniversaryJson(u"a1"_s, text, 3, 8)};
        else
            alice.calendars = {QJsonObject{{"id", "c1"}, {"name", text}, {"color", "#0A84FF"}, {"version", 1}}};
        fixture->signIn();
        // The panel in the popover's frame.
        auto *frame = new QWidget;
        owned.reset(frame);
        frame->resize(492, 456);
        auto *panel = new NativeSchedulePanelSheet(
            anniversaries ? NativeSchedulePanel::anniversaries : NativeSchedulePanel::calendars, fixture->model.get(),
            frame);
        panel->setGeometry(frame->rect());
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame, orvtest::patienceMs));
        shown.container = frame;
        shown.containerWidth = 492;
        if (anniversaries) {
            NativeUpcomingAnniversaryRow *row = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((row = panel->findChild<NativeUpcomingAnniversaryRow *>(u"anniversaryRow:a1"_s))
                                         && row->isVisible(),
                                     orvtest::patienceMs);
            // Tab onto the row: the panel does not scroll sideways to show it.
            row->setFocus(Qt::TabFocusReason);
            auto *label = row->findChild<QLabel *>(u"anniversaryTitle"_s);
            QVERIFY(label);
            QTRY_VERIFY_WITH_TIMEOUT(label->height() > label->fontMetrics().height() * 2, orvtest::patienceMs);
            describeLabel(shown, label);
            shown.read << accessibleTexts(row);
            // The row's menu opens inside the panel.
            QTest::keyClick(row, Qt::Key_F10, Qt::ShiftModifier);
            QWidget *menu = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((menu = QApplication::activePopupWidget()), orvtest::patienceMs);
            const QRect panelOnScreen(frame->mapToGlobal(QPoint(0, 0)), frame->size());
            QVERIFY2(panelOnScreen.contains(menu->geometry().topLeft()), "the menu opens outside the panel");
            menu->close();
        } else {
            QWidget *button = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((button = panel->findChild<QWidget *>(u"calendarNameButton:c1"_s))
                                         && button->isVisible(),
                                     orvtest::patienceMs);
            auto *label = button->findChild<QLabel *>(u"calendarName"_s);
            QVERIFY(label);
            describeLabel(shown, label, button);
            shown.read << accessibleTexts(button);
        }
        // Nothing of the panel lies beyond its right edge.
        for (QWidget *child : panel->findChildren<QWidget *>()) {
            if (!child->isVisible() || child->window() != frame)
                continue;
            const QRect placed(child->mapTo(frame, QPoint(0, 0)), child->size());
            QVERIFY2(placed.right() <= frame->width() + 1, qPrintable(child->objectName()));
        }
        QCOMPARE(panel->width(), 492);
    } else if (place.endsWith(u"confirmation"_s)) {
        // The window an alert opens over.
        auto *host = new QWidget;
        owned.reset(host);
        host->resize(800, 600);
        host->show();
        QDialog *alert = nullptr;
        QWidget *message = nullptr;
        if (place == u"widget delete confirmation"_s) {
            alert = new DesktopWidgetConfirmation(u"删除事项？"_s, text, u"删除"_s, u"取消"_s, host);
            message = alert->findChild<NativeAlertMessage *>(u"confirmationMessage"_s);
        } else if (place == u"delete confirmation"_s) {
            alert = new NativeSettingsAlert(u"删除事项？"_s, text, u"删除"_s, u"取消"_s, host);
            message = alert->findChild<NativeAlertMessage *>(u"alertMessage"_s);
        } else {
            // The backup import names the account in the alert's title.
            text = u"导入到 "_s + longest(kind, *TextLimits::displayName.maximum) + u"？"_s;
            alert = new NativeSettingsAlert(text, u"确认导入"_s, u"确认导入"_s, NativeSettingsAlert::ConfirmRole::plain,
                                            u"取消"_s, host);
            message = alert->findChild<QLabel *>(u"alertTitle"_s);
        }
        alert->setAttribute(Qt::WA_DeleteOnClose, false);
        const int width = alert->sizeHint().width();
        alert->show();
        QVERIFY(QTest::qWaitForWindowExposed(alert, orvtest::patienceMs));
        QVERIFY(message);
        shown.container = alert;
        shown.containerWidth = std::max(width, alert->minimumWidth());
        if (auto *label = qobject_cast<QLabel *>(message)) {
            describeLabel(shown, label);
        } else {
            shown.widget = message;
            shown.whole = message->height() > message->fontMetrics().height() * 2;
            shown.read << accessibleTexts(message);
        }
    } else if (place == u"sign-in notice"_s) {
        auto *form = new QWidget;
        owned.reset(form);
        form->resize(360, 200);
        auto *notice = new AuthNoticeView(form);
        notice->setMessage(u"登录失败："_s + title, false);
        text = u"登录失败："_s + title;
        notice->setGeometry(0, 0, 360, notice->heightForWidth(360));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form, orvtest::patienceMs));
        shown.container = form;
        shown.containerWidth = 360;
        describeLabel(shown, notice->label());
        shown.read << accessibleTexts(notice);
    } else {
        QFAIL("a place this test does not open");
    }

    QVERIFY(shown.widget && shown.container);
    QVERIFY(shown.widget->isVisible());
    // Within the width of what holds it (which may scroll up and down), which keeps its width.
    const QRect placed(shown.widget->mapTo(shown.container, QPoint(0, 0)), shown.widget->size());
    QVERIFY2(placed.left() >= 0 && placed.right() <= shown.container->width(),
             qPrintable(u"%1..%2 in 0..%3"_s.arg(placed.left()).arg(placed.right()).arg(shown.container->width())));
    if (shown.containerWidth > 0)
        QVERIFY2(shown.container->width() <= shown.containerWidth, qPrintable(QString::number(shown.container->width())));
    // Shown wrapped, or cut with the whole text on hover.
    QVERIFY2(shown.whole || shown.elided || shown.scrolls, "neither whole nor cut");
    if (shown.elided)
        QCOMPARE(plain(shown.toolTip), text);
    // The whole text for assistive technology.
    QVERIFY2(std::any_of(shown.read.cbegin(), shown.read.cend(), [&](const QString &read) { return read.contains(text); }),
             qPrintable(shown.read.join(u" | "_s).left(200)));
}

QTEST_MAIN(TestLongestTexts)
#include "tst_longest_texts.moc"
