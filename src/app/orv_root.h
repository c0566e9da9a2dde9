#pragma once

// The root view of the main window "schedule". It decides which screen the window shows
// (restoration while a session is being restored, sign-in when signed out, the schedule when a
// user is signed in), shows the model's message in a banner at the bottom, asks the model to
// restore the saved session whenever the window's scene becomes active, and keeps the data
// fresh with a background reload every 12 seconds while a user is signed in and the scene is
// active.
//
// Its stored state serves every screen of the window and is grouped by screen: each screen reads
// and writes its own group (plus what the screens share, such as the selected day).
//
// Screens plug in through two members, each defined in a file of its own:
// - signInScreen() (orv_root_sign_in.cpp) makes the sign-in screen, once;
// - tasks(profile) (orv_root_tasks.cpp) makes the main schedule screen once and hands it the
//   signed-in profile on every call.
// Both screens are kept while the root lives, so their state survives the routing.

#include "app/native_schedule_panel.h"
#include "model/orv_records.h"
#include "platform/scene_phase.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <optional>
#include <stop_token>

class NativeDesktopWidgetController;
class NativeMacTextFocusDelegate;
class OrvModel;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;

// The expand and collapse progress that the calendar's week rows share (OrvRoot::DesktopExpansionClock).
class OrvRootDesktopExpansionClock final : public QObject
{
    Q_OBJECT
public:
    explicit OrvRootDesktopExpansionClock(QObject *parent = nullptr) : QObject(parent) {}

    // A length in device-independent pixels; 0 at start.
    qreal progress() const { return m_progress; }
    void setProgress(qreal progress)
    {
        m_progress = progress;
        Q_EMIT progressChanged(progress);
    }

Q_SIGNALS:
    void progressChanged(qreal progress);

private:
    qreal m_progress = 0;
};

class OrvRoot final : public QWidget
{
    Q_OBJECT
public:
    // MARK: Types of the main schedule screen

    // The plan card whose inline add field is open.
    struct InlineTarget
    {
        PlanScope scope;
        QString day;

        bool operator==(const InlineTarget &) const = default;
    };

    // A new item waiting for its upload, or failed.
    struct InlineSave
    {
        QUuid id;
        InlineTarget target;
        QString text;
        bool failed = false;
    };

    // An unsaved daily summary.
    struct SummaryDraft
    {
        QString text;
        qint64 version = 0;

        bool operator==(const SummaryDraft &) const = default;
    };

    enum class HomeSyncPhase { syncing, success, failure };

    // A week row of a month's Monday-first grid: `month` is the 1st of the month, `index` the row
    // from 0.
    struct CalendarWeekID
    {
        QDate month;
        int index = 0;

        bool operator==(const CalendarWeekID &) const = default;
    };

    // A pending scroll of the calendar.
    struct CalendarJump
    {
        QUuid id;
        CalendarWeekID target;
        bool focusDay = false;
        bool animated = false;
    };

    using DesktopExpansionClock = OrvRootDesktopExpansionClock;

    // The calendar's caches and scroll geometry, kept by the month calendar.
    class CalendarViewport
    {
    };

    // MARK: State, grouped by screen

    struct DayPlanState
    {
        QSet<QString> pendingCompletions;
        QDate day = QDate::currentDate(); // the selected day of the home view
        std::optional<InlineTarget> inlineTarget;
        QString inlineText;
        QList<InlineSave> inlineQueue;
        bool drainingInline = false;
        std::optional<QString> focusedInline;
        std::optional<OrvTask> editingExistingTask;
        QString existingTitle;
        QHash<QString, QString> pendingTaskTitles;
        QHash<QString, QString> failedTaskTitles;
        bool pickingLegacyBackup = false;
        std::optional<QByteArray> legacyBytes;
        bool confirmingImport = false;
        QHash<QString, SummaryDraft> summaryDrafts;
        std::optional<QString> summaryConflictDay;
        std::optional<OrvTask> deletingTask;
        QSet<QString> pendingTaskDeletions;
        std::optional<OrvTask> stoppingRecurrence;
        bool savingCapture = false;
    };

    struct CalendarState
    {
        bool showCalendar = false;
        bool desktopCalendarLoaded = false;
        QDate calendarWindowCenter = QDate::currentDate();
        std::optional<CalendarWeekID> visibleCalendarRow;
        bool calendarPositioned = false;
        std::optional<CalendarJump> calendarJump;
        bool calendarExpanded = false;
        bool desktopShowsExpandedItems = false;
        CalendarViewport calendarViewport;
    };

    struct SearchState
    {
        bool searching = false;
        QString desktopSearch;
        bool desktopSearchFocused = false;
        QRect desktopSearchFrame;
        QRect desktopResultsFrame;
    };

    struct HeaderState
    {
        bool desktopMoreOpen = false;
        bool desktopMonthOpen = false;
        int desktopPickerYear = 2026;
        std::optional<HomeSyncPhase> homeSyncPhase;
        bool homeSyncRetracting = false;
    };

    // The route of the header's "更多" popover into the settings panel and account settings.
    struct SettingsRoute
    {
        std::optional<NativeSchedulePanel> schedulePanel;
        bool managingInformation = false;
    };

    // MARK: Constants

    static constexpr std::chrono::milliseconds refreshInterval{12000};
    static constexpr int scheduleMaxWidth = 1246;
    static constexpr int scheduleSideInset = 24;
    static constexpr int loginMaxWidth = 470;
    static constexpr int searchMaxWidth = 460;
    static constexpr int monthHeaderSize = 21;
    static constexpr int compactCalendarLimit = 6;
    static constexpr std::chrono::seconds authCodeCooldown{60};
    static QFont planTitleFont();
    static QFont taskTextFont();

    // The window's title on the sign-in screen.
    static const QString signedOutTitle;

    // MARK: Construction

    struct Options
    {
        // The period of the background reload; tests pass a shorter one.
        std::chrono::milliseconds refreshInterval{OrvRoot::refreshInterval.count()};
        // The scene phase to follow; by default one that follows this view's window.
        ScenePhase *scene = nullptr;
    };

    // The model, the desktop widget controller and the application delegate are required and
    // must outlive the view.
    OrvRoot(OrvModel *model, NativeDesktopWidgetController *desktopWidget,
            NativeMacTextFocusDelegate *desktopDelegate, QWidget *parent = nullptr);
    OrvRoot(OrvModel *model, NativeDesktopWidgetController *desktopWidget,
            NativeMacTextFocusDelegate *desktopDelegate, Options options, QWidget *parent = nullptr);
    ~OrvRoot() override;

    OrvModel *model() const { return m_model; }
    NativeDesktopWidgetController *desktopWidget() const { return m_desktopWidget; }
    NativeMacTextFocusDelegate *desktopDelegate() const { return m_desktopDelegate; }
    ScenePhase *scene() const { return m_scene; }

    DayPlanState &dayPlan() { return m_dayPlan; }
    CalendarState &calendar() { return m_calendar; }
    SearchState &search() { return m_search; }
    HeaderState &header() { return m_header; }
    SettingsRoute &settingsRoute() { return m_settingsRoute; }
    DesktopExpansionClock *desktopExpansionClock() const { return m_desktopExpansionClock; }

    // MARK: Routing

    enum class Screen { restoration, signIn, schedule };

    // The screen for a model state: the schedule with a profile, sign-in when signed out and
    // not restoring, restoration otherwise.
    static Screen route(bool profilePresent, bool restoringSession);
    // "岚序手账" on the sign-in screen, empty on the others.
    static QString title(Screen screen);

    Screen screen() const { return m_screen; }
    // The screen widget now shown.
    QWidget *currentScreen() const;

    // The sign-in screen, made on the first call and kept.
    QWidget *signInScreen();
    // The main schedule screen for the signed-in profile, made on the first call and kept.
    QWidget *tasks(const OrvProfile &profile);

    // MARK: Days

    // The key of a day, "%04d-%02d-%02d".
    static QString key(QDate day);
    static QString key(const QDateTime &moment);
    // The 1st of the day's month.
    static QDate monthStart(QDate day);
    static QDateTime monthStart(const QDateTime &moment);
    // The key of the plan period of `scope` that contains the selected day.
    QString period(PlanScope scope) const;
    // The day's caption in the Chinese lunar calendar.
    static QString lunarDay(QDate day);
    static QString lunarDay(const QDateTime &moment);

    // The 1st of the month a calendar week row belongs to: the month of the row's Thursday; the
    // row's own month when that day cannot be formed.
    static QDate calendarHeadingMonth(const CalendarWeekID &week);
    // The month the schedule header shows: in the calendar, the heading month of the visible row
    // (the window's centre while no row is set); on the home view, the selected day's month.
    QDate headerMonth() const;

    // Whether the background reload loop runs now (tests).
    bool isRefreshLoopRunning() const { return m_loopStop.has_value(); }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *makeRestorationScreen();
    QFrame *makeMessageBanner();
    void applyColorScheme();

    // Re-renders from the model once per turn of the event loop.
    void scheduleUpdate();
    void updateFromModel();

    void showingHook();
    void scenePhaseChanged();
    void restoreIfActive();
    void retryConnection();

    // The loop runs while this is true; it restarts only when the value changes.
    bool refreshLoopKey() const;
    void updateRefreshLoop();
    QCoro::Task<> refreshLoop(std::stop_token stop);

    OrvModel *const m_model;
    NativeDesktopWidgetController *const m_desktopWidget;
    NativeMacTextFocusDelegate *const m_desktopDelegate;
    ScenePhase *m_scene;
    bool m_followsWindow;
    const std::chrono::milliseconds m_refreshInterval;

    DayPlanState m_dayPlan;
    CalendarState m_calendar;
    SearchState m_search;
    HeaderState m_header;
    SettingsRoute m_settingsRoute;
    DesktopExpansionClock *m_desktopExpansionClock;

    // Shell
    Screen m_screen = Screen::restoration;
    bool m_shown = false;
    bool m_restoredThisActivation = false;
    bool m_updatePending = false;
    std::optional<std::stop_source> m_loopStop;

    QStackedWidget *m_stack = nullptr;
    QWidget *m_restorationScreen = nullptr;
    QPushButton *m_retryButton = nullptr;
    QWidget *m_signInScreen = nullptr;
    QWidget *m_tasksScreen = nullptr;
    QLabel *m_tasksAccountLabel = nullptr;
    QFrame *m_banner = nullptr;
    QLabel *m_bannerLabel = nullptr;
};
