// The board's sections, rows and view state.

#include "widget/desktop_widget_board.h"

#include "model/day_keys.h"
#include "model/orv_model.h"
#include "model/text_limits.h"
#include "platform/native_day_change_notifier.h"
#include "widget/desktop_widget_continuous_sleep.h"

#include <QGuiApplication>
#include <QTimer>

using namespace Qt::StringLiterals;

const QString DesktopWidgetBoard::savingStatus = u"正在保存…"_s;
const QString DesktopWidgetBoard::unsavedStatus = u"未保存，请重试"_s;
const QString DesktopWidgetBoard::tooLongStatus = u"事项最多 %1 字"_s.arg(*TextLimits::taskTitle.maximum);
const QString DesktopWidgetBoard::conflictStatus = u"事项已在另一台设备上更新"_s;
const QString DesktopWidgetBoard::missingAnniversaryStatus = u"找不到对应的纪念日，请同步后重试"_s;
const QString DesktopWidgetBoard::syncingStatus = u"正在同步…"_s;
const QString DesktopWidgetBoard::syncFailedStatus = u"同步失败，请重试"_s;

QString DesktopWidgetBoard::title(Section section)
{
    switch (section) {
    case Section::month:
        return u"本月计划"_s;
    case Section::week:
        return u"本周计划"_s;
    case Section::today:
        return u"今日安排"_s;
    case Section::tomorrow:
        return u"明日计划"_s;
    }
    return {};
}

PlanScope DesktopWidgetBoard::scope(Section section)
{
    switch (section) {
    case Section::month:
        return PlanScope::month;
    case Section::week:
        return PlanScope::week;
    // Both day sections share the daily scope; only the day from dateFor() tells their rows apart.
    case Section::today:
    case Section::tomorrow:
        break;
    }
    return PlanScope::daily;
}

size_t DesktopWidgetBoard::SlotHash::operator()(const DraftSlot &slot) const
{
    // Built from the same fields that the slot's equality compares, so equal slots hash alike, as
    // the map requires. Whether there is a task id is hashed separately, because an absent id and
    // an empty one contribute the same text yet are different slots.
    return qHashMulti(0, int(slot.section), slot.day, slot.taskID.value_or(QString()), slot.taskID.has_value(),
                      slot.entry.value_or(-1));
}

DesktopWidgetBoard::DesktopWidgetBoard(OrvModel *model, OrvProfile profile, std::function<void()> activateEditor,
                                       Options options, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_profile(std::move(profile))
    , m_activateEditor(std::move(activateEditor))
    , m_options(std::move(options))
{
    // The defaults have to be in place before now() is called and the day-change watch copies the
    // clock below: calling an empty std::function throws.
    if (!m_options.now)
        m_options.now = [] { return QDateTime::currentDateTime(); };
    if (!m_options.sleep)
        m_options.sleep = [](std::chrono::milliseconds duration, std::stop_token stop) {
            return orv::continuousSleepFor(duration, std::move(stop));
        };
    if (!m_options.mainWindowInUse)
        m_options.mainWindowInUse = [] { return false; };
    m_date = now();
    if (m_model)
        connect(m_model, &OrvModel::profileChanged, this, &DesktopWidgetBoard::followProfile);
    m_dayChanges = new NativeDayChangeNotifier({m_options.now, m_options.dayCheckInterval}, this);
    connect(m_dayChanges, &NativeDayChangeNotifier::dayChanged, this, &DesktopWidgetBoard::dayChanged);
    if (m_options.startLoop) {
        // Started from the event loop, once the view that shows the board stands.
        QTimer::singleShot(0, this, [this] { loop(); });
    }
}

DesktopWidgetBoard::~DesktopWidgetBoard()
{
    m_stop.request_stop();
}

OrvModel *DesktopWidgetBoard::model() const
{
    return m_model;
}

QDateTime DesktopWidgetBoard::now() const
{
    return m_options.now();
}

void DesktopWidgetBoard::setStatus(std::optional<QString> status)
{
    m_status = std::move(status);
    Q_EMIT changed();
}

void DesktopWidgetBoard::setDate(const QDateTime &date)
{
    // The sections' dates derive from m_date, so moving it changes which rows and add lines they
    // show.
    m_date = date;
    Q_EMIT changed();
}

void DesktopWidgetBoard::followProfile()
{
    // The same person under a new display name: the greeting follows. Another account gets a
    // board of its own (NativeDesktopWidget), so this one keeps the account it was made for.
    if (!m_model || !m_model->profile())
        return;
    const OrvProfile &current = *m_model->profile();
    // Returning when nothing differs keeps an unrelated profile signal from making the view render
    // again.
    if (current.account != m_profile.account || current == m_profile)
        return;
    m_profile = current;
    Q_EMIT changed();
}

bool DesktopWidgetBoard::signedInAsBoard() const
{
    // m_model is a QPointer and turns null when the model is destroyed, so a board that outlives
    // its model counts as signed out.
    return m_model && m_model->profile() && m_model->profile()->account == m_profile.account;
}

QString DesktopWidgetBoard::failureStatus() const
{
    if (m_model && m_model->message())
        return *m_model->message();
    return unsavedStatus;
}

std::optional<DesktopWidgetBoard::Draft> DesktopWidgetBoard::draft(const DraftSlot &slot) const
{
    const auto found = m_drafts.find(slot);
    if (found == m_drafts.end())
        return std::nullopt;
    // Hands out a copy, which stays valid when the draft is later changed or removed from the map.
    return found->second;
}

QString DesktopWidgetBoard::layoutKey() const
{
    QStringList parts{greeting(), dayKey(civilDay(m_date)), m_status.value_or(u"-"_s), m_isSaving ? u"saving"_s : u"idle"_s,
                      m_deleting ? m_deleting->id : u"-"_s,
                      m_editingAnniversary ? m_editingAnniversary->id : u"-"_s};
    QStringList drafts;
    // The draft's id is part of the key, so a new draft in the same slot changes it even though
    // the slot reads the same.
    for (const auto &[slot, draft] : m_drafts)
        drafts.append(QString::number(int(slot.section)) + u'|' + slot.day + u'|' + slot.taskID.value_or(u"-"_s)
                      + u'|' + draft.id.toString() + (isPending(slot) ? u"|pending"_s : QString()));
    // The map and the set iterate in no fixed order; sorting gives the same state the same key
    // every time.
    drafts.sort();
    QStringList modes;
    for (Section section : m_deleteSections)
        modes.append(QString::number(int(section)));
    modes.sort();
    return parts.join(u'\n') + u'\n' + drafts.join(u';') + u'\n' + modes.join(u';');
}

QDate DesktopWidgetBoard::dateFor(Section section) const
{
    const QDate day = civilDay(m_date);
    switch (section) {
    case Section::today:
        return day;
    case Section::tomorrow:
        // At the end of QDate's range the next day is invalid; the section then falls back to
        // today.
        return day.addDays(1).isValid() ? day.addDays(1) : day;
    case Section::week:
        return weekStart(day);
    case Section::month:
        return monthStart(day);
    }
    return day;
}

QList<OrvTask> DesktopWidgetBoard::rows(Section section) const
{
    // Builds all four sections to return one, so a caller that needs several should call allRows()
    // once. The enum's value is the position in the array.
    return allRows().at(size_t(section));
}

std::array<QList<OrvTask>, 4> DesktopWidgetBoard::allRows() const
{
    std::array<QList<OrvTask>, 4> rows;
    if (!m_model)
        return rows;
    // The tasks may be many: each section's come from the model's index by day.
    const ScheduledTaskIndex &index = m_model->scheduledTaskIndex();
    for (Section section : allSections) {
        const QDate day = dateFor(section);
        QList<OrvTask> items = index.tasks(scope(section), dayKey(day));
        // Only today and tomorrow pass through the model's daily schedule; the month and week
        // lists stay as the index gives them.
        if (scope(section).value() == PlanScope::daily)
            items = m_model->dailyScheduleRows(day, items);
        rows.at(size_t(section)) = std::move(items);
    }
    return rows;
}

DesktopWidgetBoard::DraftSlot DesktopWidgetBoard::newItemSlot(Section section) const
{
    // The day is part of the slot. When the date moves on, the section's add line becomes a
    // different slot, and a draft begun before stays filed under its old day.
    return DraftSlot{section, dayKey(dateFor(section)), std::nullopt};
}

DesktopWidgetBoard::DraftSlot DesktopWidgetBoard::rowSlot(Section section, const OrvTask &task)
{
    // Uses the task's own day rather than the section's date, so the slot does not shift when the
    // board's date moves.
    return DraftSlot{section, task.day, task.id};
}

QColor DesktopWidgetBoard::tint(const OrvTask &task, const QColor &secondary) const
{
    // The first match wins: anniversaries and items with a legacy reminder id take the anniversary
    // colour even if they also have a calendar.
    if (task.isGeneratedAnniversary() || task.legacyReminderID) {
        std::optional<QString> colour;
        if (m_model && m_model->preferences())
            colour = m_model->preferences()->anniversaryColor;
        // The fixed red applies when the model, its preferences or the chosen colour is absent.
        return NativeCalendar::tint(colour.value_or(u"#a63630"_s));
    }
    if (task.calendarID && m_model) {
        // An id that matches no calendar in the model falls through to the colours for items
        // without one.
        for (const NativeCalendar &calendar : m_model->calendars()) {
            if (calendar.id == *task.calendarID)
                return calendar.tint();
        }
    }
    // Done items are green here; a row coloured above keeps its colour whether done or not.
    return task.done ? QColor(0x30, 0xD1, 0x58) : secondary;
}

QString DesktopWidgetBoard::greeting() const
{
    // An empty display name greets like an absent one.
    const QString name = m_profile.displayName.value_or(QString()).isEmpty() ? m_profile.account
                                                                              : *m_profile.displayName;
    return u"你好，"_s + name + u"！"_s;
}

void DesktopWidgetBoard::toggleDeleteMode(Section section)
{
    // remove() returns true only if the section was in the set, so one call both tests the mode
    // and switches it off.
    if (!m_deleteSections.remove(section))
        m_deleteSections.insert(section);
    Q_EMIT changed();
}

void DesktopWidgetBoard::setDeleting(std::optional<OrvTask> task)
{
    m_deleting = std::move(task);
    Q_EMIT changed();
}

void DesktopWidgetBoard::setEditingAnniversary(std::optional<NativeAnniversary> anniversary)
{
    m_editingAnniversary = std::move(anniversary);
    Q_EMIT changed();
}

void DesktopWidgetBoard::setEditing(std::optional<QUuid> id)
{
    // Focus follows the editors themselves; nothing to render again.
    m_editing = id;
}
