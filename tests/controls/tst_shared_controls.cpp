/*
 * Exercises shared desktop controls against real, shown widgets: pointer highlights, date tiles,
 * the compact editor, the alert text and the appearance settings. Tests build their widgets under
 * one window that is recreated for each run, send synthetic or window-level input, then compare
 * reported state, geometry and grabbed pixels. Expected highlight values are first pinned as a
 * pure rule and then checked again through buttons. Two readings matter throughout: the target
 * state changes as soon as an event is handled, while the shown opacity and lift travel towards it
 * and must be waited for unless reduce motion is on.
 */
#include "controls/native_alert_message.h"
#include "controls/native_date_tile_hover_surface.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_mac_compact_editor.h"
#include "controls/native_pointer_feedback.h"
#include "message_reach.h"
#include "platform/native_appearance.h"
#include "shell/native_mac_text_focus_delegate.h"
#include "test_support.h"

#include <QApplication>
#include <QDialog>
#include <QCursor>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using Curve = NativeHighlightAnimation::Curve;
using Animation = std::optional<NativeHighlightAnimation>;
// Needed because the optional type is used as a test data column: addColumn and QFETCH store
// values by metatype. It has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(Animation)

namespace {

// No animation means the new value is shown at once. That differs from an animation towards zero,
// which hoverOut describes.
const Animation none = std::nullopt;
const Animation pressIn = NativeHighlightAnimation{Curve::EaseOut, 80};
const Animation hoverIn = NativeHighlightAnimation{Curve::TimingCurve, 150};
const Animation hoverOut = NativeHighlightAnimation{Curve::TimingCurve, 190};

// Delivers an enter event directly, without moving the real pointer. sendEvent runs the handlers
// before returning, so callers may check the target state on the next line. The point (1, 1) is
// given in widget, window and screen coordinates, as the event carries all three.
void hover(QWidget *widget)
{
    QEnterEvent enter(QPointF(1, 1), widget->mapTo(widget->window(), QPointF(1, 1)),
                      widget->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(widget, &enter);
}

// The counterpart of hover(). A widget lit by hover() has had no real pointer movement, so the
// tests end its hover by sending this event themselves.
void unhover(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
}

// y of the CSS-style timing curve through (x1, y1) and (x2, y2) at x.
double cubicBezier(double x1, double y1, double x2, double y2, double x)
{
    // One coordinate of a cubic Bezier whose end points are fixed at 0 and 1, so only the two
    // middle control values are passed. The same formula serves x and y.
    const auto at = [](double p1, double p2, double t) {
        return 3 * (1 - t) * (1 - t) * t * p1 + 3 * (1 - t) * t * t * p2 + t * t * t;
    };
    // The curve gives x and y as functions of t, so t is first found by bisection on x, which
    // rises with t while x1 and x2 lie in 0 to 1. Sixty halvings leave an interval of 2^-60. With
    // (0, 0, 0.58, 1) and x = 0.3425, the search settles at t = 0.5, since 0.375 * 0.58 + 0.125 =
    // 0.3425, and the result is y = 0.375 + 0.125 = 0.5.
    double low = 0, high = 1;
    for (int i = 0; i < 60; ++i) {
        const double mid = (low + high) / 2;
        (at(x1, x2, mid) < x ? low : high) = mid;
    }
    return at(y1, y2, (low + high) / 2);
}

// Takes the point in the widget's logical coordinates. The grabbed image is in device pixels, so
// the point is scaled by the device pixel ratio: at a ratio of 2, (50, 30) reads image pixel (100,
// 60). The grab includes child widgets, so passing the window shows what is painted around a
// button too.
QColor pixel(QWidget *widget, QPoint point)
{
    return widget->grab().toImage().pixelColor(point * widget->devicePixelRatioF());
}

} // namespace

// Qt Test runs the private slots in the order declared and treats a slot ending in _data as the
// row source for the slot of the same name. init() and cleanup() wrap each row, not just each
// test, so rows share no widgets.
class TestSharedControls : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void feedbackRule_data();
    void feedbackRule();
    void easingCurvesFollowTheirControlPoints();

    void plainButtonHoverAndPress();
    void plainButtonWithReduceMotionChangesAtOnce();
    void disabledPlainButtonShowsNothing();
    void plainButtonOverlayIsPaintedOverItsLabel();
    void systemButtonFeedbackIgnoresPressUnlessAsked();
    void keyboardFocusShowsARing_data();
    void keyboardFocusShowsARing();
    void hoverFollowsTheLayoutUnderAStillPointer();

    void dateTileLiftsWithoutMovingItsNeighbours();
    void dateTileWithReduceMotionDoesNotLift();
    void hoverSurfaceOutsideADateTileStaysInvisible();
    void hoverSurfaceFollowsATileThatBecomesADateTile();

    void colorSchemeFollowsThePalette();

    void compactEditorLayout_data();
    void compactEditorLayout();
    void compactEditorReturnSavesOnlyWhenAllowed_data();
    void compactEditorReturnSavesOnlyWhenAllowed();
    void compactEditorEscapeCancels();
    void compactEditorFirstEscapeInAFieldOnlyEndsEditing();

    void alertMessageGrowsThenScrolls_data();
    void alertMessageGrowsThenScrolls();

private:
    // Owns the window and, through Qt's parent links, the controls that tests place in it with
    // plain new. Those pointers are valid until cleanup().
    std::unique_ptr<QWidget> m_window;
};

// Clears any reduce motion override before a widget exists. Tests that watch an animation run
// without setting one, so they depend on reduce motion being off when nothing overrides it.
void TestSharedControls::init()
{
    NativeAppearance::setReduceMotionForTesting(std::nullopt);
    m_window = std::make_unique<QWidget>();
    m_window->setObjectName("window");
    m_window->resize(400, 300);
}

// Also runs after a failed check, which returns early from the test. The window goes first, so its
// controls are no longer there to react when the override is lifted.
void TestSharedControls::cleanup()
{
    m_window.reset();
    NativeAppearance::setReduceMotionForTesting(std::nullopt);
}

// The table covers precedence as well as values. Disabled beats everything and removes the
// animation; pressed beats hovering, and holds even when the pointer has gone; reduce motion keeps
// the opacity but drops the animation. A hovered tile normally combines a faint 0.055 with a lift
// of -2, and with reduce motion it gets the plain hover value 0.085 instead, so the highlight
// alone marks it.
void TestSharedControls::feedbackRule_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("hovering");
    QTest::addColumn<bool>("lift");
    QTest::addColumn<bool>("reduceMotion");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<double>("offset");
    QTest::addColumn<Animation>("animation");

    //                                      enabled pressed hover  lift   reduce  opacity  offset animation
    QTest::newRow("idle") << true << false << false << false << false << 0.0 << 0.0 << hoverOut;
    QTest::newRow("hovered") << true << false << true << false << false << 0.085 << 0.0 << hoverIn;
    QTest::newRow("pressed") << true << true << true << false << false << 0.16 << 0.0 << pressIn;
    QTest::newRow("pressed, pointer gone") << true << true << false << false << false << 0.16 << 0.0 << pressIn;
    QTest::newRow("hovered, reduce motion") << true << false << true << false << true << 0.085 << 0.0 << none;
    QTest::newRow("pressed, reduce motion") << true << true << true << false << true << 0.16 << 0.0 << none;
    QTest::newRow("idle, reduce motion") << true << false << false << false << true << 0.0 << 0.0 << none;
    QTest::newRow("disabled, hovered") << false << false << true << false << false << 0.0 << 0.0 << none;
    QTest::newRow("disabled, pressed") << false << true << true << false << false << 0.0 << 0.0 << none;
    QTest::newRow("disabled tile, hovered") << false << false << true << true << false << 0.0 << 0.0 << none;
    QTest::newRow("tile idle") << true << false << false << true << false << 0.0 << 0.0 << hoverOut;
    QTest::newRow("tile hovered") << true << false << true << true << false << 0.055 << -2.0 << hoverIn;
    QTest::newRow("tile pressed") << true << true << true << true << false << 0.16 << 0.0 << pressIn;
    QTest::newRow("tile hovered, reduce motion") << true << false << true << true << true << 0.085 << 0.0 << none;
    QTest::newRow("tile pressed, reduce motion") << true << true << true << true << true << 0.16 << 0.0 << none;
}

// Calls the static rule with plain flags, so no widget, event or timer is involved. A failure here
// points at the rule itself, whereas one in the button tests alone points at how events reach it.
void TestSharedControls::feedbackRule()
{
    QFETCH(bool, enabled);
    QFETCH(bool, pressed);
    QFETCH(bool, hovering);
    QFETCH(bool, lift);
    QFETCH(bool, reduceMotion);
    QFETCH(double, opacity);
    QFETCH(double, offset);
    QFETCH(Animation, animation);

    const NativePointerFeedbackState state =
        NativePointerFeedback::stateFor(enabled, pressed, hovering, lift, reduceMotion);
    // QCOMPARE on doubles is a relative comparison, which leaves no tolerance around zero: rows
    // expecting 0.0 need exactly zero.
    QCOMPARE(state.opacity, opacity);
    QCOMPARE(state.lift, offset);
    QVERIFY(state.animation == animation);
}

void TestSharedControls::easingCurvesFollowTheirControlPoints()
{
    // The durations do not enter the comparison, since valueForProgress() takes progress from 0 to
    // 1. Only the shape of the curve is tested.
    const QEasingCurve timing = NativeHighlightAnimation{Curve::TimingCurve, 150}.easingCurve();
    const QEasingCurve easeOut = NativeHighlightAnimation{Curve::EaseOut, 80}.easingCurve();
    // Both ends are included, so the curves must start near 0 and finish near 1. The 0.01
    // tolerance allows for a different numerical method in QEasingCurve.
    for (double x : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0}) {
        QVERIFY2(qAbs(timing.valueForProgress(x) - cubicBezier(0.2, 0.75, 0.25, 1, x)) < 0.01,
                 qPrintable(QString::number(x)));
        QVERIFY2(qAbs(easeOut.valueForProgress(x) - cubicBezier(0, 0, 0.58, 1, x)) < 0.01,
                 qPrintable(QString::number(x)));
    }
}

// Walks one button through idle, hover, press, release and leave. After each step the target is
// checked first and the shown opacity is waited for, so every transition starts from a settled
// value.
void TestSharedControls::plainButtonHoverAndPress()
{
    auto *button = new NativeInteractivePlainButtonStyle("关闭", m_window.get());
    button->setObjectName("plain");
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), orvtest::patienceMs));
    NativePointerFeedback *feedback = button->pointerFeedback();
    // Ends the test here if the button has no feedback, before the pointer is dereferenced below.
    QVERIFY(feedback);
    QCOMPARE(feedback->radius(), 7.0);
    QCOMPARE(feedback->opacity(), 0.0);

    hover(button);
    QCOMPARE(feedback->targetState().opacity, 0.085);
    QVERIFY(feedback->targetState().animation == hoverIn);
    // Must come before any waiting: no events have been processed since hover(), so the 150 ms
    // fade cannot have finished yet.
    QVERIFY(feedback->isAnimating());
    QTRY_COMPARE_WITH_TIMEOUT(feedback->opacity(), 0.085, orvtest::patienceMs);

    QTest::mousePress(button, Qt::LeftButton);
    QCOMPARE(feedback->targetState().opacity, 0.16);
    QVERIFY(feedback->targetState().animation == pressIn);
    QTRY_COMPARE_WITH_TIMEOUT(feedback->opacity(), 0.16, orvtest::patienceMs);

    // Released while still over the button: back to the hover value.
    QTest::mouseRelease(button, Qt::LeftButton);
    QCOMPARE(feedback->targetState().opacity, 0.085);
    QVERIFY(feedback->targetState().animation == hoverIn);
    QTRY_COMPARE_WITH_TIMEOUT(feedback->opacity(), 0.085, orvtest::patienceMs);

    // Leaving uses the slower 190 ms animation. The wait for 0.0 passes only once the highlight
    // has gone completely.
    unhover(button);
    QVERIFY(feedback->targetState().animation == hoverOut);
    QTRY_COMPARE_WITH_TIMEOUT(feedback->opacity(), 0.0, orvtest::patienceMs);
}

// The opacity is compared without a wait after each event, which is the point of the test: a
// control that still animated would report an intermediate value or isAnimating().
void TestSharedControls::plainButtonWithReduceMotionChangesAtOnce()
{
    NativeAppearance::setReduceMotionForTesting(true);
    auto *button = new NativeInteractivePlainButtonStyle("重试", m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), orvtest::patienceMs));
    NativePointerFeedback *feedback = button->pointerFeedback();

    hover(button);
    QCOMPARE(feedback->opacity(), 0.085);
    QVERIFY(!feedback->isAnimating());

    QTest::mousePress(button, Qt::LeftButton);
    QCOMPARE(feedback->opacity(), 0.16);
    QVERIFY(!feedback->isAnimating());
    QTest::mouseRelease(button, Qt::LeftButton);

    // Turning reduce motion off while hovered re-evaluates at once.
    NativeAppearance::setReduceMotionForTesting(false);
    QCOMPARE(feedback->targetState().opacity, 0.085);
}

// Covers being disabled directly and through an ancestor. The button is first brought to the full
// hover value, so the later zero is a real drop and not a highlight that never appeared.
void TestSharedControls::disabledPlainButtonShowsNothing()
{
    auto *button = new NativeInteractivePlainButtonStyle("删除", m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), orvtest::patienceMs));
    NativePointerFeedback *feedback = button->pointerFeedback();

    hover(button);
    QTRY_COMPARE_WITH_TIMEOUT(feedback->opacity(), 0.085, orvtest::patienceMs);

    // Disabling a hovered button drops the highlight at once, with no animation.
    button->setEnabled(false);
    QCOMPARE(feedback->opacity(), 0.0);
    QVERIFY(!feedback->isAnimating());

    // The press is sent to the disabled button itself, showing that the disabled state also holds
    // back the press highlight.
    QTest::mousePress(button, Qt::LeftButton);
    QCOMPARE(feedback->opacity(), 0.0);
    QVERIFY(!feedback->isAnimating());
    QTest::mouseRelease(button, Qt::LeftButton);

    // A disabled ancestor disables the highlight too.
    button->setEnabled(true);
    // No new enter event has been sent, so the hover must have been remembered while the button
    // was disabled.
    QVERIFY(feedback->targetState().opacity > 0);
    // The button's own enabled flag is not touched. It becomes disabled through its parent, and
    // the feedback must notice that change as well.
    m_window->setEnabled(false);
    QCOMPARE(feedback->opacity(), 0.0);
}

void TestSharedControls::plainButtonOverlayIsPaintedOverItsLabel()
{
    // With reduce motion the press value is complete as soon as the event is handled, so a single
    // grab is enough.
    NativeAppearance::setReduceMotionForTesting(true);
    m_window->setStyleSheet("background: white");
    auto *button = new NativeInteractivePlainButtonStyle(m_window.get());
    auto *label = new QLabel;
    // An opaque white label covers the button's contents. If the highlight were painted beneath
    // it, the centre pixel would stay white.
    label->setAutoFillBackground(true);
    label->setStyleSheet("background: white");
    button->setLabel(label);
    button->setGeometry(10, 10, 80, 40);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), orvtest::patienceMs));

    // The button spans x 10 to 89 and y 10 to 49, so this window position is its middle. The later
    // sample at (50, 10) lies in its top row.
    const QPoint centre(50, 30);
    QCOMPARE(pixel(m_window.get(), centre), QColor(Qt::white));
    hover(button);
    QTest::mousePress(button, Qt::LeftButton);
    // Blending 16 % of grey 128 over white gives 255 - 0.16 * 127, about 235. The check allows 2
    // either way for rounding.
    const QColor pressed = pixel(m_window.get(), centre);
    // 16 % of mid grey over white.
    QVERIFY2(qAbs(pressed.red() - 235) <= 2, qPrintable(pressed.name()));
    // Equal red and blue show that the overlay adds no warm or cool tint.
    QCOMPARE(pressed.red(), pressed.blue());
    // The inset leaves the outermost pixel row alone.
    QCOMPARE(pixel(m_window.get(), QPoint(50, 10)), QColor(Qt::white));
    QTest::mouseRelease(button, Qt::LeftButton);

    // The label passes clicks through to the button.
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    // Sent to the native window and not to the button, so Qt picks the receiving widget by
    // position. A click sent straight to the button would succeed even if the label swallowed real
    // ones.
    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(clicked.count(), 1);
}

void TestSharedControls::keyboardFocusShowsARing_data()
{
    QTest::addColumn<bool>("inStack");
    QTest::newRow("in a layout") << false;
    // A parent no larger than the button (the code button's stack on the sign-in screen).
    QTest::newRow("in a stacked widget of its size") << true;
}

// The ring lies outside the button's own rectangle, so pixels are read from the window. In the
// stacked case the parent leaves no room around the button, and a ring clipped to that parent
// would not be seen.
void TestSharedControls::keyboardFocusShowsARing()
{
    QFETCH(bool, inStack);
    m_window->setStyleSheet("background: white");
    auto *layout = new QHBoxLayout(m_window.get());
    auto *field = new QLineEdit;
    layout->addWidget(field);
    auto *button = new NativeInteractivePlainButtonStyle(QStringLiteral("登录"));
    button->setFixedSize(80, 40);
    if (inStack) {
        auto *stack = new QStackedWidget;
        stack->addWidget(button);
        stack->setFixedSize(80, 40);
        layout->addWidget(stack);
    } else {
        layout->addWidget(button);
    }
    m_window->show();
    // Waits for an active window, not merely an exposed one, because hasFocus() is true only in
    // the active window.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), orvtest::patienceMs));
    const QColor ring = button->palette().color(QPalette::Highlight);
    // Just outside the button's left edge, and just inside it.
    const auto outside = [&] { return pixel(m_window.get(), button->mapTo(m_window.get(), QPoint(-1, 20))); };
    // Both lambdas map the button's position afresh on each call, so they keep sampling the right
    // place after the layout moves it. A height of 20 is halfway down the 40 pixel button, away
    // from the corners.
    const auto inside = [&] { return pixel(m_window.get(), button->mapTo(m_window.get(), QPoint(2, 20))); };

    // A click leaves the focus where it was: no ring.
    field->setFocus();
    // The button must react to the mouse without taking focus, while still accepting it from Tab
    // below. That split keeps the ring for keyboard users.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(field->hasFocus());
    QCOMPARE(outside(), QColor(Qt::white));

    QTest::keyClick(field, Qt::Key_Tab);
    QVERIFY(button->hasFocus());
    QCOMPARE(outside(), ring);
    QCOMPARE(inside(), QColor(Qt::white)); // a ring round the button, not over it

    // The ring follows the button.
    layout->setContentsMargins(30, 30, 30, 30);
    // The new margins are applied when the layout next runs, so the pixel is polled. The button
    // and the ring both have to arrive at the new place.
    QTRY_COMPARE_WITH_TIMEOUT(outside(), ring, orvtest::patienceMs);

    // Space presses the focused button.
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicked.count(), 1);

    QTest::keyClick(button, Qt::Key_Backtab);
    QVERIFY(field->hasFocus());
    QCOMPARE(outside(), QColor(Qt::white));
}

// Checks that hover is worked out again when widgets move and the pointer does not. The pointer
// rests 70 pixels below the window's top: at first that is inside button one, at y 50 to 89, and
// after the spacer shrinks it is inside button two.
void TestSharedControls::hoverFollowsTheLayoutUnderAStillPointer()
{
    NativeAppearance::setReduceMotionForTesting(true);
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *spacer = new QWidget;
    spacer->setFixedHeight(50);
    layout->addWidget(spacer);
    NativeInteractivePlainButtonStyle *buttons[2];
    for (auto *&button : buttons) {
        button = new NativeInteractivePlainButtonStyle(QStringLiteral("按钮"));
        button->setFixedSize(100, 40);
        layout->addWidget(button);
    }
    // Takes up the spare height, so the spacer and the buttons stay packed at the top and the
    // positions used below hold.
    layout->addStretch(1);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), orvtest::patienceMs));
    NativePointerFeedback *first = buttons[0]->pointerFeedback();
    NativePointerFeedback *second = buttons[1]->pointerFeedback();

    QTest::mouseMove(buttons[0], QPoint(50, 20)); // 70 below the window's top
    QTRY_VERIFY_WITH_TIMEOUT(first->isHovering(), orvtest::patienceMs);
    QVERIFY(!second->isHovering());

    // The second button comes up under the pointer.
    spacer->setFixedHeight(10);
    // Shrinking the spacer to 10 puts button one at y 10 to 49 and button two at 50 to 89. Waiting
    // for the position first separates a late layout from a late hover.
    QTRY_COMPARE_WITH_TIMEOUT(buttons[1]->y(), 50, orvtest::patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(second->isHovering(), orvtest::patienceMs);
    // Not waited for: once the second button reports hover, the first must already have let go, so
    // two buttons are not lit together.
    QVERIFY(!first->isHovering());
    QCOMPARE(second->opacity(), NativePointerFeedback::hoverOpacity);
    QCOMPARE(first->opacity(), 0.0);

    // The pointer leaves the window: the hover found after the move ends too.
    QCursor::setPos(m_window->mapToGlobal(QPoint(-200, -200)));
    QTRY_VERIFY_WITH_TIMEOUT(!second->isHovering(), orvtest::patienceMs);
}

// Uses an ordinary QPushButton, with feedback attached from outside. Until
// setFollowsButtonDown(true) is called, a press leaves the highlight at the hover value.
void TestSharedControls::systemButtonFeedbackIgnoresPressUnlessAsked()
{
    NativeAppearance::setReduceMotionForTesting(true);
    auto *close = new QPushButton("关闭", m_window.get());
    NativePointerFeedback *feedback = nativePointerFeedback(close);
    QCOMPARE(feedback->radius(), 7.0);
    QCOMPARE(NativePointerFeedback::of(close), feedback);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), orvtest::patienceMs));

    hover(close);
    QTest::mousePress(close, Qt::LeftButton);
    // The button is held down here, yet the expected value is that of hover.
    QCOMPARE(feedback->opacity(), 0.085);
    QTest::mouseRelease(close, Qt::LeftButton);

    feedback->setFollowsButtonDown(true);
    QTest::mousePress(close, Qt::LeftButton);
    QCOMPARE(feedback->opacity(), 0.16);
    QTest::mouseRelease(close, Qt::LeftButton);
    QCOMPARE(feedback->opacity(), 0.085);

    // Attaching again replaces the feedback.
    NativePointerFeedback *second = nativePointerFeedback(close, 4, true);
    QCOMPARE(NativePointerFeedback::of(close), second);
    QCOMPARE(second->radius(), 4.0);
    // Counted straight after the call, so the old feedback must leave the button at once and not
    // on a later pass of the event loop. Two attached together would both react to the same
    // events.
    QCOMPARE(close->findChildren<NativePointerFeedback *>().size(), 1);
}

// The lift is a matter of painting only. Geometry is compared before and during hover, and one
// pixel row above the tile shows whether the drawing moved.
void TestSharedControls::dateTileLiftsWithoutMovingItsNeighbours()
{
    m_window->setStyleSheet("background: white");
    auto *row = new QHBoxLayout(m_window.get());
    QList<NativeInteractivePlainButtonStyle *> tiles;
    for (int i = 0; i < 3; ++i) {
        auto *tile = new NativeInteractivePlainButtonStyle;
        tile->setDateTile(true);
        auto *face = new QLabel(QString::number(i + 1));
        face->setAutoFillBackground(true);
        face->setStyleSheet("background: black");
        face->setFixedSize(40, 40);
        tile->setLabel(face);
        // The surface takes the tile as its parent, which both owns it and is the source of its
        // highlight.
        new NativeDateTileHoverSurface(tile);
        row->addWidget(tile);
        tiles << tile;
    }
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), orvtest::patienceMs));

    NativeInteractivePlainButtonStyle *tile = tiles[1];
    NativePointerFeedback *feedback = tile->pointerFeedback();
    QCOMPARE(feedback->radius(), 10.0);
    const QRect before = tile->geometry();
    const QRect neighbour = tiles[2]->geometry();
    // One row above the tile, which is white while the tile rests. A lift of 2 pixels draws the
    // black face over this row although the tile's geometry is unchanged.
    const QPoint justAbove(before.center().x(), before.top() - 1);
    QCOMPARE(pixel(m_window.get(), justAbove), QColor(Qt::white));

    hover(tile);
    QTRY_COMPARE_WITH_TIMEOUT(feedback->lift(), -2.0, orvtest::patienceMs);
    // Read without another wait once the lift has arrived, so opacity and lift must finish
    // together.
    QCOMPARE(feedback->opacity(), 0.055);
    auto *surface = tile->findChild<NativeDateTileHoverSurface *>();
    QCOMPARE(surface->opacity(), 0.055);
    // highlight() gives the value being aimed for, and opacity() the one shown now. After the
    // press below, the first can be checked at once.
    QCOMPARE(surface->highlight().opacity, 0.055);
    QVERIFY(surface->highlight().animation == hoverIn);

    // The tile is drawn 2 pixels higher; its layout and its neighbours stay.
    QCOMPARE(tile->geometry(), before);
    QCOMPARE(tiles[2]->geometry(), neighbour);
    QCOMPARE(pixel(m_window.get(), justAbove), QColor(Qt::black));
    QCOMPARE(tiles[0]->pointerFeedback()->lift(), 0.0);

    // Pressing brings it down and shows the press value.
    QTest::mousePress(tile, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(feedback->lift(), 0.0, orvtest::patienceMs);
    QCOMPARE(surface->highlight().opacity, 0.16);
    QTest::mouseRelease(tile, Qt::LeftButton);

    unhover(tile);
    QTRY_COMPARE_WITH_TIMEOUT(surface->opacity(), 0.0, orvtest::patienceMs);
    QCOMPARE(feedback->lift(), 0.0);
    QCOMPARE(pixel(m_window.get(), justAbove), QColor(Qt::white));
}

// Without the lift, the surface shows the stronger plain hover value of 0.085 where an animated
// tile would use 0.055.
void TestSharedControls::dateTileWithReduceMotionDoesNotLift()
{
    NativeAppearance::setReduceMotionForTesting(true);
    auto *tile = new NativeInteractivePlainButtonStyle(m_window.get());
    tile->setDateTile(true);
    auto *surface = new NativeDateTileHoverSurface(tile);
    tile->resize(40, 40);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), orvtest::patienceMs));

    hover(tile);
    QCOMPARE(tile->pointerFeedback()->lift(), 0.0);
    QCOMPARE(surface->opacity(), 0.085);
    QVERIFY(!surface->highlight().animation);
    // The surface was created before the tile was resized to 40 by 40, so equal geometry means
    // that it follows the tile's size.
    QCOMPARE(surface->geometry(), tile->rect());
}

void TestSharedControls::hoverSurfaceOutsideADateTileStaysInvisible()
{
    NativeAppearance::setReduceMotionForTesting(true);
    // A plain button does not pass its highlight to a surface inside it.
    auto *button = new NativeInteractivePlainButtonStyle(m_window.get());
    button->resize(40, 40);
    auto *surface = new NativeDateTileHoverSurface(button);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), orvtest::patienceMs));

    hover(button);
    // Establishes that the hover did reach the button. The surface staying at its default
    // highlight is then a result of the button not being a date tile.
    QCOMPARE(button->pointerFeedback()->opacity(), 0.085);
    QCOMPARE(surface->highlight(), NativeDateTileHighlight{});
    QCOMPARE(surface->opacity(), 0.0);
}

// The surface is created once and has to outlive a change of feedback. If it kept listening to the
// first one, it would stay at 0 when the tile is hovered.
void TestSharedControls::hoverSurfaceFollowsATileThatBecomesADateTile()
{
    NativeAppearance::setReduceMotionForTesting(true);
    auto *tile = new NativeInteractivePlainButtonStyle(m_window.get());
    tile->resize(40, 40);
    tile->setDateTile(true);
    auto *surface = new NativeDateTileHoverSurface(tile);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), orvtest::patienceMs));

    // Switching forms while shown replaces the feedback under the surface.
    tile->setDateTile(false);
    tile->setDateTile(true);
    // Each switch must remove the previous feedback immediately, leaving one after two switches.
    QCOMPARE(tile->findChildren<NativePointerFeedback *>().size(), 1);
    hover(tile);
    QTRY_COMPARE_WITH_TIMEOUT(surface->opacity(), 0.085, orvtest::patienceMs);
}

// Checks the pure classification of a palette first, then the live setting with its signals, and
// last the order of precedence between palette and override.
void TestSharedControls::colorSchemeFollowsThePalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor::fromRgbF(0.075f, 0.075f, 0.075f));
    QPalette light;
    light.setColor(QPalette::Window, QColor::fromRgbF(0.96f, 0.96f, 0.96f));
    QCOMPARE(NativeAppearance::colorSchemeOf(dark), NativeAppearance::ColorScheme::Dark);
    QCOMPARE(NativeAppearance::colorSchemeOf(light), NativeAppearance::ColorScheme::Light);

    const QPalette original = QApplication::palette();
    // Starts from a known light palette before the spy exists, so the switch to dark is a real
    // change and is the only one counted.
    QApplication::setPalette(light);
    QSignalSpy changed(NativeAppearance::instance(), &NativeAppearance::colorSchemeChanged);
    QApplication::setPalette(dark);
    QCOMPARE(NativeAppearance::colorScheme(), NativeAppearance::ColorScheme::Dark);
    QVERIFY(NativeAppearance::isDark());
    QCOMPARE(changed.count(), 1);

    // A pinned scheme wins over the palette until released.
    NativeAppearance::setColorSchemeForTesting(NativeAppearance::ColorScheme::Light);
    QCOMPARE(NativeAppearance::colorScheme(), NativeAppearance::ColorScheme::Light);
    // The pin moves the effective scheme from dark to light, so it is announced like a palette
    // change.
    QCOMPARE(changed.count(), 2);
    NativeAppearance::setColorSchemeForTesting(std::nullopt);
    QCOMPARE(NativeAppearance::colorScheme(), NativeAppearance::ColorScheme::Dark);
    // The application palette is shared by the whole process, and cleanup() does not reset it.
    // Later tests would otherwise run with the dark one.
    QApplication::setPalette(original);

    // No override is set at this point, so turning it on is a change and produces exactly one
    // signal. cleanup() lifts it again.
    QVERIFY(!NativeAppearance::reduceMotion());
    QSignalSpy reduce(NativeAppearance::instance(), &NativeAppearance::reduceMotionChanged);
    NativeAppearance::setReduceMotionForTesting(true);
    QVERIFY(NativeAppearance::reduceMotion());
    QCOMPARE(reduce.count(), 1);
}

// A width of -1 selects the editor's own default. The expected 362 is written out, so a changed
// defaultWidth constant makes this row fail.
void TestSharedControls::compactEditorLayout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("expected");
    QTest::newRow("default") << -1 << 362;
    QTest::newRow("anniversary editor") << 378 << 378;
}

void TestSharedControls::compactEditorLayout()
{
    QFETCH(int, width);
    QFETCH(int, expected);
    auto *field = new QLineEdit;
    auto *editor = width < 0 ? new NativeMacCompactEditor("新建日程类型", true, {}, {}, NativeMacCompactEditor::defaultWidth,
                                                          field, m_window.get())
                             : new NativeMacCompactEditor("编辑纪念日", true, {}, {}, width, field, m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get(), orvtest::patienceMs));

    QCOMPARE(editor->width(), expected);
    auto *title = editor->findChild<QLabel *>("compactEditorTitle");
    QVERIFY(title);
    // Plain text keeps a title containing markup characters from being interpreted as rich text.
    QCOMPARE(title->textFormat(), Qt::PlainText);
    QCOMPARE(title->font().pixelSize(), 15);
    QCOMPARE(title->font().weight(), QFont::DemiBold);
    QCOMPARE(field->font().pixelSize(), 12);
    QCOMPARE(editor->cancelButton()->text(), QString("取消"));
    QCOMPARE(editor->saveButton()->text(), QString("保存"));
    QCOMPARE(editor->findChild<QPushButton *>("cancelButton"), editor->cancelButton());
    QCOMPARE(editor->findChild<QPushButton *>("saveButton"), editor->saveButton());

    // Title, fields, divider, then the buttons at the trailing edge.
    auto *divider = editor->findChild<QFrame *>("compactEditorDivider");
    // geometry() is relative to the parent widget, so these comparisons mean something only while
    // the title, field, divider and buttons share one coordinate system.
    QVERIFY(title->geometry().bottom() < field->geometry().top());
    QVERIFY(field->geometry().bottom() < divider->geometry().top());
    QVERIFY(divider->geometry().bottom() < editor->cancelButton()->geometry().top());
    QCOMPARE(title->x(), 18);
    QCOMPARE(title->y(), 18);
    // QRect::right() is x + width - 1, hence the extra 1. With an 18 pixel margin the last column
    // is 343 for a width of 362, and 359 for 378.
    QCOMPARE(editor->saveButton()->geometry().right(), expected - 18 - 1);
    QVERIFY(editor->cancelButton()->geometry().right() < editor->saveButton()->x());
}

void TestSharedControls::compactEditorReturnSavesOnlyWhenAllowed_data()
{
    QTest::addColumn<bool>("canSave");
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("allowed, Return") << true << Qt::Key_Return;
    QTest::newRow("allowed, Enter") << true << Qt::Key_Enter;
    QTest::newRow("not allowed, Return") << false << Qt::Key_Return;
    QTest::newRow("not allowed, Enter") << false << Qt::Key_Enter;
}

// Keys go to the text field and not to the Save button, as the editor must pick them up from
// wherever the user is typing. With saving not allowed, the key must neither save nor cancel.
void TestSharedControls::compactEditorReturnSavesOnlyWhenAllowed()
{
    QFETCH(bool, canSave);
    QFETCH(Qt::Key, key);
    int saves = 0;
    int cancels = 0;
    auto *field = new QLineEdit;
    // The callbacks capture local counters by reference, so they may run only while this function
    // does.
    auto *editor = new NativeMacCompactEditor("新建日程类型", canSave, [&] { ++cancels; }, [&] { ++saves; },
                                              NativeMacCompactEditor::defaultWidth, field, m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), orvtest::patienceMs));
    QCOMPARE(editor->saveButton()->isEnabled(), canSave);

    field->setFocus();
    QTest::keyClick(field, key);
    QCOMPARE(saves, canSave ? 1 : 0);
    QCOMPARE(cancels, 0);

    // Allowing saves later enables the button.
    editor->setCanSave(true);
    QTest::keyClick(field, Qt::Key_Return);
    // The counter carries on from the first key: 1 + 1 = 2 where saving was allowed from the
    // start, 0 + 1 = 1 where it was not.
    QCOMPARE(saves, canSave ? 2 : 1);
}

// Saving is not allowed here and no save callback is given, so cancelling depends on neither.
// Escape and the Cancel button must each call it once.
void TestSharedControls::compactEditorEscapeCancels()
{
    int cancels = 0;
    auto *editor = new NativeMacCompactEditor("编辑颜色", false, [&] { ++cancels; }, {},
                                              NativeMacCompactEditor::defaultWidth, new QLabel("颜色"),
                                              m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), orvtest::patienceMs));
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    QCOMPARE(cancels, 1);
    QTest::mouseClick(editor->cancelButton(), Qt::LeftButton);
    QCOMPARE(cancels, 2);
}

// With the focus delegate installed, Escape is handled in two stages: the first takes the focus
// out of the field, and the next reaches the editor and cancels it.
void TestSharedControls::compactEditorFirstEscapeInAFieldOnlyEndsEditing()
{
    NativeMacTextFocusDelegate delegate;
    delegate.install();
    int cancels = 0;
    auto *field = new QLineEdit;
    field->setObjectName("name");
    new NativeMacCompactEditor("新建日程类型", true, [&] { ++cancels; }, {}, NativeMacCompactEditor::defaultWidth,
                               field, m_window.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get(), orvtest::patienceMs));
    field->setFocus();
    QVERIFY(field->hasFocus());

    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(cancels, 0);
    QVERIFY(!field->hasFocus());

    // Focus must have moved to some widget and not vanished, otherwise the second Escape would
    // have no receiver. The test leaves open which widget that is.
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_Escape);
    QCOMPARE(cancels, 1);
}

// The lengths are character counts. At 12 pixels a full-width character and a width of 264, about
// 22 fit on a line: 10 need one line, 120 about six, and 4000 far more than a screen holds.
void TestSharedControls::alertMessageGrowsThenScrolls_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("a line") << 10 << false;
    QTest::newRow("a few lines") << 120 << false;
    QTest::newRow("taller than the screen allows") << 4000 << true;
}

void TestSharedControls::alertMessageGrowsThenScrolls()
{
    QFETCH(int, length);
    QFETCH(bool, scrolls);
    // Lives on the stack and is destroyed when the function returns, before cleanup() deletes its
    // parent window, so it is not deleted twice.
    QDialog alert(m_window.get());
    auto *layout = new QVBoxLayout(&alert);
    layout->addWidget(new QLabel(QStringLiteral("删除事项？")));
    QFont font = alert.font();
    font.setPixelSize(12);
    auto *message = new NativeAlertMessage(QString(length, QChar(u'长')), font);
    layout->addWidget(message);
    auto *button = new QPushButton(QStringLiteral("取消"));
    layout->addWidget(button);
    // Sizes the message for the given width before the dialog is shown, and is called again after
    // setText() below so the height matches the new text.
    message->fit(264);
    alert.show();
    QVERIFY(QTest::qWaitForWindowExposed(&alert, orvtest::patienceMs));

    QVERIFY(orvtest::wholeTextReachable(message));
    // A scroll bar maximum of 0 means that all the text fits in the view.
    QCOMPARE(message->verticalScrollBar()->maximum() > 0, scrolls);
    // Reachable by the keyboard only when there is something to scroll.
    QCOMPARE(message->focusPolicy(), scrolls ? Qt::TabFocus : Qt::NoFocus);
    const int screenHeight = m_window->screen()->availableGeometry().height();
    // The limit is a fraction of the available screen height, which need not be a whole number of
    // pixels, so 1 pixel of slack is allowed. A scrolling alert must also reach the limit and not
    // stop short of it.
    QVERIFY(alert.height() <= screenHeight * NativeAlertMessage::maximumScreenShare + 1);
    if (scrolls)
        QVERIFY(alert.height() >= screenHeight * NativeAlertMessage::maximumScreenShare - 1);
    // Growing with its text: a longer message makes a taller alert until it scrolls.
    const int before = alert.height();
    // Forty more characters exceed one line of about 22, so the text needs at least one extra line
    // in every row. An alert already at its limit keeps its height and only scrolls further.
    message->setText(message->text() + QString(40, QChar(u'长')));
    message->fit(264);
    QCOMPARE(alert.height() > before, !scrolls);
}

// Supplies main() with the application object that widgets need. The generated moc source is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestSharedControls)
#include "tst_shared_controls.moc"
