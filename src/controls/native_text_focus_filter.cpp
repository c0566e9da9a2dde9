#include "controls/native_text_focus_filter.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_accessible_tree.h"
#include "controls/native_contrast.h"
#include "controls/native_keyboard_focus.h"
#include "controls/native_menu_highlight.h"
#include "controls/native_notification_center.h"
#include "controls/native_pointer_feedback.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

const QString NativeTextFocusFilter::mainWindowIdentifier = QStringLiteral("schedule");

namespace {

// Marks the pointer feedback this filter attached to a text field (a view's own one is left alone).
const char *const fieldRingProperty = "nativeTextFieldRing";

NativePointerFeedback *fieldRing(QWidget *field)
{
    if (NativePointerFeedback *feedback = NativePointerFeedback::of(field))
        return feedback;
    const QVariant radius = field->property(NativeTextFocusFilter::focusFrameRadiusProperty);
    auto *feedback = new NativePointerFeedback(field, radius.isValid() ? radius.toDouble() : 4);
    feedback->setProperty(fieldRingProperty, true);
    feedback->setHighlightsHover(false);
    return feedback;
}

} // namespace

NativeTextFocusFilter::NativeTextFocusFilter(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("nativeMacTextFocusDelegate"));
}

NativeTextFocusFilter::~NativeTextFocusFilter()
{
    remove();
}

void NativeTextFocusFilter::install()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_installed || !QCoreApplication::instance())
        return;
    // The app-wide rules include how assistive technology reads the app as a whole, and how its
    // menus show the item with the keyboard.
    NativeAccessibleTree::install();
    NativeMenuHighlight::install();
    QCoreApplication::instance()->installEventFilter(this);
    m_installed = true;
}

void NativeTextFocusFilter::remove()
{
    if (!m_installed)
        return;
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
    m_installed = false;
}

QWidget *NativeTextFocusFilter::editingWidget(QWidget *focus)
{
    if (!focus)
        return nullptr;
    if (auto *line = qobject_cast<QLineEdit *>(focus)) {
        // The line edit of a spin box or a combo box edits its owner.
        if (auto *spin = qobject_cast<QAbstractSpinBox *>(line->parentWidget()))
            return editingWidget(spin);
        if (auto *combo = qobject_cast<QComboBox *>(line->parentWidget()))
            return editingWidget(combo);
        return line->isReadOnly() ? nullptr : line;
    }
    if (auto *text = qobject_cast<QTextEdit *>(focus))
        return text->isReadOnly() ? nullptr : text;
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return plain->isReadOnly() ? nullptr : plain;
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(focus))
        return spin->isReadOnly() ? nullptr : spin;
    if (auto *combo = qobject_cast<QComboBox *>(focus))
        return combo->isEditable() ? combo : nullptr;
    return nullptr;
}

QWidget *NativeTextFocusFilter::focusSink(QWidget *widget)
{
    if (!widget)
        return nullptr;
    QWidget *window = widget->window();
    QWidget *sink = window;
    if (auto *main = qobject_cast<QMainWindow *>(window); main && main->centralWidget())
        sink = main->centralWidget();
    if (!(sink->focusPolicy() & Qt::ClickFocus))
        sink->setFocusPolicy(Qt::FocusPolicy(sink->focusPolicy() | Qt::ClickFocus));
    return sink;
}

bool NativeTextFocusFilter::endEditing(QWidget *widget)
{
    QWidget *sink = focusSink(widget);
    if (!sink)
        return false;
    sink->setFocus(Qt::OtherFocusReason);
    return sink->window()->focusWidget() == sink;
}

NativeTextFocusFilter::Editing NativeTextFocusFilter::currentEditing()
{
    Editing editing;
    editing.focus = QApplication::focusWidget();
    editing.window = editing.focus ? editing.focus->window() : QApplication::activeWindow();
    if (!editing.window || qobject_cast<QFileDialog *>(editing.window))
        return {};
    editing.editor = editingWidget(editing.focus);
    return editing;
}

bool NativeTextFocusFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        return handleKey(watched, static_cast<QKeyEvent *>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (watched->isWidgetType())
            handleMousePress(static_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event));
        return false;
    case QEvent::InputMethod:
        if (watched->isWidgetType())
            trackComposition(static_cast<QWidget *>(watched), static_cast<QInputMethodEvent *>(event));
        return false;
    case QEvent::Hide:
        // A window that the window system gave the keyboard while a popup was open becomes the
        // active one once the popup has gone.
        if (watched->isWidgetType() && static_cast<QWidget *>(watched)->windowType() == Qt::Popup)
            QTimer::singleShot(0, this, &NativeKeyboardFocus::followSystemFocus);
        return false;
    case QEvent::FocusIn:
        if (watched->isWidgetType()) {
            if (QWidget *editor = editingWidget(static_cast<QWidget *>(watched))) {
                m_lastEditor = editor;
                frameFocus(editor);
            }
            // The keyboard rests until it goes elsewhere; the window's activation brings it back.
            if (m_restingField && watched == m_restingPlace) {
                if (NativePointerFeedback *feedback = NativePointerFeedback::of(m_restingField))
                    feedback->setKeyboardResting(true);
            } else if (m_restingField) {
                endResting();
            }
        }
        return false;
    case QEvent::FocusOut:
        if (watched == m_composing)
            m_composing = nullptr;
        if (watched == m_restingPlace && m_restingField) {
            if (NativePointerFeedback *feedback = NativePointerFeedback::of(m_restingField))
                feedback->setKeyboardResting(false);
        }
        return false;
    default:
        return false;
    }
}

bool NativeTextFocusFilter::escapeApplies(QObject *watched, const QKeyEvent *event,
                                               const Editing &editing) const
{
    // Key events reach the filter once for the window and once per widget they
    // travel through; the rule runs once, for the focus widget.
    return editing.editor && watched == editing.focus && event->key() == Qt::Key_Escape
        && !(m_composing && m_composing == editing.focus) && !QApplication::activePopupWidget();
}

bool NativeTextFocusFilter::pressFocusedButton(QObject *watched, QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress || (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        || (event->modifiers() & ~Qt::KeypadModifier) || event->isAutoRepeat())
        return false;
    auto *button = qobject_cast<QAbstractButton *>(watched);
    if (!button || !button->hasFocus())
        return false;
    const bool choice = qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)
                        || NativeAccessibleRoles::isMarkedRadioButton(button);
    if (choice && qobject_cast<QDialog *>(button->window()))
        return false;
    event->accept();
    if (button->isEnabled() && button->isVisible())
        button->click();
    return true;
}

bool NativeTextFocusFilter::handleKey(QObject *watched, QKeyEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    if (pressFocusedButton(watched, event) || tabFromRestingField(watched, event))
        return true;
    const Editing editing = currentEditing();
    if (!escapeApplies(watched, event, editing))
        return false;

    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key, so that an Escape shortcut does not fire and the
        // press arrives here as a key press.
        event->accept();
        return true;
    }

    // What hears the notification may close the field (a card's add line) or its window.
    const QPointer<QWidget> window = editing.window;
    const QPointer<QWidget> field = editing.editor;
    emit NativeNotificationCenter::defaultCenter()->didEscapeInput();
    if (!window)
        return true;
    if (!(field ? restKeyboard(window, field) : endEditing(window)))
        return false;
    event->accept();
    return true;
}

bool NativeTextFocusFilter::restKeyboard(QWidget *window, QWidget *field)
{
    QWidget *focus = window->focusWidget();
    QWidget *sink = focusSink(window);
    // What heard the notification may have moved the keyboard on to a control: it stays there.
    if (focus && focus != sink && focus != field && !field->isAncestorOf(focus))
        return true;
    QWidget *place = field->parentWidget();
    if (!field->isVisible() || !place || field->isWindow())
        return endEditing(window);
    endResting();
    m_restingField = field;
    m_restingPlace = place;
    // The container holds the keyboard only while it rests there, and meanwhile reads as the
    // field it rests beside, so that assistive technology names where the keyboard is.
    m_restingPolicy = place->focusPolicy();
    if (!(place->focusPolicy() & Qt::ClickFocus))
        place->setFocusPolicy(Qt::FocusPolicy(place->focusPolicy() | Qt::ClickFocus));
    if (place->accessibleName().isEmpty()) {
        QAccessibleInterface *fieldAccessible = QAccessible::queryAccessibleInterface(field);
        m_restingName = fieldAccessible ? fieldAccessible->text(QAccessible::Name) : QString();
        place->setAccessibleName(m_restingName);
    }
    place->setFocus(Qt::OtherFocusReason);
    if (window->focusWidget() != place) {
        endResting();
        return endEditing(window);
    }
    // A field with a frame of its own that draws no ring shows one where the keyboard rests.
    fieldRing(field)->setKeyboardResting(true);
    return true;
}

void NativeTextFocusFilter::endResting()
{
    if (m_restingField) {
        if (NativePointerFeedback *feedback = NativePointerFeedback::of(m_restingField))
            feedback->setKeyboardResting(false);
    }
    if (QWidget *place = m_restingPlace; place && !place->hasFocus()) {
        if (!m_restingName.isEmpty() && place->accessibleName() == m_restingName)
            place->setAccessibleName(QString());
        place->setFocusPolicy(m_restingPolicy);
    }
    m_restingName.clear();
    m_restingField = nullptr;
    m_restingPlace = nullptr;
}

bool NativeTextFocusFilter::tabFromRestingField(QObject *watched, const QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress || watched != m_restingPlace || !m_restingField
        || !m_restingPlace->hasFocus())
        return false;
    const bool forward = event->key() == Qt::Key_Tab && !(event->modifiers() & ~Qt::KeypadModifier);
    const bool backward = event->key() == Qt::Key_Backtab
                          || (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ShiftModifier);
    if (!forward && !backward)
        return false;
    QWidget *field = m_restingField;
    const auto reachable = [field](const QWidget *widget) {
        return widget->window() == field->window() && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible()
               && widget->isEnabled() && !field->isAncestorOf(widget);
    };
    QWidget *target = nullptr;
    for (QWidget *widget = forward ? field->nextInFocusChain() : field->previousInFocusChain();
         widget && widget != field; widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain()) {
        if (reachable(widget)) {
            target = widget;
            break;
        }
    }
    if (!target)
        return false;
    target->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void NativeTextFocusFilter::handleMousePress(QWidget *watched, const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    const Editing editing = currentEditing();
    QWidget *clickedWindow = watched->window();

    if (editing.editor) {
        if (clickedWindow == editing.window) {
            const QPoint point = editing.editor->mapFromGlobal(event->globalPosition().toPoint());
            if (editing.editor->rect().contains(point))
                return;
        }
        endEditing(editing.window);
        return;
    }

    // The window that was being edited may have lost its activation to the
    // clicked window just before the press arrived; the field there still
    // holds its window's focus and is ended all the same.
    QWidget *last = m_lastEditor;
    if (!last || !editing.window || last->window() == clickedWindow || last->window() == editing.window)
        return;
    if (!last->isVisible() || editingWidget(last->window()->focusWidget()) != last)
        return;
    endEditing(last);
}

void NativeTextFocusFilter::trackComposition(QWidget *watched, const QInputMethodEvent *event)
{
    if (!event->preeditString().isEmpty())
        m_composing = watched;
    else if (watched == m_composing)
        m_composing = nullptr;
}

QWidget *NativeTextFocusFilter::mainWindow()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->objectName() == mainWindowIdentifier)
            return window;
    }
    return nullptr;
}


void NativeTextFocusFilter::frameFocus(QWidget *editor)
{
    if (!editor)
        return;
    NativePointerFeedback *feedback = NativePointerFeedback::of(editor);
    if (feedback && !feedback->property(fieldRingProperty).toBool())
        return;
    bool ownFrame = editor->styleSheet().isEmpty();
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        ownFrame = ownFrame && line->hasFrame();
    else if (auto *frame = qobject_cast<QFrame *>(editor))
        ownFrame = ownFrame && frame->frameShape() != QFrame::NoFrame;
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(editor))
        ownFrame = ownFrame && spin->hasFrame();
    else if (auto *combo = qobject_cast<QComboBox *>(editor))
        ownFrame = ownFrame && combo->hasFrame();
    // The style draws a focused field's frame in the palette's highlight, which a dark palette's
    // fields may hardly show (#12608a on #3d3d3d): the shared ring then goes round the frame too.
    const QPalette &palette = editor->palette();
    const bool faintFrame = NativeContrast::ratio(palette.color(QPalette::Highlight), palette.color(QPalette::Base))
                            < NativeContrast::markRatio;
    if (ownFrame && !faintFrame) {
        if (feedback)
            feedback->setDrawsFocusRing(false);
        return;
    }
    feedback = fieldRing(editor);
    feedback->setRingFollowsAnyFocus(true);
    feedback->setDrawsFocusRing(true);
}
