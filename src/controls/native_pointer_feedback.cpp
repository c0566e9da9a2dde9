#include "controls/native_pointer_feedback.h"

#include "controls/native_contrast.h"
#include "platform/native_appearance.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QColor>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPaintEvent>
#include <QVariantAnimation>
#include <QWidget>

#include <cmath>

namespace {

// The grey rounded rectangle drawn over a plain button. Takes no clicks and
// stays above the target's other children.
class PointerFeedbackOverlay : public QWidget
{
public:
    PointerFeedbackOverlay(NativePointerFeedback *feedback, QWidget *target)
        : QWidget(target), m_feedback(feedback)
    {
        setObjectName(QStringLiteral("nativePointerFeedbackOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(target->rect());
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_feedback || m_feedback->opacity() <= 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(NativePointerFeedback::highlightColor(m_feedback->opacity()));
        const double radius = m_feedback->radius();
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }

private:
    QPointer<NativePointerFeedback> m_feedback;
};

// The focus ring: a band just outside the target, drawn by a sibling placed over it (a child
// would be clipped to the target). Takes no clicks.
class PointerFeedbackFocusRing : public QWidget
{
public:
    PointerFeedbackFocusRing(NativePointerFeedback *feedback, QWidget *parent)
        : QWidget(parent), m_feedback(feedback)
    {
        setObjectName(QStringLiteral("nativePointerFeedbackFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_feedback || !m_feedback->target())
            return;
        QPainter painter(this);
        const int outset = int(std::ceil(NativePointerFeedback::focusRingWidth));
        // The ring lies on the target's surroundings, whose colours the ring's own palette (its
        // parent's) holds; the target's may be its own face's (a style sheet's background).
        NativePointerFeedback::paintFocusRing(painter, QRectF(rect()).adjusted(outset, outset, -outset, -outset),
                                              m_feedback->focusRingRadius(),
                                              NativePointerFeedback::focusRingColor(palette()));
    }

private:
    QPointer<NativePointerFeedback> m_feedback;
};

// Draws its widget moved vertically, as a visual effect: the widget keeps its
// place in the layout and its hit area.
class PointerFeedbackLiftEffect : public QGraphicsEffect
{
public:
    explicit PointerFeedbackLiftEffect(QObject *parent) : QGraphicsEffect(parent) {}

    void setLift(double lift)
    {
        if (lift == m_lift)
            return;
        m_lift = lift;
        update();
    }

    QRectF boundingRectFor(const QRectF &rect) const override
    {
        // Room for the largest lift, so that the area never has to grow.
        return rect.adjusted(0, NativePointerFeedback::liftOffset, 0, 0);
    }

protected:
    void draw(QPainter *painter) override
    {
        if (m_lift == 0) {
            drawSource(painter);
            return;
        }
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->drawPixmap(QPointF(offset) + QPointF(0, m_lift), pixmap);
    }

private:
    double m_lift = 0;
};

} // namespace

// Qt sends enter and leave events when the pointer moves, and when a widget is shown or hidden
// under it, but not when the layout moves widgets under a pointer that stays put. This watches
// the app's widgets moving, resizing, showing and hiding and, once per turn of the event loop,
// lets every feedback compare its target with the widget now under the pointer.
class NativePointerHoverTracker : public QObject
{
public:
    static NativePointerHoverTracker *instance()
    {
        static QPointer<NativePointerHoverTracker> tracker;
        if (!tracker && QCoreApplication::instance())
            tracker = new NativePointerHoverTracker;
        return tracker;
    }

    void add(NativePointerFeedback *feedback) { m_feedbacks.append(feedback); }
    void remove(NativePointerFeedback *feedback) { m_feedbacks.removeOne(feedback); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Leave:
            // Leaving the window (leaving a widget inside it comes with its own events).
            if (!watched->isWidgetType() || !static_cast<QWidget *>(watched)->isWindow())
                break;
            Q_FALLTHROUGH();
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            if (!m_scheduled && !m_feedbacks.isEmpty() && watched->isWidgetType()) {
                m_scheduled = true;
                QMetaObject::invokeMethod(this, &NativePointerHoverTracker::followPointer,
                                          Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    NativePointerHoverTracker()
    {
        setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(this);
    }

    void followPointer()
    {
        m_scheduled = false;
        // While a button is held the pressed widget keeps the pointer, as Qt's own events do.
        if (m_feedbacks.isEmpty() || !qobject_cast<QApplication *>(QCoreApplication::instance())
            || QApplication::mouseButtons() != Qt::NoButton)
            return;
        const QWidget *under = QApplication::widgetAt(QCursor::pos());
        // A feedback may go while the others update (a slot deleting a widget).
        const QList<QPointer<NativePointerFeedback>> feedbacks(m_feedbacks.cbegin(), m_feedbacks.cend());
        for (const QPointer<NativePointerFeedback> &feedback : feedbacks) {
            if (feedback)
                feedback->followPointer(under);
            // A ring laid in an ancestor follows the target's moves inside that ancestor too.
            if (feedback && feedback->m_focusRing && feedback->m_focusRing->isVisible())
                feedback->updateFocusRing();
        }
    }

    QList<NativePointerFeedback *> m_feedbacks;
    bool m_scheduled = false;
};

QEasingCurve NativeHighlightAnimation::easingCurve() const
{
    QEasingCurve easing(QEasingCurve::BezierSpline);
    if (curve == Curve::EaseOut)
        easing.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    else
        easing.addCubicBezierSegment(QPointF(0.2, 0.75), QPointF(0.25, 1), QPointF(1, 1));
    return easing;
}

NativePointerFeedbackState NativePointerFeedback::stateFor(bool enabled, bool pressed, bool hovering,
                                                           bool liftOnHover, bool reduceMotion)
{
    NativePointerFeedbackState state;
    if (!enabled)
        return state;

    if (pressed)
        state.opacity = pressedOpacity;
    else if (hovering)
        state.opacity = liftOnHover && !reduceMotion ? liftedHoverOpacity : hoverOpacity;

    if (liftOnHover && hovering && !pressed && !reduceMotion)
        state.lift = liftOffset;

    if (!reduceMotion) {
        if (pressed)
            state.animation = NativeHighlightAnimation{NativeHighlightAnimation::Curve::EaseOut,
                                                       pressDurationMs};
        else
            state.animation = NativeHighlightAnimation{NativeHighlightAnimation::Curve::TimingCurve,
                                                       hovering ? hoverInDurationMs : hoverOutDurationMs};
    }
    return state;
}

QColor NativePointerFeedback::highlightColor(double opacity)
{
    return QColor::fromRgbF(0.5f, 0.5f, 0.5f, float(qBound(0.0, opacity, 1.0)));
}

void NativePointerFeedback::paintFocusRing(QPainter &painter, const QRectF &shape, double radius, const QColor &color)
{
    // A band just outside the shape, its corners following the shape's.
    constexpr double half = focusRingWidth / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, focusRingWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(shape.adjusted(-half, -half, half, half), radius + half, radius + half);
    painter.restore();
}

QColor NativePointerFeedback::focusRingColor(const QPalette &palette)
{
    // Window and cards lie on the same side of the accent in the palettes in use (both light or
    // both dark), so moving away from one keeps the ring away from the other.
    return NativeContrast::readable(NativeContrast::accent(palette), palette.color(QPalette::Window),
                                    NativeContrast::markRatio);
}

QColor NativePointerFeedback::focusRingColorOn(const QPalette &palette, const QColor &background)
{
    return NativeContrast::readable(NativeContrast::accent(palette), background, NativeContrast::markRatio);
}

NativePointerFeedback::NativePointerFeedback(QWidget *target, double radius, bool liftOnHover)
    : QObject(target), m_target(target), m_radius(radius), m_liftOnHover(liftOnHover)
{
    Q_ASSERT(target);
    setObjectName(QStringLiteral("nativePointerFeedback"));
    if (NativePointerFeedback *previous = of(target); previous && previous != this)
        delete previous;

    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        if (m_animation->state() != QAbstractAnimation::Running)
            return;
        const double t = value.toDouble();
        show(m_fromOpacity + (m_targetState.opacity - m_fromOpacity) * t,
             m_fromLift + (m_targetState.lift - m_fromLift) * t);
    });
    connect(m_animation, &QVariantAnimation::finished, this,
            [this] { show(m_targetState.opacity, m_targetState.lift); });

    // The overlay and the effect belong to the target; they go when this
    // feedback goes, or with the target.
    if (m_liftOnHover) {
        auto *effect = new PointerFeedbackLiftEffect(target);
        target->setGraphicsEffect(effect);
        connect(this, &QObject::destroyed, effect, &QObject::deleteLater);
    } else {
        m_overlay = new PointerFeedbackOverlay(this, target);
        connect(this, &QObject::destroyed, m_overlay, &QObject::deleteLater);
    }

    target->installEventFilter(this);
    m_hovering = target->isVisible() && target->underMouse();
    connect(NativeAppearance::instance(), &NativeAppearance::reduceMotionChanged, this,
            &NativePointerFeedback::update);
    if (NativePointerHoverTracker *tracker = NativePointerHoverTracker::instance())
        tracker->add(this);
    update();
}

NativePointerFeedback::~NativePointerFeedback()
{
    if (NativePointerHoverTracker *tracker = NativePointerHoverTracker::instance())
        tracker->remove(this);
    if (m_focusRing)
        m_focusRing->deleteLater();
}

NativePointerFeedback *NativePointerFeedback::of(const QWidget *target)
{
    return target ? target->findChild<NativePointerFeedback *>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void NativePointerFeedback::setRadius(double radius)
{
    m_radius = radius;
    if (m_overlay)
        m_overlay->update();
}

bool NativePointerFeedback::isPressed() const
{
    if (m_followsButtonDown) {
        if (auto *button = qobject_cast<QAbstractButton *>(m_target.data()))
            return button->isDown();
    }
    return m_pressed;
}

void NativePointerFeedback::setPressed(bool pressed)
{
    m_pressed = pressed;
    update();
}

void NativePointerFeedback::setFollowsButtonDown(bool follows)
{
    m_followsButtonDown = follows;
    disconnect(m_pressedConnection);
    disconnect(m_releasedConnection);
    if (auto *button = qobject_cast<QAbstractButton *>(m_target.data()); button && follows) {
        m_pressedConnection = connect(button, &QAbstractButton::pressed, this, &NativePointerFeedback::update);
        m_releasedConnection = connect(button, &QAbstractButton::released, this, &NativePointerFeedback::update);
    }
    update();
}

void NativePointerFeedback::setEnabledSource(QWidget *source)
{
    if (m_enabledSource && m_enabledSource != m_target)
        m_enabledSource->removeEventFilter(this);
    m_enabledSource = source;
    if (source && source != m_target)
        source->installEventFilter(this);
    update();
}

bool NativePointerFeedback::isEnabled() const
{
    if (m_enabledSource)
        return m_enabledSource->isEnabled();
    return m_target && m_target->isEnabled();
}

void NativePointerFeedback::setHighlightsHover(bool highlights)
{
    m_highlightsHover = highlights;
    update();
}

void NativePointerFeedback::setDrawsFocusRing(bool draws)
{
    if (draws == m_drawsFocusRing)
        return;
    m_drawsFocusRing = draws;
    updateFocusRing();
}

double NativePointerFeedback::focusRingRadius() const
{
    return m_focusRingRadius.value_or(m_radius);
}

void NativePointerFeedback::setFocusRingRadius(double radius)
{
    m_focusRingRadius = radius;
    if (m_focusRing)
        m_focusRing->update();
}

void NativePointerFeedback::updateFocusRing()
{
    const bool shown = isFocusRingShown() && m_target->parentWidget() && m_target->isVisible();
    if (!shown) {
        if (m_focusRing && m_focusRing->isVisible())
            m_focusRing->hide();
        return;
    }
    // The ring lies in the nearest ancestor with room for it round the target (a parent just as
    // large as the target, such as a stacked widget, would clip it), the window at the latest.
    const int outset = int(std::ceil(focusRingWidth));
    QWidget *host = m_target->parentWidget();
    QRect ring;
    for (;;) {
        ring = QRect(m_target->mapTo(host, QPoint(0, 0)), m_target->size()).adjusted(-outset, -outset, outset, outset);
        if (host->isWindow() || host->rect().contains(ring))
            break;
        host = host->parentWidget();
    }
    // Showing or moving the ring sends events (its host's layout, the target moving in it) that
    // place it again from within: a ring whose host changed meanwhile is let go of later, never
    // while Qt may still be showing or moving it.
    if (m_focusRing && m_focusRing->parentWidget() != host) {
        m_focusRing->hide();
        m_focusRing->deleteLater();
        m_focusRing.clear();
    }
    if (!m_focusRing)
        m_focusRing = new PointerFeedbackFocusRing(this, host);
    if (m_focusRing->geometry() != ring)
        m_focusRing->setGeometry(ring);
    if (!m_focusRing->isVisible())
        m_focusRing->show();
    m_focusRing->raise();
}

void NativePointerFeedback::setRingFollowsAnyFocus(bool follows)
{
    if (follows == m_ringFollowsAnyFocus)
        return;
    m_ringFollowsAnyFocus = follows;
    updateFocusRing();
}

void NativePointerFeedback::takeFocusReason(Qt::FocusReason reason)
{
    m_keyboardFocus = reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason
                      && reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason;
    updateFocusRing();
}

bool NativePointerFeedback::isFocusRingShown() const
{
    if (!m_target)
        return false;
    return m_keyboardResting
           || (m_drawsFocusRing && (m_keyboardFocus || m_ringFollowsAnyFocus) && m_target->hasFocus());
}

void NativePointerFeedback::setKeyboardResting(bool resting)
{
    if (resting == m_keyboardResting)
        return;
    m_keyboardResting = resting;
    updateFocusRing();
}

void NativePointerFeedback::setHovering(bool hovering, bool fromLayout)
{
    m_hoverFromLayout = hovering && fromLayout;
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    update();
}

void NativePointerFeedback::followPointer(const QWidget *under)
{
    if (!m_target)
        return;
    // Only while the pointer is in the target's window as Qt's own enter and leave events tell
    // it; a hover found here ends here too when the pointer has left that window.
    if (!m_target->window()->underMouse()) {
        if (m_hoverFromLayout)
            setHovering(false, true);
        return;
    }
    const bool over = m_target->isVisible() && under
                      && (under == m_target || m_target->isAncestorOf(under));
    if (over != m_hovering)
        setHovering(over, true);
}

bool NativePointerFeedback::isAnimating() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

NativeDateTileHighlight NativePointerFeedback::dateTileHighlight() const
{
    if (!m_liftOnHover)
        return {};
    return {m_targetState.opacity, m_targetState.animation};
}

void NativePointerFeedback::update()
{
    if (!m_target)
        return;
    const NativePointerFeedbackState next = stateFor(isEnabled(), isPressed(), m_hovering && m_highlightsHover,
                                                     m_liftOnHover, NativeAppearance::reduceMotion());
    if (next == m_targetState && (isAnimating() || (m_opacity == next.opacity && m_lift == next.lift)))
        return;
    m_targetState = next;
    m_animation->stop();
    if (!next.animation || (m_opacity == next.opacity && m_lift == next.lift)) {
        show(next.opacity, next.lift);
        return;
    }
    m_fromOpacity = m_opacity;
    m_fromLift = m_lift;
    m_animation->setDuration(next.animation->durationMs);
    m_animation->setEasingCurve(next.animation->easingCurve());
    m_animation->start();
}

void NativePointerFeedback::show(double opacity, double lift)
{
    if (opacity == m_opacity && lift == m_lift)
        return;
    m_opacity = opacity;
    m_lift = lift;
    if (m_overlay)
        m_overlay->update();
    if (m_liftOnHover && m_target) {
        if (auto *effect = dynamic_cast<PointerFeedbackLiftEffect *>(m_target->graphicsEffect()))
            effect->setLift(lift);
    }
    emit changed();
}

bool NativePointerFeedback::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
            setHovering(true, false);
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
            setHovering(false, false);
            break;
        case QEvent::Hide:
            setHovering(false, false);
            updateFocusRing();
            break;
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::ParentChange:
            updateFocusRing();
            break;
        case QEvent::EnabledChange:
            update();
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            // The ring shows where the keyboard took the focus (Tab, a shortcut, the program),
            // not where a click or the window's first activation put it; the window losing and
            // regaining its activation keeps what was shown.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
                && reason != Qt::MenuBarFocusReason)
                m_keyboardFocus = event->type() == QEvent::FocusIn && reason != Qt::MouseFocusReason;
            updateFocusRing();
            break;
        }
        case QEvent::Resize:
            if (m_overlay)
                m_overlay->setGeometry(m_target->rect());
            updateFocusRing();
            break;
        case QEvent::ChildAdded:
            // Keep the overlay above children added later.
            if (m_overlay && static_cast<QChildEvent *>(event)->child() != m_overlay
                && static_cast<QChildEvent *>(event)->child()->isWidgetType())
                m_overlay->raise();
            break;
        default:
            break;
        }
    } else if (watched == m_enabledSource && event->type() == QEvent::EnabledChange) {
        update();
    }
    return QObject::eventFilter(watched, event);
}

NativePointerFeedback *nativePointerFeedback(QWidget *target, double radius, bool pressed)
{
    auto *feedback = new NativePointerFeedback(target, radius, false);
    feedback->setPressed(pressed);
    feedback->setDrawsFocusRing(true);
    return feedback;
}
