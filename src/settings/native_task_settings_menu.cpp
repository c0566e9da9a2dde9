/*
 * Builds the settings menu of a task from a copy of its state. makeMenu() adds the categories, the
 * visibility item, the repeat submenu and the delete item; popup() shows such a menu and lets it
 * delete itself. Save takes the hidden flag, the calendar and the rule together, so each saving
 * action passes all three, with one changed and the others as they were when the menu was built.
 * The handlers capture copies and not the object, so a menu may outlive the NativeTaskSettingsMenu
 * that made it.
 */
#include "settings/native_task_settings_menu.h"

#include <QAction>
#include <QColor>
#include <QMenu>
#include <QPainter>
#include <QPoint>
#include <QRectF>

using namespace Qt::StringLiterals;

namespace {

// Menu titles read "&" as a mnemonic marker; names from the service must show it literally.
QString literal(QString text)
{
    // "A & B" becomes "A && B", which the menu draws with a single ampersand.
    return text.replace(u'&', u"&&"_s);
}

// The label of a unit among the options of the scope; a unit not found there gives an empty label.
QString labelOf(const QString &unit, PlanScope scope)
{
    for (const auto &option : NativeRepeatRule::options(scope)) {
        if (option.first == unit)
            return option.second;
    }
    return {};
}

// A submenu opens as a popup menu of its own, which a screen reader reads by its name (Qt reads
// a menu's window title, which a submenu does not have): the title it has in its parent.
QMenu *submenu(QMenu *parent, const QString &title)
{
    QMenu *menu = parent->addMenu(title);
    menu->setAccessibleName(title);
    return menu;
}

} // namespace

const QString NativeTaskSettingsMenu::accessibleName = u"事项设置"_s;

// The callbacks may be empty: each is tested when its action fires, and an empty one makes that
// choice do nothing.
NativeTaskSettingsMenu::NativeTaskSettingsMenu(OrvTask task, QList<NativeCalendar> calendars, bool anniversary,
                                               Save save, Action remove, Action stop)
    : m_task(std::move(task)),
      m_calendars(std::move(calendars)),
      m_anniversary(anniversary),
      m_save(std::move(save)),
      m_remove(std::move(remove)),
      m_stop(std::move(stop))
{
}

// No action group links the choices. A checkmark shows the state at building time, and the
// handlers save captured values instead of reading isChecked().
QAction *NativeTaskSettingsMenu::choice(QMenu *menu, const QString &title, bool selected)
{
    QAction *action = menu->addAction(literal(title));
    action->setCheckable(true);
    action->setChecked(selected);
    return action;
}

QAction *NativeTaskSettingsMenu::repeatChoice(QMenu *menu, const QString &unit, const QString &label,
                                              qint64 interval) const
{
    // The number goes in first and the label second, so interval 3 with the label "天" reads "每隔 3
    // 天".
    QAction *action = menu->addAction(u"每隔 %1 %2"_s.arg(interval).arg(label));
    const Save save = m_save;
    const bool hidden = this->hidden();
    const std::optional<QString> calendarID = m_task.calendarID;
    // The action is also the context object, so the connection ends with it.
    QObject::connect(action, &QAction::triggered, action, [save, hidden, calendarID, unit, interval] {
        if (save)
            save(hidden, calendarID, NativeRepeatRule{unit, interval});
    });
    return action;
}

// Three cases, the first match winning: a rule is set, the series is active without a rule, or
// nothing repeats. The first two offer only the stop item, so a different interval can be chosen
// here only once the repetition has ended.
void NativeTaskSettingsMenu::addRepeatMenu(QMenu *menu) const
{
    QMenu *repeat = submenu(menu, u"循环设置"_s);
    const Action stop = m_stop;
    auto addStop = [repeat, stop] {
        QAction *action = repeat->addAction(u"取消循环"_s);
        QObject::connect(action, &QAction::triggered, action, [stop] {
            if (stop)
                stop();
        });
    };

    if (m_task.recurrence) {
        // Disabled because it only states the current rule.
        repeat->addAction(u"每隔 %1 %2"_s.arg(m_task.recurrence->interval)
                              .arg(labelOf(m_task.recurrence->unit, m_task.scope)))
            ->setEnabled(false);
        addStop();
        return;
    }
    // An absent flag counts as inactive.
    if (m_task.seriesActive.value_or(false)) {
        addStop();
        return;
    }

    repeat->addAction(u"不循环"_s)->setEnabled(false);
    for (const auto &[unit, label] : NativeRepeatRule::options(m_task.scope)) {
        // The disabled "不循环" line above already stands for this unit.
        if (unit == u"none"_s)
            continue;
        QMenu *byUnit = submenu(repeat, u"按%1循环"_s.arg(label));
        for (qint64 interval = 1; interval <= 9; ++interval)
            repeatChoice(byUnit, unit, label, interval);
        QMenu *more = submenu(byUnit, u"更多间隔"_s);
        // Intervals 10 to 99 are split by tens to keep each menu short: tens = 3 makes the submenu
        // "30–39" with ten choices.
        for (qint64 tens = 1; tens <= 9; ++tens) {
            QMenu *range = submenu(more, u"%1–%2 %3"_s.arg(10 * tens).arg(10 * tens + 9).arg(label));
            for (qint64 interval = 10 * tens; interval <= 10 * tens + 9; ++interval)
                repeatChoice(range, unit, label, interval);
        }
    }
}

QMenu *NativeTaskSettingsMenu::makeMenu(QWidget *parent) const
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(u"taskSettingsMenu"_s);
    // Read by the name of the button that opens it.
    menu->setAccessibleName(u"事项设置"_s);
    const Save save = m_save;
    const bool hidden = this->hidden();
    const std::optional<QString> calendarID = m_task.calendarID;
    const std::optional<NativeRepeatRule> rule = m_task.recurrence;

    if (!m_anniversary) {
        QMenu *categories = submenu(menu, u"选择日历分类"_s);
        for (const NativeCalendar &calendar : m_calendars) {
            // A task without a calendar compares unequal to every id, so no category is checked.
            QAction *action = choice(categories, calendar.name, calendarID == calendar.id);
            const QString id = calendar.id;
            QObject::connect(action, &QAction::triggered, action, [save, hidden, id, rule] {
                if (save)
                    save(hidden, id, rule);
            });
        }
    }

    QAction *visible = choice(menu, u"截图中显示"_s, !hidden);
    QObject::connect(visible, &QAction::triggered, visible, [save, hidden, calendarID, rule] {
        // The title says "shown" while the stored flag says "hidden", so the check is inverted.
        // The new value comes from the captured flag, not from the action's own toggled state.
        if (save)
            save(!hidden, calendarID, rule);
    });

    if (!m_anniversary)
        addRepeatMenu(menu);

    QAction *remove = menu->addAction(u"删除事项"_s);
    remove->setObjectName(u"taskSettingsDelete"_s);
    const Action removeAction = m_remove;
    QObject::connect(remove, &QAction::triggered, remove, [removeAction] {
        if (removeAction)
            removeAction();
    });
    return menu;
}

QMenu *NativeTaskSettingsMenu::popup(const QPoint &globalPosition, QWidget *parent) const
{
    QMenu *menu = makeMenu(parent);
    // Set here and not in makeMenu(), whose caller owns the menu. The pointer returned below is
    // valid only until the menu closes and is deleted.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
    return menu;
}

void NativeTaskSettingsMenu::paintButton(QPainter *painter, const QRectF &frame, const QColor &color)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    constexpr qreal dot = 3;
    constexpr qreal gap = 3;
    // Centres lie dot + gap = 6 apart, at -6, 0 and +6 from the middle, so the three dots span 15.
    const QPointF centre = frame.center();
    for (int i = -1; i <= 1; ++i)
        painter->drawEllipse(QPointF(centre.x() + i * (dot + gap), centre.y()), dot / 2, dot / 2);
    painter->restore();
}
