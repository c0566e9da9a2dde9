#pragma once

// The settings menu of one item row: files the item under a calendar category, shows or hides it
// in the plan picture, gives it a repeat rule or stops its repetition, and asks to delete it.
// The menu changes nothing itself: every choice calls one of the three actions the row supplies.
// Anniversary rows get the short variant with only "截图中显示" and "删除事项".
//
// The menu is a value rebuilt from the row's current item whenever it opens, so its checkmarks
// and its repeat submenu always show the item as the row draws it. The row draws the button (the
// three dots) itself and opens the menu from it.

#include "model/orv_records.h"

#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QColor;
class QMenu;
class QPainter;
class QPoint;
class QRectF;
class QWidget;

class NativeTaskSettingsMenu
{
public:
    using Save = std::function<void(bool hidden, std::optional<QString> calendarID,
                                    std::optional<NativeRepeatRule> rule)>;
    using Action = std::function<void()>;

    // The button's frame, all of which takes clicks.
    static constexpr QSize buttonSize{34, 40};
    static const QString accessibleName; // "事项设置"

    NativeTaskSettingsMenu(OrvTask task, QList<NativeCalendar> calendars, bool anniversary, Save save,
                           Action remove, Action stop);

    const OrvTask &task() const { return m_task; }
    bool anniversary() const { return m_anniversary; }

    // A new menu holding every item in the fixed order; the caller owns it.
    QMenu *makeMenu(QWidget *parent = nullptr) const;
    // Opens a new menu at a global position without blocking; it deletes itself once closed.
    QMenu *popup(const QPoint &globalPosition, QWidget *parent) const;

    // A checkable item, checked when selected. Names from the service are shown literally.
    static QAction *choice(QMenu *menu, const QString &title, bool selected);
    // One repeat item "每隔 <interval> <label>"; choosing it saves the rule (unit, interval).
    QAction *repeatChoice(QMenu *menu, const QString &unit, const QString &label, qint64 interval) const;

    // The three dots of the button, centred in `frame`.
    static void paintButton(QPainter *painter, const QRectF &frame, const QColor &color);

private:
    void addRepeatMenu(QMenu *menu) const;
    bool hidden() const { return m_task.hidden.value_or(false); }

    OrvTask m_task;
    QList<NativeCalendar> m_calendars;
    bool m_anniversary = false;
    Save m_save;
    Action m_remove;
    Action m_stop;
};
