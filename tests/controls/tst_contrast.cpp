// Contrast in light and dark palettes: text reaches 4.5:1 and marks 3:1 against what they are
// drawn on, in Fusion's light palette, a common dark Fusion palette and qt6ct's "darker" scheme,
// whose highlight (#12608a) stands at about 1.6:1 on its cards (#3d3d3d). Checked on what is
// painted: a done item's completion mark and its tick, the dimmed text of the day plan, the
// focus ring's colour on the window and the cards, and the selected segment of a segmented choice
// ("公历 / 农历") with its text and the ring of the segment that has the keyboard; and a table of
// the screens' marks drawn by the real widgets: the month picker's focused month, a category's
// completion ring, the "显示桌面挂件" switch (its track on and off, and its focus ring apart from
// the track), the month calendar's today and the ring of its day with the keyboard, the search
// result the keyboard reached, a focused field of an editor and the daily summary, the selected
// sign-in tab, and the highlight of a context menu's item with its text. Thin or antialiased marks
// (today's outline, a menu's highlight with the style's edge) count by the median of the pixels
// they paint, not by one pixel or their computed colour.

#include "account/orv_sign_in_view.h"
#include "account/sign_in_flow.h"
#include "controls/native_contrast.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_segment_selection.h"
#include "controls/native_text_focus_filter.h"
#include "main/calendar/desktop_expansion_clock.h"
#include "main/calendar/orv_month_calendar_view.h"
#include "main/day_plan/orv_summary_section.h"
#include "main/day_plan/orv_task_row.h"
#include "main/day_plan/orv_task_row_style.h"
#include "main/header/native_schedule_search.h"
#include "main/header/orv_month_picker.h"
#include "main/header/orv_more_menu.h"
#include "main/month_calendar_test_days.h"
#include "main/state/main_screen_state.h"
#include "model/orv_model.h"
#include "platform/native_appearance.h"
#include "support/test_support.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QVBoxLayout>
#include <QtMath>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QPalette fusionLight()
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
    return fusion->standardPalette();
}

// The dark palette usually paired with Fusion.
QPalette fusionDark()
{
    QPalette palette(QColor(53, 53, 53), QColor(53, 53, 53));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(42, 42, 42));
    palette.setColor(QPalette::AlternateBase, QColor(66, 66, 66));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// qt6ct's "darker" colour scheme, role by role.
QPalette qt6ctDarker()
{
    const QList<QColor> roles{"#ffffff", "#424245", "#979797", "#5e5c5b", "#302f2e", "#4a4947", "#ffffff",
                              "#ffffff", "#ffffff", "#3d3d3d", "#222020", "#e7e4e0", "#12608a", "#f9f9f9",
                              "#0986d3", "#a70b06", "#5c5b5a", "#ffffff", "#3f3f36", "#ffffff", "#80ffffff"};
    QPalette palette;
    for (int role = 0; role < roles.size(); ++role)
        palette.setColor(QPalette::ColorRole(role), roles.at(role));
    return palette;
}

QString describe(const QColor &a, const QColor &b)
{
    return u"%1 on %2: %3"_s.arg(a.name(), b.name()).arg(NativeContrast::ratio(a, b), 0, 'f', 2);
}

// The marks of the app's screens the table checks.
enum class Mark {
    monthPickerFocus,
    completionRing,
    switchTrack,
    switchFocusRing,
    todayCircle,
    calendarFocus,
    searchResultFocus,
    editorField,
    summaryField,
    signInTab,
    menuHighlight
};

// The pixel of `area` in `image` that stands out most against `against`.
QColor strongest(const QImage &image, const QRect &area, const QColor &against)
{
    QColor best = against;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (NativeContrast::ratio(pixel, against) > NativeContrast::ratio(best, against))
                best = pixel;
        }
    }
    return best;
}

// The app's palette and colour scheme set to `palette` while it lives.
class AppPalette
{
public:
    explicit AppPalette(const QPalette &palette) : m_saved(QApplication::palette())
    {
        QApplication::setPalette(palette);
        NativeAppearance::setColorSchemeForTesting(NativeAppearance::colorSchemeOf(palette));
    }
    ~AppPalette()
    {
        NativeAppearance::setColorSchemeForTesting(std::nullopt);
        QApplication::setPalette(m_saved);
    }

private:
    QPalette m_saved;
};

// The outermost pixel of the ring round `widget` (drawn just outside it) and the background
// beyond it, in `image` of `window`, at the middle of the widget's leading edge.
std::pair<QColor, QColor> ringAndBeyond(const QImage &image, const QWidget *window, const QWidget *widget)
{
    const QPoint leading = widget->mapTo(window, QPoint(0, widget->height() / 2));
    return {image.pixelColor(leading + QPoint(-1, 0)), image.pixelColor(leading + QPoint(-4, 0))};
}

} // namespace

Q_DECLARE_METATYPE(Mark)

class TestContrast : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ratios_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on white") << QColor(Qt::white) << QColor(Qt::white) << 1.0;
        QTest::newRow("qt6ct darker accent") << QColor("#12608a") << QColor("#3d3d3d") << 1.60;
        QTest::newRow("half-transparent black on white") << QColor(0, 0, 0, 128) << QColor(Qt::white) << 4.0;
    }

    void ratios()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, background);
        QFETCH(double, ratio);
        QVERIFY2(qAbs(NativeContrast::ratio(colour, background) - ratio) < 0.02, qPrintable(describe(colour, background)));
    }

    // A colour that falls short moves only as far as it must, keeping its hue; one that reaches
    // the ratio is kept as it is.
    void readableKeepsTheHue_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<bool>("kept");
        QTest::newRow("dark accent on a dark card") << QColor("#12608a") << QColor("#3d3d3d") << 3.0 << false;
        QTest::newRow("light accent on white") << QColor("#a0d0ff") << QColor(Qt::white) << 3.0 << false;
        QTest::newRow("grey text on a dark card") << QColor(255, 255, 255, 100) << QColor("#3d3d3d") << 4.5 << false;
        QTest::newRow("fine as it is") << QColor("#2a82da") << QColor("#2a2a2a") << 3.0 << true;
    }

    void readableKeepsTheHue()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, background);
        QFETCH(double, minimum);
        QFETCH(bool, kept);
        const QColor result = NativeContrast::readable(colour, background, minimum);
        QVERIFY2(NativeContrast::ratio(result, background) >= minimum, qPrintable(describe(result, background)));
        QVERIFY2(NativeContrast::ratio(result, background) < minimum + 0.1 || kept,
                 qPrintable(describe(result, background)));
        QCOMPARE(result == colour, kept);
        const QColor shown = NativeContrast::over(colour, background);
        if (shown.hslSaturation() > 20)
            QVERIFY(qAbs(result.hslHue() - shown.hslHue()) <= 2);
    }

    void palettes_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("Fusion light") << fusionLight();
        QTest::newRow("Fusion dark") << fusionDark();
        QTest::newRow("qt6ct darker, highlight #12608a") << qt6ctDarker();
    }

    void palettes()
    {
        QFETCH(QPalette, palette);
        const bool dark = NativeAppearance::colorSchemeOf(palette) == NativeAppearance::ColorScheme::Dark;
        const QColor card = palette.color(QPalette::Base);

        // The accent as a mark (completion marks, focus rings) on the cards, and as the focus ring
        // of the app's buttons on the window.
        const QColor accent = NativeContrast::accent(palette);
        QVERIFY2(NativeContrast::ratio(accent, card) >= NativeContrast::markRatio, qPrintable(describe(accent, card)));
        const QColor window = palette.color(QPalette::Window);
        const QColor ring = NativePointerFeedback::focusRingColor(palette);
        QVERIFY2(NativeContrast::ratio(ring, window) >= NativeContrast::markRatio, qPrintable(describe(ring, window)));
        QVERIFY2(NativeContrast::ratio(ring, card) >= NativeContrast::markRatio, qPrintable(describe(ring, card)));

        // A done item's mark as painted, four times magnified so that the tick's middle is solid:
        // its fill on the card, its tick on its fill.
        constexpr int scale = 4;
        QImage image(QSize(40, 40) * scale, QImage::Format_ARGB32);
        image.setDevicePixelRatio(scale);
        image.fill(card);
        const QRectF frame(0, 0, 40, 40);
        {
            QPainter painter(&image);
            OrvTaskRowStyle::paintCompletionMark(&painter, frame, accent, true, dark);
        }
        const auto pixel = [&](QPointF at) { return image.pixelColor((at * scale).toPoint()); };
        const QPointF centre = frame.center();
        const QColor fill = pixel(centre + QPointF(0, -5));
        const QColor tick = pixel(centre + QPointF(-1.0, 2.8));
        QVERIFY2(NativeContrast::ratio(fill, card) >= NativeContrast::markRatio, qPrintable(describe(fill, card)));
        QVERIFY2(NativeContrast::ratio(tick, fill) >= NativeContrast::markRatio, qPrintable(describe(tick, fill)));

        // Dimmed text (numbers, done titles, weekdays) on the cards.
        QWidget row;
        row.setPalette(palette);
        const QColor secondary = OrvTaskRowStyle::secondaryColor(&row);
        QVERIFY2(NativeContrast::ratio(secondary, card) >= NativeContrast::textRatio,
                 qPrintable(describe(NativeContrast::over(secondary, card), card)));

        // A segmented choice: the selected segment stands out from the other, its text on it.
        QWidget segments;
        segments.setPalette(palette);
        auto *layout = new QHBoxLayout(&segments);
        layout->setSpacing(0);
        auto *solar = new QPushButton(u"公历"_s, &segments);
        auto *lunar = new QPushButton(u"农历"_s, &segments);
        for (QPushButton *button : {solar, lunar}) {
            button->setCheckable(true);
            layout->addWidget(button);
        }
        NativeSegmentSelection::attach({solar, lunar});
        lunar->setChecked(true);
        segments.resize(segments.sizeHint());
        segments.show();
        QVERIFY(QTest::qWaitForWindowExposed(&segments, orvtest::patienceMs));
        const QImage shown = segments.grab().toImage();
        const auto faceOf = [&](QPushButton *button) {
            return shown.pixelColor(button->geometry().topLeft() + QPoint(4, button->height() / 2));
        };
        const QColor selected = faceOf(lunar);
        const QColor other = faceOf(solar);
        QVERIFY2(NativeContrast::ratio(selected, other) >= NativeContrast::markRatio, qPrintable(describe(selected, other)));
        const QColor selectedText = NativeSegmentSelection::selectedText(palette);
        QVERIFY2(NativeContrast::ratio(selectedText, selected) >= NativeContrast::textRatio,
                 qPrintable(describe(selectedText, selected)));
        // The fill follows the checked button.
        lunar->setChecked(false);
        solar->setChecked(true);
        const QImage again = segments.grab().toImage();
        QCOMPARE(again.pixelColor(solar->geometry().topLeft() + QPoint(4, solar->height() / 2)), selected);
        QCOMPARE(again.pixelColor(lunar->geometry().topLeft() + QPoint(4, lunar->height() / 2)), other);

        // The segment with the keyboard shows a ring on its edge: on the plain face and on the fill.
        segments.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&segments, orvtest::patienceMs));
        for (QPushButton *button : {lunar, solar}) {
            button->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY_WITH_TIMEOUT(button->hasFocus(), orvtest::patienceMs);
            const QImage focused = segments.grab().toImage();
            const QPoint middle = button->geometry().topLeft() + QPoint(button->width() / 2, 0);
            const QColor edge = focused.pixelColor(middle + QPoint(0, 1));
            const QColor face = focused.pixelColor(button->geometry().topLeft() + QPoint(5, button->height() / 2));
            QVERIFY2(NativeContrast::ratio(edge, face) >= NativeContrast::markRatio,
                     qPrintable(button->text() + u' ' + describe(edge, face)));
        }
    }

    // Marks of the app's screens as they are drawn in each palette, against what lies beside them.
    void screenMarks_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<Mark>("mark");
        const QList<std::pair<const char *, QPalette>> palettes{
            {"Fusion light", fusionLight()}, {"Fusion dark", fusionDark()}, {"qt6ct darker", qt6ctDarker()}};
        const QList<std::pair<const char *, Mark>> marks{
            {"month picker's focused month", Mark::monthPickerFocus},
            {"completion ring of a category", Mark::completionRing},
            {"switch track", Mark::switchTrack},
            {"switch focus ring", Mark::switchFocusRing},
            {"month calendar's today", Mark::todayCircle},
            {"month calendar's focused day", Mark::calendarFocus},
            {"search result with the keyboard", Mark::searchResultFocus},
            {"focused field in an editor", Mark::editorField},
            {"focused daily summary", Mark::summaryField},
            {"selected sign-in tab", Mark::signInTab},
            {"context menu's highlight", Mark::menuHighlight}};
        for (const auto &[paletteName, palette] : palettes) {
            for (const auto &[markName, mark] : marks)
                QTest::addRow("%s, %s", paletteName, markName) << palette << mark;
        }
    }
    void screenMarks()
    {
        QFETCH(QPalette, palette);
        QFETCH(Mark, mark);
        AppPalette app(palette);
        switch (mark) {
        case Mark::monthPickerFocus:
            monthPickerFocus();
            break;
        case Mark::completionRing:
            completionRing();
            break;
        case Mark::switchTrack:
        case Mark::switchFocusRing:
            moreSwitch(mark == Mark::switchFocusRing);
            break;
        case Mark::todayCircle:
        case Mark::calendarFocus:
            monthCalendar(mark);
            break;
        case Mark::searchResultFocus:
            searchResultFocus();
            break;
        case Mark::editorField:
            editorField();
            break;
        case Mark::summaryField:
            summaryField();
            break;
        case Mark::signInTab:
            signInTab();
            break;
        case Mark::menuHighlight:
            menuHighlight();
            break;
        }
    }

private:
    // A window in front, with the app's text focus rules, holding `content`.
    struct Shown
    {
        explicit Shown(QWidget *content)
        {
            window.setAutoFillBackground(true);
            auto *layout = new QVBoxLayout(&window);
            layout->setContentsMargins(12, 12, 12, 12);
            layout->addWidget(content);
            filter.install();
            window.show();
            window.activateWindow();
        }
        bool active() { return QTest::qWaitForWindowActive(&window, orvtest::patienceMs); }
        QImage image() { return window.grab().toImage(); }

        NativeTextFocusFilter filter;
        QWidget window;
    };

    static void monthPickerFocus()
    {
        OrvModel model;
        MainScreenState state(&model);
        QWidget anchor;
        anchor.setFocusPolicy(Qt::TabFocus);
        anchor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&anchor, orvtest::patienceMs));
        anchor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&anchor, orvtest::patienceMs));
        anchor.setFocus(Qt::TabFocusReason);
        auto *picker = new OrvMonthPicker(state.context(), 2026, 5, &anchor);
        picker->popUp();
        QVERIFY(QTest::qWaitForWindowExposed(picker, orvtest::patienceMs));
        QTRY_VERIFY_WITH_TIMEOUT(picker->monthCell(5)->hasFocus(), orvtest::patienceMs);
        // The month shown (filled) and another.
        for (QWidget *month : {picker->monthCell(5), picker->monthCell(4)}) {
            if (!month->hasFocus()) {
                QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
                QApplication::sendEvent(QApplication::focusWidget(), &left);
            }
            QTRY_VERIFY_WITH_TIMEOUT(NativePointerFeedback::of(month)->isFocusRingShown(), orvtest::patienceMs);
            const auto [ring, beyond] = ringAndBeyond(picker->grab().toImage(), picker, month);
            QVERIFY2(NativeContrast::ratio(ring, beyond) >= NativeContrast::markRatio, qPrintable(describe(ring, beyond)));
        }
        picker->close();
    }

    // The month calendar as painted: today's circle (in the dark appearance its outline, in the
    // light one the black circle itself) on the screen's background beside it; the ring of the
    // day with the keyboard on the cell's background within it.
    static void monthCalendar(Mark mark)
    {
        OrvModel model;
        FakeCalendarDays days;
        DesktopExpansionClock clock;
        OrvMonthCalendarView view(&model, &days, &clock);
        view.setRows({{QDate(2024, 1, 1), 3}, {QDate(2024, 1, 1), 4}, {QDate(2024, 2, 1), 1}});
        // Cells whose edges fall between pixels, as a window of any width gives them.
        view.resize(703, 600);
        view.setListVisible(true);
        const QDate day(2024, 1, 30); // row 1, column 1
        view.setToday(day);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, orvtest::patienceMs));
        const QRectF cell = view.cellRect(1, 1);
        if (mark == Mark::calendarFocus) {
            view.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&view, orvtest::patienceMs));
            view.setFocus(Qt::TabFocusReason);
            view.setFocusedDay(day.addDays(1));
        }
        const QImage image = view.viewport()->grab().toImage();
        if (mark == Mark::todayCircle) {
            // The pixels the mark paints round the circle's edge (the day's number lies well
            // inside): in the dark appearance those of the outline, apart from the background and
            // from the black circle; in the light one the circle's. Antialiasing blends most of a
            // thin ring's pixels with what lies beside them: half of them must stand out at 3:1.
            const QRectF circle = OrvMonthCalendarView::todayCircle(cell);
            const QPointF centre = circle.center();
            const qreal radius = circle.width() / 2;
            const QColor beside = image.pixelColor(int(circle.left()) - 3, int(centre.y()));
            const bool dark = NativeAppearance::isDark();
            QList<qreal> ratios;
            for (int y = int(circle.top()) - 1; y <= int(circle.bottom()) + 1; ++y) {
                for (int x = int(circle.left()) - 1; x <= int(circle.right()) + 1; ++x) {
                    const qreal distance = QLineF(centre, QPointF(x + 0.5, y + 0.5)).length();
                    const QColor pixel = image.pixelColor(x, y);
                    if (distance < radius - 3 || distance > radius + 1 || pixel == beside
                        || (dark && pixel == QColor(Qt::black)))
                        continue;
                    ratios << NativeContrast::ratio(pixel, beside);
                }
            }
            QVERIFY(ratios.size() > 50);
            std::sort(ratios.begin(), ratios.end());
            const qreal median = ratios.at(ratios.size() / 2);
            qInfo("today's mark: median %.2f:1 over %lld painted pixels (lowest %.2f, highest %.2f), on %s",
                  median, qlonglong(ratios.size()), ratios.constFirst(), ratios.constLast(), qPrintable(beside.name()));
            QVERIFY2(median >= NativeContrast::markRatio, qPrintable(u"median %1:1"_s.arg(median, 0, 'f', 2)));
            return;
        }
        const QRectF focused = view.cellRect(1, 2);
        const int middle = int(focused.center().y());
        const int left = qCeil(focused.left());
        const QColor within = image.pixelColor(left + 8, middle);
        const QColor drawn = strongest(image, QRect(left, middle - 1, 5, 3), within);
        QVERIFY2(NativeContrast::ratio(drawn, within) >= NativeContrast::markRatio, qPrintable(describe(drawn, within)));
    }

    // The search result the keyboard reached, under the pointer: its ring on the row's highlight.
    static void searchResultFocus()
    {
        OrvTask task;
        task.id = u"t1"_s;
        task.day = u"2026-05-20"_s;
        task.title = u"写周报"_s;
        task.scope = PlanScope::daily;
        NativeScheduleSearch search({task, task}, {}, 360, [](const QString &, const QString &) {}, [] {}, u"周报"_s);
        search.resize(360, 240);
        search.show();
        QVERIFY(QTest::qWaitForWindowExposed(&search, orvtest::patienceMs));
        QCOMPARE(search.resultCount(), 2);
        search.setCurrentRow(0);
        QListView *list = search.list();
        const QRect row = list->visualRect(list->model()->index(0, 0));
        QTest::mouseMove(list->viewport(), row.center());
        QTRY_VERIFY_WITH_TIMEOUT(list->viewport()->underMouse(), orvtest::patienceMs);
        const QImage image = search.grab().toImage();
        const QPoint leading = list->viewport()->mapTo(&search, QPoint(row.left(), row.center().y()));
        const QColor within = image.pixelColor(leading + QPoint(9, 0));
        const QColor drawn = strongest(image, QRect(leading + QPoint(1, -1), QSize(5, 3)), within);
        QVERIFY2(NativeContrast::ratio(drawn, within) >= NativeContrast::markRatio, qPrintable(describe(drawn, within)));
    }

    // The mark of an item filed under the category 工作 (#0071e3) on its card.
    static void completionRing()
    {
        auto *card = new QWidget;
        card->setFixedSize(300, 40);
        QPalette cardPalette = card->palette();
        cardPalette.setColor(QPalette::Window, cardPalette.color(QPalette::Base));
        card->setPalette(cardPalette);
        card->setAutoFillBackground(true);
        auto *row = new OrvTaskRow(card);
        row->setGeometry(0, 0, 300, 40);
        OrvTaskRow::Look look;
        look.tint = QColor(u"#0071e3"_s);
        look.dark = NativeAppearance::isDark();
        OrvTask task;
        task.id = u"t"_s;
        task.title = u"写周报"_s;
        row->setTask(task, 1, look);
        Shown shown(card);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window, orvtest::patienceMs));
        const QImage image = shown.image();
        const QColor background = card->palette().color(QPalette::Base);
        const QRectF mark = row->markFrame().translated(row->mapTo(&shown.window, QPoint()));
        const QRect ring(int(mark.center().x()) - 9, int(mark.center().y()) - 1, 4, 3);
        const QColor drawn = strongest(image, ring, background);
        QVERIFY2(NativeContrast::ratio(drawn, background) >= NativeContrast::markRatio, qPrintable(describe(drawn, background)));
    }

    // "显示桌面挂件": the track, on and off, on the popover's background; and the focus ring, kept
    // apart from the track by the background (in the light palette its accent is the track's).
    static void moreSwitch(bool ring)
    {
        auto *holder = new QWidget;
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(8, 8, 8, 8);
        auto *toggle = new OrvMoreSwitch(holder);
        nativePointerFeedback(toggle, toggle->sizeHint().height() / 2.0);
        row->addWidget(toggle);
        row->addStretch(1);
        Shown shown(holder);
        QVERIFY(shown.active());
        const QColor background = shown.window.palette().color(QPalette::Window);
        const QPoint origin = toggle->mapTo(&shown.window, QPoint());
        const int middle = origin.y() + toggle->height() / 2;
        if (!ring) {
            for (bool on : {true, false}) {
                toggle->setChecked(on);
                const QImage image = shown.image();
                // The part of the track the knob leaves free.
                const int x = on ? origin.x() + OrvMoreSwitch::ringGap + 4
                                 : origin.x() + toggle->width() - OrvMoreSwitch::ringGap - 4;
                const QColor track = image.pixelColor(x, middle);
                QVERIFY2(NativeContrast::ratio(track, background) >= NativeContrast::markRatio,
                         qPrintable((on ? u"on: "_s : u"off: "_s) + describe(track, background)));
            }
            return;
        }
        toggle->setChecked(true);
        // The window's activation gave it the focus, which shows no ring; Tab does.
        toggle->clearFocus();
        toggle->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(NativePointerFeedback::of(toggle)->isFocusRingShown(), orvtest::patienceMs);
        const QImage image = shown.image();
        const QColor gap = image.pixelColor(origin.x() + 1, middle);
        const QColor drawnRing = strongest(image, QRect(origin.x() - 2, middle - 1, 2, 3), gap);
        const QColor track = image.pixelColor(origin.x() + OrvMoreSwitch::ringGap + 4, middle);
        QVERIFY2(NativeContrast::ratio(drawnRing, gap) >= NativeContrast::markRatio, qPrintable(describe(drawnRing, gap)));
        QVERIFY2(NativeContrast::ratio(track, gap) >= NativeContrast::markRatio, qPrintable(describe(track, gap)));
    }

    // A text field of an editor with the keyboard: its frame, or the ring round it, on the editor.
    static void editorField()
    {
        auto *form = new QWidget;
        auto *column = new QVBoxLayout(form);
        auto *field = new QLineEdit(u"纪念日"_s, form);
        column->addWidget(field);
        column->addWidget(new QPushButton(u"保存"_s, form));
        Shown shown(form);
        QVERIFY(shown.active());
        field->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), orvtest::patienceMs);
        frameStandsOut(shown, field);
    }

    // The daily summary's field with the keyboard, on its card.
    static void summaryField()
    {
        OrvModel model;
        MainScreenState state(&model);
        auto *card = new QWidget;
        QPalette cardPalette = card->palette();
        cardPalette.setColor(QPalette::Window, cardPalette.color(QPalette::Base));
        card->setPalette(cardPalette);
        card->setAutoFillBackground(true);
        auto *column = new QVBoxLayout(card);
        auto *section = new OrvSummarySection(state.context(), card);
        column->addWidget(section);
        card->setFixedSize(400, 160);
        Shown shown(card);
        QVERIFY(shown.active());
        QWidget *field = section->findChild<QWidget *>(u"summaryField"_s);
        field->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), orvtest::patienceMs);
        frameStandsOut(shown, field);
    }

    // Round a focused field, the strongest of its frame and the ring just outside it stands out
    // against what lies beyond them.
    static void frameStandsOut(Shown &shown, QWidget *field)
    {
        const QImage image = shown.image();
        const QPoint leading = field->mapTo(&shown.window, QPoint(0, field->height() / 2));
        const QColor beyond = image.pixelColor(leading + QPoint(-5, 0));
        const QColor drawn = strongest(image, QRect(leading + QPoint(-2, -1), QSize(4, 3)), beyond);
        QVERIFY2(NativeContrast::ratio(drawn, beyond) >= NativeContrast::markRatio, qPrintable(describe(drawn, beyond)));
    }

    // The sign-in mode tab that is selected, on the tabs' track.
    // A context menu with the keyboard on its second item, shown as the app shows menus: the
    // item's highlight (the median of its pixels, its text and the style's edge included) against
    // the menu's background beside it, and the item's text on the highlight.
    static void menuHighlight()
    {
        NativeTextFocusFilter rules;
        rules.install();
        QMenu menu;
        menu.addAction(u"编辑"_s);
        QAction *remove = menu.addAction(u"删除"_s);
        menu.addAction(u"截图中显示"_s);
        menu.popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(&menu, orvtest::patienceMs));
        menu.setActiveAction(remove);
        const QImage image = menu.grab().toImage();
        const QRect item = menu.actionGeometry(remove);
        const QRect first = menu.actionGeometry(menu.actions().constFirst());
        const QColor background = image.pixelColor(first.left() + 2, first.center().y());
        QList<qreal> ratios;
        QList<QRgb> pixels;
        for (int y = item.top(); y <= item.bottom(); ++y) {
            for (int x = item.left(); x <= item.right(); ++x) {
                ratios << NativeContrast::ratio(image.pixelColor(x, y), background);
                pixels << image.pixel(x, y);
            }
        }
        QVERIFY(!ratios.isEmpty());
        std::sort(ratios.begin(), ratios.end());
        const qreal median = ratios.at(ratios.size() / 2);
        // The colour most of the item is painted in: its fill.
        std::sort(pixels.begin(), pixels.end());
        QRgb fill = pixels.constFirst();
        for (qsizetype i = 0, run = 0, best = 0; i < pixels.size(); ++i) {
            run = i > 0 && pixels.at(i) == pixels.at(i - 1) ? run + 1 : 1;
            if (run > best) {
                best = run;
                fill = pixels.at(i);
            }
        }
        const QColor text = strongest(image, item, QColor(fill));
        qInfo("menu highlight: median %.2f:1 over %lld pixels, fill %s on %s; text %s",
              median, qlonglong(ratios.size()), qPrintable(QColor(fill).name()), qPrintable(background.name()),
              qPrintable(describe(text, QColor(fill))));
        QVERIFY2(median >= NativeContrast::markRatio,
                 qPrintable(u"median %1:1, "_s.arg(median, 0, 'f', 2) + describe(QColor(fill), background)));
        QVERIFY2(NativeContrast::ratio(text, QColor(fill)) >= NativeContrast::textRatio,
                 qPrintable(describe(text, QColor(fill))));
        menu.close();
    }

    static void signInTab()
    {
        OrvModel model;
        SignInFlow flow(&model);
        auto *view = new OrvSignInView(&flow);
        view->setFixedSize(800, 900);
        Shown shown(view);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window, orvtest::patienceMs));
        auto *tab = view->findChild<NativeInteractivePlainButtonStyle *>(u"authModeTabPassword"_s);
        QVERIFY(tab && tab->isChecked());
        const QImage image = shown.image();
        const QPoint leading = tab->mapTo(&shown.window, QPoint(0, tab->height() / 2));
        const QColor track = image.pixelColor(leading + QPoint(-2, 0));
        const QColor edge = strongest(image, QRect(leading + QPoint(0, -1), QSize(2, 3)), track);
        QVERIFY2(NativeContrast::ratio(edge, track) >= NativeContrast::markRatio, qPrintable(describe(edge, track)));
    }
};

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
