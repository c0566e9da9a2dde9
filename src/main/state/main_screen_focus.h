#pragma once

// Ties the main screen's focus values to Qt's keyboard focus, both ways:
// - focusedInline (DayPlanEditState) names the focused day-plan field by its focus key
//   (InlineTarget::focusKey() or titleEditorFocusKey()); desktopSearchFocused (SearchState) tells
//   whether the header search field has the focus;
// - when the user moves the focus, the values follow: into a registered field sets its key (or
//   true), out of it to any other widget sets none (or false);
// - when code sets a value, the focus follows: a key focuses the registered field with that key
//   (when one is registered; a field registered later with the key that is set takes the focus
//   then), none (or false) moves the focus from the field to the window's focus sink, so that Qt
//   never hands it to another text field.
// Leaving the application (no active window), opening a popup (a menu, the field's own context
// menu) or moving to another window (a dialog, the desktop widget) is not leaving the field: the
// values keep their state, as the field keeps its editing in its window.
//
// A part registers each field when it makes it; a field is forgotten when it is destroyed.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

class DayPlanEditState;
class QWidget;
class SearchState;

class MainScreenFocus final : public QObject
{
    Q_OBJECT
public:
    MainScreenFocus(DayPlanEditState *dayPlanEdit, SearchState *search, QObject *parent = nullptr);

    // A day-plan field (inline add field or title editor) with its focus key; registering it again
    // changes its key. The widget itself is the one that takes the focus.
    void registerDayPlanField(QWidget *field, const QString &key);
    // The header search field (one over each face may be registered).
    void registerSearchField(QWidget *field);

    // The focus key of the registered day-plan field that holds or contains `widget`; none when
    // it is not one.
    std::optional<QString> dayPlanKey(QWidget *widget) const;
    bool isSearchField(QWidget *widget) const;

private:
    void focusChanged(QWidget *old, QWidget *now);
    void focusedInlineChanged();
    void searchChanged();
    QWidget *dayPlanField(const QString &key) const;
    QWidget *visibleSearchField() const;
    // Moves the focus from `from` to its window's focus sink.
    static void endEditing(QWidget *from);

    DayPlanEditState *const m_dayPlanEdit;
    SearchState *const m_search;
    QList<QPointer<QWidget>> m_dayPlanFields;
    QList<QPointer<QWidget>> m_searchFields;
    // The window of the field that last took the focus.
    QPointer<QWidget> m_editingWindow;
    bool m_followingQt = false;
};
