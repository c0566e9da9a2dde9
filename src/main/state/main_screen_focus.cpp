/*
 * Keeps the two focus values of the state groups and Qt's keyboard focus in step. Qt's focus
 * changes enter through focusChanged, which writes both values; changes made by code enter through
 * focusedInlineChanged and searchChanged, which move the keyboard focus. m_followingQt is up while
 * the first path writes, so that its own signals do not start the second. A field counts as
 * registered when it carries the property and is also in the matching list.
 */
#include "main/state/main_screen_focus.h"

#include "controls/native_text_focus_filter.h"
#include "main/state/day_plan_edit_state.h"
#include "main/state/search_state.h"

#include <QApplication>
#include <QWidget>

namespace {

const char *const focusKeyProperty = "mainScreenFocusKey";
const char *const searchFieldProperty = "mainScreenSearchField";

// The user left the application or opened a popup: the field keeps its editing.
bool focusOnlyParked()
{
    return !QApplication::activeWindow() || QApplication::activePopupWidget();
}

void forget(QList<QPointer<QWidget>> &fields)
{
    // A QPointer turns null when its widget is destroyed. Such entries stay until the next
    // registration of the same kind, so the lookups below check for null themselves.
    fields.removeIf([](const QPointer<QWidget> &field) { return !field; });
}

} // namespace

MainScreenFocus::MainScreenFocus(DayPlanEditState *dayPlanEdit, SearchState *search, QObject *parent)
    : QObject(parent), m_dayPlanEdit(dayPlanEdit), m_search(search)
{
    // Without widgets (a test of the state alone) there is no keyboard focus to follow.
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        connect(application, &QApplication::focusChanged, this, &MainScreenFocus::focusChanged);
    connect(m_dayPlanEdit, &DayPlanEditState::focusedInlineChanged, this, &MainScreenFocus::focusedInlineChanged);
    connect(m_search, &StateGroup::changed, this, &MainScreenFocus::searchChanged);
}

void MainScreenFocus::registerDayPlanField(QWidget *field, const QString &key)
{
    forget(m_dayPlanFields);
    field->setProperty(focusKeyProperty, key);
    if (!m_dayPlanFields.contains(field))
        m_dayPlanFields.append(field);
    // A field made for the key already set takes the focus now.
    if (m_dayPlanEdit->focusedInline() == key && !field->hasFocus())
        field->setFocus(Qt::OtherFocusReason);
}

void MainScreenFocus::registerSearchField(QWidget *field)
{
    forget(m_searchFields);
    field->setProperty(searchFieldProperty, true);
    if (!m_searchFields.contains(field))
        m_searchFields.append(field);
}

std::optional<QString> MainScreenFocus::dayPlanKey(QWidget *widget) const
{
    // The focus may sit in a child of the registered field, so the search climbs from the widget
    // through its parents. It ends after the first window, so a dialog whose parent lies inside a
    // field is not taken for that field.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant key = w->property(focusKeyProperty);
        if (key.isValid() && m_dayPlanFields.contains(w))
            return key.toString();
        if (w->isWindow())
            break;
    }
    return std::nullopt;
}

bool MainScreenFocus::isSearchField(QWidget *widget) const
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->property(searchFieldProperty).toBool() && m_searchFields.contains(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

void MainScreenFocus::focusChanged(QWidget *, QWidget *now)
{
    const std::optional<QString> key = dayPlanKey(now);
    const bool search = isSearchField(now);
    // Another window taking the keyboard (a dialog, the desktop widget) leaves the main window's
    // field editing, as leaving the application does.
    if (!key && !search) {
        if (focusOnlyParked())
            return;
        // With no focus widget the active window stands for the keyboard's place. Example: a
        // dialog takes the focus while a title is edited in the main window; the windows differ
        // and the title's key stays set. A click on a button in the main window itself goes on and
        // clears it.
        const QWidget *keyboardWindow = now ? now->window() : QApplication::activeWindow();
        if (m_editingWindow && keyboardWindow != m_editingWindow)
            return;
    } else {
        // `now` cannot be null here, since a null widget gives neither a key nor a search field.
        m_editingWindow = now->window();
    }
    // Both values are written each time, so moving from a title editor to the search field clears
    // the key and sets the search flag in one pass.
    m_followingQt = true;
    m_dayPlanEdit->setFocusedInline(key);
    m_search->setDesktopSearchFocused(search);
    m_followingQt = false;
}

void MainScreenFocus::focusedInlineChanged()
{
    if (m_followingQt)
        return;
    QWidget *focus = QApplication::focusWidget();
    if (const std::optional<QString> &key = m_dayPlanEdit->focusedInline()) {
        // The focus is left alone when it is already under this key, or when no field has the key
        // yet; registerDayPlanField catches up in the second case.
        if (QWidget *field = dayPlanField(*key); field && dayPlanKey(focus) != key)
            field->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Clearing the key takes the focus from a day-plan field only; a focus in the search field or
    // elsewhere stays.
    if (dayPlanKey(focus))
        endEditing(focus);
}

void MainScreenFocus::searchChanged()
{
    if (m_followingQt)
        return;
    QWidget *focus = QApplication::focusWidget();
    const bool focused = isSearchField(focus);
    // The signal covers the whole search group, so it also comes for changes that do not concern
    // the focus; those end here.
    if (m_search->desktopSearchFocused() == focused)
        return;
    // The value and the focus differ at this point, so a false value means that `focus` is inside
    // a search field.
    if (!m_search->desktopSearchFocused()) {
        endEditing(focus);
        return;
    }
    if (QWidget *field = visibleSearchField())
        field->setFocus(Qt::OtherFocusReason);
}

QWidget *MainScreenFocus::dayPlanField(const QString &key) const
{
    for (const QPointer<QWidget> &field : m_dayPlanFields) {
        if (field && field->property(focusKeyProperty).toString() == key)
            return field;
    }
    return nullptr;
}

QWidget *MainScreenFocus::visibleSearchField() const
{
    // The field of the face in front.
    for (const QPointer<QWidget> &field : m_searchFields) {
        if (field && field->isVisible())
            return field;
    }
    return nullptr;
}

void MainScreenFocus::endEditing(QWidget *from)
{
    if (from)
        NativeTextFocusFilter::endEditing(from);
}
