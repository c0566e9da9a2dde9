#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QPointer>

#include <optional>

class QEvent;
class QPainter;
class QPalette;
class QRectF;
class QVariantAnimation;
class QWidget;

// How a highlight change is animated.
struct NativeHighlightAnimation
{
    enum class Curve {
        EaseOut,     // the quick press-in
        TimingCurve, // cubic Bézier (0.2, 0.75), (0.25, 1): hover in and out
    };

    Curve curve = Curve::TimingCurve;
    int durationMs = 0;

    QEasingCurve easingCurve() const;
    bool operator==(const NativeHighlightAnimation &) const = default;
};

// What the pointer feedback shows for one combination of inputs.
struct NativePointerFeedbackState
{
    double opacity = 0; // of the grey highlight
    double lift = 0;    // vertical offset in pixels; negative is upwards
    std::optional<NativeHighlightAnimation> animation; // none: change at once

    bool operator==(const NativePointerFeedbackState &) const = default;
};

// The highlight a date tile draws itself (see NativeDateTileHoverSurface).
// The default is invisible and not animated.
struct NativeDateTileHighlight
{
    double opacity = 0;
    std::optional<NativeHighlightAnimation> animation;

    bool operator==(const NativeDateTileHighlight &) const = default;
};

// The hover and press highlight shared by every button of the app.
//
// Attached to a widget (usually a QAbstractButton), it follows the pointer
// entering and leaving the widget, the widget's enabled state, the pressed
// state and the reduce-motion setting, and animates towards the state that
// stateFor() gives for them.
//
// Plain form: a grey rounded rectangle, inset by 1 pixel, is painted over the
// whole widget (children included) at the highlight opacity. The overlay takes
// no clicks.
// Lift form (date tiles): nothing is painted over the widget; the widget is
// drawn moved up by the lift without changing its layout, and the highlight
// opacity is published for a NativeDateTileHoverSurface inside it (or for the
// tile's own painting through opacity()).
//
// Focus ring (setDrawsFocusRing(true), the app's own buttons): while the target
// has a focus that the keyboard gave it (Tab, a shortcut, the program; not the
// window's first activation), a ring in the palette's accent (focusRingColor) is
// drawn around its edge, so that Tab shows where the focus went. The ring is a
// sibling widget laid over the target (a child would be clipped to it).
//
// Hover follows the pointer also when the layout moves under a still pointer
// (a mode switch, scrolling): after widgets move, resize, show or hide, every
// feedback compares its target with the widget under the pointer once.
//
// The feedback is a child object of its target and dies with it.
class NativePointerFeedback : public QObject
{
    Q_OBJECT

public:
    static constexpr double defaultRadius = 7;
    static constexpr double dateTileRadius = 10;

    // Highlight values (one rule for both forms).
    static constexpr double pressedOpacity = 0.16;
    static constexpr double hoverOpacity = 0.085;
    static constexpr double liftedHoverOpacity = 0.055;
    static constexpr double liftOffset = -2;
    static constexpr int pressDurationMs = 80;
    static constexpr int hoverInDurationMs = 150;
    static constexpr int hoverOutDurationMs = 190;
    static constexpr double focusRingWidth = 2;

    // The one rule: highlight opacity, lift and animation for the inputs.
    static NativePointerFeedbackState stateFor(bool enabled, bool pressed, bool hovering,
                                               bool liftOnHover, bool reduceMotion);

    // The grey of every highlight, at the given opacity.
    static QColor highlightColor(double opacity);

    // Paints the focus ring round `shape`, a rounded rectangle of corner radius `radius`, as the
    // ring of a focused button goes round it: for surfaces that draw their own parts (calendar
    // days, date tiles, search results) and show which part the keyboard is on. `color` is the
    // palette's highlight colour of the surface.
    static void paintFocusRing(QPainter &painter, const QRectF &shape, double radius, const QColor &color);
    // The colour of a focused control's ring: the palette's accent, lightened or darkened until it
    // stands out at 3:1 both on the window and on a card (Base), since the control may sit on either.
    static QColor focusRingColor(const QPalette &palette);
    // The ring's colour on a surface that paints a background of its own (`background`).
    static QColor focusRingColorOn(const QPalette &palette, const QColor &background);

    // Attaches feedback to target, replacing feedback attached before.
    explicit NativePointerFeedback(QWidget *target, double radius = defaultRadius,
                                   bool liftOnHover = false);
    ~NativePointerFeedback() override;

    // The feedback attached to a widget, if any.
    static NativePointerFeedback *of(const QWidget *target);

    QWidget *target() const { return m_target; }
    double radius() const { return m_radius; }
    void setRadius(double radius);
    bool liftOnHover() const { return m_liftOnHover; }

    // Pressed state: a fixed value (false unless set), or, once
    // setFollowsButtonDown(true) is called on a QAbstractButton's feedback,
    // the button's isDown().
    bool isPressed() const;
    void setPressed(bool pressed);
    void setFollowsButtonDown(bool follows);

    // The widget whose enabled state counts; the target unless set. A button
    // whose own disabling should not remove its highlight passes its container.
    void setEnabledSource(QWidget *source);
    bool isEnabled() const;

    bool isHovering() const { return m_hovering; }
    // Whether hovering shows the highlight (on unless set); a widget that wants only the focus
    // ring, such as a row that its own buttons already highlight, turns it off.
    bool highlightsHover() const { return m_highlightsHover; }
    void setHighlightsHover(bool highlights);

    // Whether a focus ring is drawn while the target has the focus (off unless set).
    bool drawsFocusRing() const { return m_drawsFocusRing; }
    void setDrawsFocusRing(bool draws);
    // Whether the ring shows whatever gave the focus, a click included (off unless set): the
    // focus frame of a text field, which shows where typing goes.
    bool ringFollowsAnyFocus() const { return m_ringFollowsAnyFocus; }
    void setRingFollowsAnyFocus(bool follows);
    // The focus the target holds counts as given for `reason`: the window's activation handed it
    // back on behalf of the keyboard (NativeKeyboardFocus::give), so the ring shows as for Tab.
    void takeFocusReason(Qt::FocusReason reason);
    // Whether the ring shows because the keyboard rests beside the target: a text field that gave
    // up the keyboard with Escape, from which Tab goes on (off unless set; drawn whether or not
    // the target draws a focus ring of its own).
    bool isKeyboardResting() const { return m_keyboardResting; }
    void setKeyboardResting(bool resting);
    bool isFocusRingShown() const;
    // The corner radius of the target's shape the ring goes round; radius() unless set.
    double focusRingRadius() const;
    void setFocusRingRadius(double radius);

    // The state the feedback is heading for, and the values shown right now.
    NativePointerFeedbackState targetState() const { return m_targetState; }
    double opacity() const { return m_opacity; }
    double lift() const { return m_lift; }
    bool isAnimating() const;

    // The value a date tile's surface reads: the target opacity and its
    // animation in the lift form, the invisible default otherwise.
    NativeDateTileHighlight dateTileHighlight() const;

signals:
    // The shown opacity or lift moved (every animation frame included).
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class NativePointerHoverTracker;

    void update();
    void show(double opacity, double lift);
    void watchEnabledSource(QWidget *source);
    void setHovering(bool hovering, bool fromLayout);
    void updateFocusRing();
    // Hover from the pointer's place after the layout moved; `under` is the widget under it.
    void followPointer(const QWidget *under);

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_enabledSource;
    QPointer<QWidget> m_overlay;
    QPointer<QWidget> m_focusRing;
    std::optional<double> m_focusRingRadius;
    QVariantAnimation *m_animation = nullptr;
    QMetaObject::Connection m_pressedConnection;
    QMetaObject::Connection m_releasedConnection;
    double m_radius = defaultRadius;
    bool m_liftOnHover = false;
    bool m_pressed = false;
    bool m_followsButtonDown = false;
    bool m_hovering = false;
    // The hover was found by followPointer(), not announced by an enter event.
    bool m_hoverFromLayout = false;
    bool m_drawsFocusRing = false;
    bool m_highlightsHover = true;
    bool m_ringFollowsAnyFocus = false;
    bool m_keyboardResting = false;
    bool m_keyboardFocus = false; // the target's focus came from the keyboard
    NativePointerFeedbackState m_targetState;
    double m_opacity = 0;
    double m_lift = 0;
    double m_fromOpacity = 0;
    double m_fromLift = 0;
};

// Adds the shared highlight to a widget that keeps its own (system) style:
// the counterpart of nativePointerFeedback(radius:pressed:). `pressed` is the
// fixed pressed flag; call setFollowsButtonDown(true) on the result to follow
// a button's own pressing instead. The widget shows the focus ring when the
// keyboard reaches it, as the app's own buttons do.
NativePointerFeedback *nativePointerFeedback(QWidget *target,
                                             double radius = NativePointerFeedback::defaultRadius,
                                             bool pressed = false);
