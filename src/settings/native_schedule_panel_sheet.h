#pragma once

// The settings panel of the schedule, in one of two variants (NativeSchedulePanel):
// "日程设置" manages the two display colours and the calendar categories with the default one;
// "纪念日" manages the anniversary colour and the anniversaries, listed by their next date, and
// schedules the anniversary reminders with its bell.
//
// The panel is a widget that a host presentation shows (the "更多" popover of the schedule
// header, 492 by 456); it asks the host to close it through dismissRequested(). Inside it, the
// editors open in a window-modal sheet and deletions pass through a confirmation alert; while one
// of them is open, the panel's own controls do nothing. Every
// change goes through the model's changeRecord (see NativeSchedulePanelActions); a write already
// started runs to its end after the panel has gone. The panel redraws once per turn from the
// model's categories, anniversaries, preferences and message, and keeps its reference day
// current across midnight and whenever the app becomes active.
//
// Keyboard: every control is a Tab stop with the focus ring, the form itself is none. The
// keyboard stays on its control when the rows are rebuilt (on the add button when the control
// went with its row), and comes back to the control that opened an editor or an alert from the
// keyboard when that closes.
//
// Object names: "panelTitle", "panelSubtitle", "bellButton", "addButton", "closeButton",
// "colorRow:<key>", "calendarsEmpty", "calendarRow:<id>", "calendarNameButton:<id>",
// "defaultBadge:<id>", "calendarMenuButton:<id>", "addCalendarButton", "anniversariesEmpty",
// "anniversaryRow:<id>", "panelMessage".

#include "controls/coalesced_refresh.h"
#include "controls/native_alert.h"
#include "controls/native_settings_sheet.h"
#include "model/guarded_task.h"
#include "model/orv_records.h"
#include "settings/native_schedule_panel.h"
#include "settings/native_upcoming_anniversaries.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class NativeDayChangeNotifier;
class NativeInteractivePlainButtonStyle;
class OrvModel;
class QLabel;
class QMenu;
class QScrollArea;
class QVBoxLayout;

class NativeSchedulePanelSheet : public QWidget
{
    Q_OBJECT
public:
    // Replaces the pending anniversary reminders with those of the anniversaries, asking for
    // permission to notify when requestAccess is set; true when notifications are allowed.
    using ReminderRefresh = std::function<QCoro::Task<bool>(QList<NativeAnniversary> anniversaries, bool requestAccess)>;

    // The application's one reminder scheduler.
    static ReminderRefresh systemReminders();

    struct Options
    {
        // The reminder scheduler's refresh; the system's scheduler (systemReminders()) when unset.
        ReminderRefresh refreshReminders;
        // The local time; the system clock when unset.
        std::function<QDateTime()> now;
        std::chrono::milliseconds dayCheckInterval{60'000};
    };

    // What the sheet shows (`editing`) or the alert asks to delete (`deleting`).
    struct Editor
    {
        enum class Kind { calendar, anniversary, displayColor };
        Kind kind = Kind::calendar;
        std::optional<NativeCalendar> calendar;       // none: a new category
        std::optional<NativeAnniversary> anniversary; // none: a new anniversary
        QString title, key, hex;                      // a display colour

        static Editor forCalendar(std::optional<NativeCalendar> calendar);
        static Editor forAnniversary(std::optional<NativeAnniversary> anniversary);
        static Editor forDisplayColor(const QString &title, const QString &key, const QString &hex);
        // "cal-<id>" or "cal-new", "a-<id>" or "a-new", or the colour's key.
        QString id() const;
    };

    // The frame the host gives the panel.
    static constexpr QSize panelSize{492, 456};
    static inline const QString allowedText = QStringLiteral("已开启通知。提醒会在设定日期上午 9 点发送。");
    static inline const QString deniedText = QStringLiteral("系统未允许通知。可以在系统设置里为「岚序手账」开启。");

    NativeSchedulePanelSheet(NativeSchedulePanel panel, OrvModel *model, QWidget *parent = nullptr);
    NativeSchedulePanelSheet(NativeSchedulePanel panel, OrvModel *model, Options options, QWidget *parent = nullptr);
    ~NativeSchedulePanelSheet() override;

    NativeSchedulePanel panel() const { return m_panel; }
    // "日程设置" or "纪念日".
    static QString title(NativeSchedulePanel panel);

    QDateTime dateReference() const { return m_dateReference; }
    const std::optional<Editor> &editing() const { return m_editing; }
    const std::optional<Editor> &deleting() const { return m_deleting; }
    const std::optional<QString> &permissionMessage() const { return m_permissionMessage; }

    // Opens the editor in the sheet (replacing one with another id), or closes the sheet.
    void setEditing(std::optional<Editor> editor);
    // Asks to confirm the deletion of the item, or closes the alert.
    void setDeleting(std::optional<Editor> item);

    // The anniversaries by their next date from the reference day.
    QList<NativeUpcomingAnniversaries::UpcomingAnniversary> upcomingAnniversaries() const;

    // The open sheet and alerts, if any.
    NativeSettingsSheet *sheet() const { return m_sheet; }
    NativeAlert *deletionAlert() const { return m_deletionAlert; }
    NativeAlert *permissionAlert() const { return m_permissionAlert; }

    // The menu of a category row ("编辑", and "设为默认" and "删除" unless it is the default);
    // it deletes itself when it closes.
    QMenu *makeCalendarMenu(const NativeCalendar &calendar);

    // The bell: schedules the reminders and shows the outcome. Does nothing while a run is in
    // progress (the bell is disabled meanwhile).
    orv::GuardedTask<> notifyReminders();
    bool notifying() const { return m_notifying; }

    // Takes the current time as the reference day of the list (midnight, the app activated).
    void renewDateReference();

Q_SIGNALS:
    // The host should close the panel.
    void dismissRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    // Layout (native_schedule_panel_sheet_rows.cpp)
    QWidget *buildHeader();
    QWidget *buildRows();
    QWidget *section(const QString &caption, const QList<QWidget *> &rows, QWidget *parent);
    QWidget *colorRow(const QString &title, const QString &key, const std::optional<QString> &current,
                      const QString &fallback, QWidget *parent);
    QWidget *calendarRow(const NativeCalendar &calendar, bool isDefault, QWidget *parent);
    QList<QWidget *> anniversaryEntries(QWidget *parent);
    QWidget *messageRow(QWidget *parent);

    // A sheet or an alert of the panel is open over it.
    bool covered() const { return m_sheet || m_deletionAlert || m_permissionAlert; }
    // `action` as the slot of one of the panel's controls: it does nothing while the panel is
    // covered, whatever reaches the control past the dialog's modality (a synthesised click, an
    // assistive technology's press), so that an open editor is never replaced or closed unsaved.
    template <typename Action>
    auto uncovered(Action action)
    {
        // Called with the signal's arguments, or without those the action does not take.
        return [this, action = std::move(action)](auto &&...arguments) {
            if (covered())
                return;
            if constexpr (std::is_invocable_v<const Action &, decltype(arguments)...>)
                action(std::forward<decltype(arguments)>(arguments)...);
            else
                action();
        };
    }

    void scheduleRefresh();
    void refresh();
    // The control the keyboard is on now, to come back to when the editor or alert it opens closes.
    void rememberOpener();
    void returnToOpener();
    // A control of the rows by its object name, else the add button.
    QWidget *controlNamed(const QString &name) const;
    void runDeletion(Editor item);
    void showPermissionAlert();
    QWidget *makeEditor(const Editor &editor);

    NativeSchedulePanel m_panel;
    QPointer<OrvModel> m_model;
    Options m_options;
    std::optional<Editor> m_editing;
    std::optional<Editor> m_deleting;
    std::optional<QString> m_permissionMessage;
    QDateTime m_dateReference;
    bool m_notifying = false;
    CoalescedRefresh m_refresh{this, [this] { refresh(); }};

    QFont m_panelTitleFont;
    QFont m_anniversaryTitleFont;
    QFont m_anniversaryDetailFont;

    NativeDayChangeNotifier *m_dayChanges = nullptr;
    NativeInteractivePlainButtonStyle *m_bell = nullptr;
    NativeInteractivePlainButtonStyle *m_add = nullptr;
    QString m_opener;
    QScrollArea *m_scroll = nullptr;
    QPointer<NativeSettingsSheet> m_sheet;
    QPointer<NativeAlert> m_deletionAlert;
    QPointer<NativeAlert> m_permissionAlert;
};
