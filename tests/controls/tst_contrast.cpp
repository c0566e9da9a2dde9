// Contrast in light and dark palettes: text reaches 4.5:1 and marks 3:1 against what they are
// drawn on, in Fusion's light palette, a common dark Fusion palette and qt6ct's "darker" scheme,
// whose highlight (#12608a) stands at about 1.6:1 on its cards (#3d3d3d). Checked on what is
// painted: a done item's completion mark and its tick, the dimmed text of the day plan, the
// focus ring's colour on the window and the cards, and the selected segment of a segmented choice
// ("公历 / 农历") with its text and the ring of the segment that has the keyboard.

#include "controls/native_contrast.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_segment_selection.h"
#include "main/day_plan/orv_task_row_style.h"
#include "main/header/orv_month_picker.h"
#include "main/state/main_screen_state.h"
#include "model/orv_model.h"
#include "platform/native_appearance.h"

#include <QApplication>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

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
        QVERIFY(QTest::qWaitForWindowExposed(&segments));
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
        QVERIFY(QTest::qWaitForWindowActive(&segments));
        for (QPushButton *button : {lunar, solar}) {
            button->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(button->hasFocus());
            const QImage focused = segments.grab().toImage();
            const QPoint middle = button->geometry().topLeft() + QPoint(button->width() / 2, 0);
            const QColor edge = focused.pixelColor(middle + QPoint(0, 1));
            const QColor face = focused.pixelColor(button->geometry().topLeft() + QPoint(5, button->height() / 2));
            QVERIFY2(NativeContrast::ratio(edge, face) >= NativeContrast::markRatio,
                     qPrintable(button->text() + u' ' + describe(edge, face)));
        }
    }

    // Marks of the app's screens, drawn as they are in each palette, against what lies beside them.
    void screenMarks_data() { palettes_data(); }
    void screenMarks()
    {
        QFETCH(QPalette, palette);
        AppPalette app(palette);
        OrvModel model;
        MainScreenState state(&model);

        // The month picker's focused month: its outline against the picker's background.
        QWidget anchor;
        anchor.setFocusPolicy(Qt::TabFocus);
        anchor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&anchor));
        anchor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&anchor));
        anchor.setFocus(Qt::TabFocusReason);
        auto *picker = new OrvMonthPicker(state.context(), 2026, 5, &anchor);
        picker->popUp();
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        QTRY_VERIFY(picker->monthCell(5)->hasFocus());
        for (QWidget *month : {picker->monthCell(5), picker->monthCell(4)}) {
            if (!month->hasFocus()) {
                QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
                QApplication::sendEvent(QApplication::focusWidget(), &left);
            }
            QTRY_VERIFY(NativePointerFeedback::of(month)->isFocusRingShown());
            const QImage shown = picker->grab().toImage();
            const auto [ring, beyond] = ringAndBeyond(shown, picker, month);
            QVERIFY2(NativeContrast::ratio(ring, beyond) >= NativeContrast::markRatio,
                     qPrintable(u"month picker: "_s + describe(ring, beyond)));
        }
        picker->close();
    }
};

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
