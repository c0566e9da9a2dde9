#pragma once

// One item's row on the desktop widget's board; the board's view places the completion toggle,
// the title (or its inline editor) and the delete button in it.
//
// The rows of a section are one Tab stop, as in Qt's item views: only the section's current row
// takes Tab. While it holds the keyboard, Up and Down (Home, End) move to another row, Space
// toggles the item's completion, Return or F2 renames it, the Menu key or Shift+F10 opens its
// menu and Delete asks to delete it; the view carries these out. The row then shows the focus
// ring of the shared pointer feedback. Its accessible name is the item's title, its description
// whether it is done; assistive technology reads it as a list item and may give the keyboard to any
// row, which then becomes its section's current row.

#include "controls/native_fitted_label.h"
#include "model/orv_records.h"

#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

class DesktopWidgetRow final : public QWidget
{
    Q_OBJECT
public:
    enum class Action { previous, next, first, last, toggle, rename, remove };

    explicit DesktopWidgetRow(const OrvTask &task, QWidget *parent = nullptr);

    const OrvTask &task() const { return m_task; }
    // A new item, or the same one changed: the row is no longer filled.
    void setTask(const OrvTask &task);
    // Whether the view filled the row since its item last changed (the view's own).
    bool isFilled() const { return m_filled; }
    void setFilled(bool filled) { m_filled = filled; }
    // Whether this is its section's Tab stop.
    bool isCurrent() const { return focusPolicy() != Qt::NoFocus; }
    void setCurrent(bool current);

Q_SIGNALS:
    void actionRequested(DesktopWidgetRow::Action action);
    // The row's menu, at a point of the screen: under the pointer, or under the row's title for
    // the keyboard.
    void menuRequested(const QPoint &globalPosition, bool byKeyboard);
    // The row took the keyboard focus.
    void focused();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // The Menu key may come as a key and as a context-menu event: one menu for both.
    void requestMenu(const QPoint &globalPosition, bool byKeyboard);

    OrvTask m_task;
    bool m_filled = false;
};

// A row's title. A double click, and the accessible action "编辑", run its edit action; its context
// menu is the row's. Its hover help ("双击编辑事项") speaks of the pointer: assistive technology
// hears no description, and is offered the action instead.
class DesktopWidgetRowTitle final : public NativeFittedLabel
{
    Q_OBJECT
public:
    static const QString editActionName;

    explicit DesktopWidgetRowTitle(QWidget *parent = nullptr);

    std::function<void()> edit;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
};
