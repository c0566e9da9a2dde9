#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QScreen;
class QWidget;

// The keyboard rules of the whole application: once install()ed, an application event filter ends
// the editing of a text field when the user presses Escape in it or clicks outside it, and Return
// presses the focused button.
//
// Escape, when the focus widget is an editable text widget (not read-only) of
// a window that is not a file dialog and no input-method composition is in
// progress: NativeNotificationCenter emits didEscapeInput ("ORVDidEscapeInput"),
// the field gives up the keyboard, and the key goes no further (an Escape
// shortcut of the window does not fire). Otherwise the key passes.
//
// A field that gives up the keyboard leaves it resting beside it: its own
// container (its parent widget, given click focus) takes the focus, the field
// shows the shared focus ring round it, and Tab and Shift+Tab go on from the
// field, to the controls after and before it. Should what heard the
// notification have moved the keyboard to another control, it stays there; a
// field that went leaves it with the window's focus sink.
//
// Left or right mouse press while a text field is being edited: a press inside
// the field changes nothing; any other press ends the editing (without the
// notification) and still reaches its target. Mouse events are never consumed.
//
// Ending editing moves the focus to the window's focus sink rather than
// clearing it, so that activating the window again does not put the focus
// back into a text field.
//
// Keys meant for an open popup (a drop-down's list, a menu) are the popup's:
// while one is open, Escape ends no editing here.
//
// Return (or Enter) on a focused, enabled button presses it, in a dialog as anywhere else in the
// app, as Space does: a push button, a tool button, the app's own borderless buttons, a row that
// is a button. In a dialog, a choice (a check box, a radio button, a button marked as one such as
// a colour swatch) keeps Qt's rule, where Return is the dialog's default. A key press that
// repeats, or comes with a modifier other than the keypad's, passes.
//
// A text field that draws no frame of its own (a borderless field in a row or a
// card, one drawn by a style sheet) shows the shared focus ring round it while
// it has the focus, however it got it; a field may give the ring's corner
// radius in its property focusFrameRadiusProperty.
class NativeTextFocusFilter : public QObject
{
    Q_OBJECT

public:
    // The name of the notification emitted as NativeNotificationCenter::didEscapeInput.
    static constexpr char didEscapeInputName[] = "ORVDidEscapeInput";
    // The corner radius of a text field's focus ring (a number); 4 when unset.
    static constexpr char focusFrameRadiusProperty[] = "focusFrameRadius";

    explicit NativeTextFocusFilter(QObject *parent = nullptr);
    ~NativeTextFocusFilter() override;

    // Installs and removes the application event filter (main thread).
    void install();
    void remove();
    bool isInstalled() const { return m_installed; }

    // The widget being edited when `focus` holds the keyboard focus: `focus`
    // itself for an editable line edit, text edit, spin box or editable combo
    // box (a line edit inside a spin box or combo box counts as its owner);
    // nullptr when `focus` does not edit text.
    static QWidget *editingWidget(QWidget *focus);

    // The widget of `widget`'s window that takes the focus when editing ends:
    // a QMainWindow's central widget, otherwise the window itself. It is given
    // click focus (never tab focus) when it has none.
    static QWidget *focusSink(QWidget *widget);

    // Ends text editing in `widget`'s window by moving the focus to its sink.
    // True when the sink now holds the window's focus.
    static bool endEditing(QWidget *widget);

    // The identifier (object name) of the main window.
    static const QString mainWindowIdentifier;

    // The main window: the top-level widget named mainWindowIdentifier, if there is one.
    static QWidget *mainWindow();

    // Gives a text field that draws no focus frame of its own the shared focus ring while it has
    // the focus (once per field; a field with a frame of its own is left as it is).
    static void frameFocus(QWidget *editor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window whose first responder counts (the focus widget's window, else
    // the active window) and the widget it edits, when the rule applies at all.
    struct Editing
    {
        QWidget *window = nullptr;
        QWidget *focus = nullptr;
        QWidget *editor = nullptr;
    };
    static Editing currentEditing();

    bool escapeApplies(QObject *watched, const QKeyEvent *event, const Editing &editing) const;
    bool handleKey(QObject *watched, QKeyEvent *event);
    // The field gives up the keyboard (see above); true when it did.
    bool restKeyboard(QWidget *window, QWidget *field);
    void endResting();
    // Tab or Shift+Tab where the keyboard rests: on from the field it rests beside.
    bool tabFromRestingField(QObject *watched, const QKeyEvent *event);
    static bool pressFocusedButton(QObject *watched, QKeyEvent *event);
    void handleMousePress(QWidget *watched, const QMouseEvent *event);
    void trackComposition(QWidget *watched, const QInputMethodEvent *event);

    QPointer<QWidget> m_composing; // the widget with input-method preedit text
    QPointer<QWidget> m_lastEditor; // the text widget that last took the focus
    QPointer<QWidget> m_restingField; // the field the keyboard rests beside
    QPointer<QWidget> m_restingPlace; // its container, which holds the focus meanwhile
    Qt::FocusPolicy m_restingPolicy = Qt::NoFocus; // the container's own focus policy
    QString m_restingName; // the name the container reads by while the keyboard rests there
    bool m_installed = false;
};
