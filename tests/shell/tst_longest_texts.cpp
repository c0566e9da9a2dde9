// Every place that shows a title, a name, a summary or a message, opened with the longest text its
// limit allows (Chinese, and one Latin word that cannot wrap at a space): it stays within what holds
// it, shows the text wrapped or cut at its end, keeps the whole text for assistive technology, and
// shows it whole on hover where it is cut, in a tooltip that stays on the screen. Single-line
// fields take the longest paste whole.

#include "account/auth_notice_view.h"
#include "controls/native_alert_message.h"
#include "controls/native_alert.h"
#include "main/calendar/orv_month_calendar_view.h"
#include "main/day_plan/orv_plan_card.h"
#include "main/day_plan/orv_task_row.h"
#include "main/header/native_schedule_search.h"
#include "main/main_screen_fixture.h"
#include "main/state/screen_navigation.h"
#include "model/text_limits.h"
#include "settings/native_schedule_panel_sheet.h"
#include "settings/native_upcoming_anniversary_row.h"
#include "support/accessibility_tree.h"
#include "widget/desktop_widget_confirmation.h"
#include "widget/desktop_widget_row.h"
#include "widget/desktop_widget_window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QClipboard>
#include <QDir>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryFile>
#include <QToolTip>
#include <QWindow>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A text of exactly `count` characters: Chinese, or one Latin word.
QString longest(const QString &kind, qsizetype count)
{
    return QString(count, kind == u"CJK"_s ? u'字' : u'a');
}

// A title with each kind of line break: CRLF, CR and LF, each one break; its lines, markup kept.
const QStringList brokenLines{u"<b>第一行</b>"_s, QString(60, u'a'), QString(60, u'字'), u"末行"_s};
const QString brokenTitle =
    brokenLines.at(0) + u"\r\n"_s + brokenLines.at(1) + u"\r"_s + brokenLines.at(2) + u"\n"_s + brokenLines.at(3);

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

// The tooltip on the screen: a window of the tooltip kind.
QLabel *shownToolTip()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() == Qt::ToolTip) {
            if (auto *label = qobject_cast<QLabel *>(window))
                return label;
        }
    }
    return nullptr;
}

void hideToolTips()
{
    QToolTip::hideText();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->windowType() == Qt::ToolTip)
            window->hide();
    }
}

// The tooltip a widget shows for a hover at `position`.
QLabel *toolTipLabelAt(QWidget *widget, QPoint position)
{
    hideToolTips();
    QHelpEvent help(QEvent::ToolTip, position, widget->mapToGlobal(position));
    QApplication::sendEvent(widget, &help);
    return shownToolTip();
}

QString toolTipAt(QWidget *widget, QPoint position)
{
    QLabel *label = toolTipLabelAt(widget, position);
    return label ? label->text() : QString();
}

// Shows `text` whole, or its beginning ended with "…".
bool showsWholeOrItsBeginning(const QString &shown, const QString &text)
{
    return shown == text || (shown.endsWith(u'…') && shown.size() > 1 && text.startsWith(shown.chopped(1)));
}

// Texts a screen reader would read as markup in every window on the screen.
QStringList markupRead()
{
    QStringList found;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (const QString &finding : orvtest::accessible::findings(QAccessible::queryAccessibleInterface(window))) {
            if (finding.startsWith(orvtest::accessible::markupFinding))
                found << finding;
        }
    }
    return found;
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

// Opens the month calendar and finds today's cell with its items shown.
bool openCalendarOnToday(OrvRoot *root, OrvMonthCalendarView *&calendar, std::optional<OrvMonthCalendarView::Cell> &today)
{
    auto *open = root->findChild<QWidget *>(u"homeScheduleHeader"_s)->findChild<QAbstractButton *>(u"calendarButton"_s);
    if (!open)
        return false;
    open->click();
    return orvtest::waitUntil([&] {
        calendar = root->findChild<OrvMonthCalendarView *>();
        if (!calendar || !calendar->isVisible())
            return false;
        for (const OrvMonthCalendarView::Cell &cell : calendar->visibleCells()) {
            if (cell.date == QDate::currentDate())
                today = cell;
        }
        return today && !calendar->displayItems(today->date).isEmpty();
    });
}

// The tooltip of the first item line of a calendar cell that shows one.
QLabel *hoverFirstItem(OrvMonthCalendarView *calendar, const OrvMonthCalendarView::Cell &cell)
{
    const QRectF rect = calendar->cellRect(cell.row, cell.column);
    // The first item line lies below the day number and the lunar caption.
    for (int y = int(rect.top()); y < int(rect.bottom()); y += 4) {
        if (QLabel *tip = toolTipLabelAt(calendar->viewport(), QPoint(int(rect.center().x()), y)))
            return tip;
    }
    return nullptr;
}

// A search panel whose one result is `text`, as a title or as a summary.
NativeScheduleSearch *searchFor(const QString &text, bool summary)
{
    const QDate day(2026, 3, 9);
    QList<OrvTask> tasks;
    QList<NativeSummary> summaries;
    if (summary)
        summaries.append(NativeSummary{day.toString(Qt::ISODate), text, 1});
    else
        tasks.append(OrvTask{.id = u"d1"_s, .day = day.toString(Qt::ISODate), .title = text, .version = 1});
    return new NativeScheduleSearch(tasks, summaries, 460, {}, {}, text.left(2));
}

// The app in its main window with the desktop widget, signed in, every text at its limit.
struct App
{
    explicit App(const QString &kind, const QString &itemTitle = {}) : shell(QSize(1000, 760))
    {
        const QDate today = QDate::currentDate();
        const QString title = itemTitle.isEmpty() ? longest(kind, *TextLimits::taskTitle.maximum) : itemTitle;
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

public:
    // A small screen and a large one beside it (the offscreen platform's screens, set before it
    // starts).
    static void initMain()
    {
        static QTemporaryFile screens(QDir::tempPath() + u"/orv-screens-XXXXXX.json"_s);
        if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(u"offscreen"_s) || !screens.open())
            return;
        screens.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 800},
                                      {"name": "large", "x": 1280, "y": 0, "width": 2560, "height": 1600}]})");
        screens.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        orvtest::useTestSettings(m_settings);
    }

    void staysWithinAndReadsWhole_data();
    void staysWithinAndReadsWhole();
    void toolTipsStayOnTheScreen_data();
    void toolTipsStayOnTheScreen();
    void widgetToolTipsShowWhileTheMainWindowIsActive();
    void pastedTextIsNeverCut_data();
    void pastedTextIsNeverCut();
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
        OrvMonthCalendarView *calendar = nullptr;
        std::optional<OrvMonthCalendarView::Cell> today;
        QVERIFY(openCalendarOnToday(app->root, calendar, today));
        shown.widget = calendar;
        shown.container = app->root;
        if (QLabel *tip = hoverFirstItem(calendar, *today))
            shown.toolTip = tip->text();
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
        auto *panel = searchFor(text, summary);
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
            alert = new NativeAlert(u"删除事项？"_s, text, u"删除"_s, u"取消"_s, host);
            message = alert->findChild<NativeAlertMessage *>(u"alertMessage"_s);
        } else {
            // The backup import names the account in the alert's title.
            text = u"导入到 "_s + longest(kind, *TextLimits::displayName.maximum) + u"？"_s;
            alert = new NativeAlert(text, u"确认导入"_s, u"确认导入"_s, NativeAlert::ConfirmRole::plain, u"取消"_s,
                                    host);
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
        QVERIFY2(showsWholeOrItsBeginning(shown.toolTip, text), qPrintable(shown.toolTip.left(100)));
    // The whole text for assistive technology, as plain text.
    QVERIFY2(std::any_of(shown.read.cbegin(), shown.read.cend(), [&](const QString &read) { return read.contains(text); }),
             qPrintable(shown.read.join(u" | "_s).left(200)));
    const QStringList markup = markupRead();
    QVERIFY2(markup.isEmpty(), qPrintable(markup.join(u'\n')));
}

void TestLongestTexts::toolTipsStayOnTheScreen_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QSize>("screen");
    for (const QSize screen : {QSize(1280, 800), QSize(2560, 1600)}) {
        for (const QString &place : {u"month calendar item"_s, u"search result"_s, u"search result, summary"_s}) {
            for (const QString &kind : {u"CJK"_s, u"Latin word"_s, u"line breaks"_s}) {
                if (place.endsWith(u"summary"_s) && kind == u"line breaks"_s)
                    continue;
                QTest::newRow(qPrintable(u"%1, %2, %3×%4"_s.arg(place, kind).arg(screen.width()).arg(screen.height())))
                    << place << kind << screen;
            }
        }
    }
}

// A cut text's tooltip, shown near the screen's bottom-right corner: plain text, each line break
// once, at most about 40 em wide, inside the screen's available area, the text whole or its
// beginning ended with "…".
void TestLongestTexts::toolTipsStayOnTheScreen()
{
    QFETCH(QString, place);
    QFETCH(QString, kind);
    QFETCH(QSize, screen);
    const QList<QScreen *> screens = QGuiApplication::screens();
    const auto sized = std::find_if(screens.cbegin(), screens.cend(),
                                    [&](const QScreen *each) { return each->size() == screen; });
    QVERIFY2(sized != screens.cend(), "no screen of that size");
    const QRect available = (*sized)->availableGeometry();
    const bool summary = place.endsWith(u"summary"_s);
    const QString text = kind == u"line breaks"_s
                             ? brokenTitle
                             : longest(kind, *(summary ? TextLimits::dailySummary : TextLimits::taskTitle).maximum);
    const auto toCorner = [&](QWidget *window) {
        window->move(available.right() + 1 - window->frameGeometry().width(),
                     available.bottom() + 1 - window->frameGeometry().height());
    };
    std::unique_ptr<App> app;
    std::unique_ptr<QWidget> panel;
    QLabel *tip = nullptr;
    if (place == u"month calendar item"_s) {
        app = std::make_unique<App>(kind, kind == u"line breaks"_s ? text : QString());
        toCorner(&app->window);
        OrvMonthCalendarView *calendar = nullptr;
        std::optional<OrvMonthCalendarView::Cell> today;
        QVERIFY(openCalendarOnToday(app->root, calendar, today));
        tip = hoverFirstItem(calendar, *today);
    } else {
        auto *search = searchFor(text, summary);
        panel.reset(search);
        toCorner(search);
        search->show();
        QVERIFY(QTest::qWaitForWindowExposed(search, orvtest::patienceMs));
        QListView *list = search->list();
        QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 1, orvtest::patienceMs);
        tip = toolTipLabelAt(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
    }
    QVERIFY2(tip, "no tooltip");
    QVERIFY2(available.contains(tip->geometry()),
             qPrintable(u"%1,%2 %3×%4"_s.arg(tip->x()).arg(tip->y()).arg(tip->width()).arg(tip->height())));
    QVERIFY2(tip->width() <= 41 * QFontInfo(tip->font()).pixelSize(), qPrintable(QString::number(tip->width())));
    QCOMPARE(tip->textFormat(), Qt::PlainText);
    if (kind == u"line breaks"_s)
        QCOMPARE(tip->text().split(QRegularExpression(u"[\\n\\x{2028}]"_s)), brokenLines);
    else if (summary)
        QVERIFY2(showsWholeOrItsBeginning(tip->text(), text), qPrintable(tip->text().right(40)));
    else
        QCOMPARE(tip->text(), text);
    hideToolTips();
}

// The desktop widget is seldom the active window: its cut greeting shows its tooltip on hover
// while the main window is the active one.
void TestLongestTexts::widgetToolTipsShowWhileTheMainWindowIsActive()
{
    App app(u"CJK"_s);
    QVERIFY(QTest::qWaitForWindowActive(&app.window, orvtest::patienceMs));
    QVERIFY(!app.widget()->isActiveWindow());
    auto *greeting = app.widget()->findChild<QLabel *>(u"greeting"_s);
    QVERIFY(greeting);
    QTRY_VERIFY_WITH_TIMEOUT(!greeting->toolTip().isEmpty(), orvtest::patienceMs);
    hideToolTips();
    // A pointer that comes to rest on it, as the window system reports it to the widget's window.
    QWindow *window = app.widget()->windowHandle();
    QVERIFY(window);
    const QPoint centre = greeting->mapTo(app.widget(), greeting->rect().center());
    QTest::mouseMove(window, centre - QPoint(4, 0));
    QTest::mouseMove(window, centre);
    QLabel *tip = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tip = shownToolTip()), orvtest::patienceMs);
    QCOMPARE(tip->text(), greeting->toolTip());
    hideToolTips();
}

void TestLongestTexts::pastedTextIsNeverCut_data()
{
    QTest::addColumn<QString>("field");
    for (const QString &field : {u"day plan add field"_s, u"day plan title editor"_s, u"widget add line"_s,
                                 u"widget title editor"_s, u"search field"_s})
        QTest::newRow(qPrintable(field)) << field;
}

// 300 characters of 120 combining marks each (36,300 UTF-16 units, more than QLineEdit takes by
// default) pasted into a single-line field: the field holds it whole, and a title of 300
// characters reaches the service whole.
void TestLongestTexts::pastedTextIsNeverCut()
{
    QFETCH(QString, field);
    QString pasted;
    for (int i = 0; i < *TextLimits::taskTitle.maximum; ++i)
        pasted += QChar(u'a' + i % 26) + QString(120, QChar(0x0301));
    QCOMPARE(TextLimits::characterCount(pasted), *TextLimits::taskTitle.maximum);
    App app(u"CJK"_s, u"原标题"_s);
    QLineEdit *edit = nullptr;
    if (field.startsWith(u"day plan"_s)) {
        auto *card = app.root->findChild<OrvPlanCard *>(u"planCard_daily"_s);
        QVERIFY(card);
        if (field.endsWith(u"add field"_s)) {
            QTest::mouseClick(card->addButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT((edit = app.root->findChild<QLineEdit *>(u"inlineField-daily"_s)) && edit->hasFocus(),
                                     orvtest::patienceMs);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(card->rowFor(u"d1"_s), orvtest::patienceMs);
            OrvTaskRow *row = card->rowFor(u"d1"_s);
            QTest::mouseClick(row, Qt::LeftButton, {}, row->titleRect().center());
            QTRY_VERIFY_WITH_TIMEOUT((edit = qobject_cast<QLineEdit *>(row->titleEditor())) && edit->hasFocus(), orvtest::patienceMs);
            edit->selectAll();
        }
    } else if (field.startsWith(u"widget"_s)) {
        QWidget *widget = app.widget();
        app.widget()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(widget, orvtest::patienceMs));
        if (field.endsWith(u"add line"_s)) {
            auto *add = widget->findChild<QAbstractButton *>(u"addButton"_s);
            QVERIFY(add);
            add->click();
            QTRY_VERIFY_WITH_TIMEOUT(edit = widget->findChild<QLineEdit *>(u"draftField"_s), orvtest::patienceMs);
        } else {
            DesktopWidgetRow *row = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((row = widget->findChild<DesktopWidgetRow *>(u"row:d1"_s)) && row->isVisible(),
                                     orvtest::patienceMs);
            QTest::mouseDClick(row->findChild<QLabel *>(u"title"_s), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(edit = row->findChild<QLineEdit *>(u"draftField"_s), orvtest::patienceMs);
        }
        edit->selectAll();
    } else {
        edit = app.root->findChild<QLineEdit *>(u"scheduleSearchField"_s);
        QVERIFY(edit);
    }
    edit->setFocus();
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text().size(), pasted.size());
    QCOMPARE(edit->text(), pasted);
    if (field == u"search field"_s)
        return;
    QTest::keyClick(edit, Qt::Key_Return);
    const auto stored = [&] {
        const LocalService::Account &alice = *app.shell.fixture.service.findAccount(orvtest::ServiceFixture::account);
        return std::any_of(alice.tasks.cbegin(), alice.tasks.cend(),
                           [&](const QJsonObject &task) { return task.value(u"title"_s).toString() == pasted; });
    };
    QVERIFY2(orvtest::waitUntil(stored), "the service holds no item with the whole text");
}

QTEST_MAIN(TestLongestTexts)
#include "tst_longest_texts.moc"
