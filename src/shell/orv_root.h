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
// - tasks(profile) (orv_root_tasks.cpp) makes the main schedule screen (MainScreenView) once;
//   its parts are registered in mainScreenSlots() there.
// Both screens are kept while the root lives, so their state survives the routing. The main
// screen's view state lives in mainScreen() (MainScreenState), made with the root.

#include "controls/coalesced_refresh.h"
#include "controls/schedule_metrics.h"
#include "main/state/main_screen_context.h"
#include "main/state/main_screen_state.h"
#include "model/guarded_task.h"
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
#include <functional>
#include <optional>
#include <stop_token>

class NativeDesktopWidgetController;
class NativeMacTextFocusDelegate;
class OrvModel;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;

class OrvRoot final : public QWidget
{
    Q_OBJECT
public:
    // MARK: Types of the main schedule screen (defined in src/main)

    using InlineTarget = ::InlineTarget;
    using InlineSave = ::InlineSave;
    using SummaryDraft = ::SummaryDraft;
    using HomeSyncPhase = ::HomeSyncPhase;
    using CalendarWeekID = ::CalendarWeekID;
    using CalendarJump = ::CalendarJump;
    using DesktopExpansionClock = ::DesktopExpansionClock;
    using CalendarViewport = ::CalendarViewport;
    using CachedCalendarDay = ::CachedCalendarDay;

    // MARK: Constants

    static constexpr std::chrono::milliseconds refreshInterval{12000};
    static constexpr int scheduleMaxWidth = ScheduleMetrics::scheduleMaxWidth;
    static constexpr int scheduleSideInset = ScheduleMetrics::scheduleSideInset;
    static constexpr int loginMaxWidth = 470;
    static constexpr int searchMaxWidth = 460;
    static constexpr int monthHeaderSize = ScheduleMetrics::monthHeaderSize;
    static constexpr int compactCalendarLimit = ScheduleMetrics::compactCalendarLimit;
    static constexpr std::chrono::seconds authCodeCooldown{60};
    static QFont planTitleFont() { return ScheduleMetrics::planTitleFont(); }
    static QFont taskTextFont() { return ScheduleMetrics::taskTextFont(); }

    // The window's title on the sign-in screen.
    static const QString signedOutTitle;

    // MARK: Construction

    // A wait of the refresh loop: true when the whole time passed, false when stopped.
    using Sleep = std::function<QCoro::Task<bool>(std::chrono::milliseconds, std::stop_token)>;

    struct Options
    {
        // The period of the background reload; tests pass a shorter one.
        std::chrono::milliseconds refreshInterval{OrvRoot::refreshInterval.count()};
        // The loop's wait, orv::sleepFor when unset; tests pass a clock they move.
        Sleep sleep;
        // The scene phase to follow; by default one that follows this view's window.
        ScenePhase *scene = nullptr;
        // The main screen's delays and time zone; tests pass shorter ones.
        MainScreenState::Options mainScreen;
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

    // The view state of the main schedule screen, its rules and its side store; it lives as long
    // as the root view, across sign-out and sign-in.
    MainScreenState *mainScreen() const { return m_mainScreen; }
    // What the main screen's views receive.
    MainScreenContext mainScreenContext() const;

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
    // The main schedule screen for the signed-in profile (MainScreenView), made on the first call
    // and kept.
    QWidget *tasks(const OrvProfile &profile);
    // Sets the factories of the main screen's parts; runs once, when the root is made (tests may
    // replace factories afterwards, before the screen is first made).
    static void registerMainScreenParts(MainScreenSlots &parts);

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

    // MARK: Calendar rows, the task index and the day cache (src/main/calendar_viewport.h)

    // The row of the week that holds the day.
    static CalendarWeekID calendarWeekID(QDate day);
    // The 1st of the month a calendar week row belongs to: the month of the row's Thursday; the
    // row's own month when that day cannot be formed.
    static QDate calendarHeadingMonth(const CalendarWeekID &week);
    // The rows of the calendar's 37-month window around the centre month.
    QList<CalendarWeekID> monthRows(QDate center) const;
    // Brings the task index up to date with the model.
    void refreshScheduledTaskIndex() const;
    // The rows of a day, pending deletions left out.
    CachedCalendarDay cachedCalendarDay(QDate day) const;
    // The month the schedule header shows (its 1st): in the calendar, the heading month of the
    // visible row (the window's centre month while no row is set); on the home view, the
    // selected day's month.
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
    // Gives the keyboard to the banner's "关闭" for `reason`; false when no message shows there.
    bool focusBanner(Qt::FocusReason reason);
    // Names the banner after the message it shows (empty: none) and announces a new one.
    void announceBanner(const QString &shown);
    void applyColorScheme();

    void updateFromModel();

    void showingHook();
    void scenePhaseChanged();
    void restoreIfActive();
    void retryConnection();

    // The loop runs while this is true; it restarts only when the value changes.
    bool refreshLoopKey() const;
    void updateRefreshLoop();
    orv::GuardedTask<> refreshLoop(std::stop_token stop);

    OrvModel *const m_model;
    NativeDesktopWidgetController *const m_desktopWidget;
    NativeMacTextFocusDelegate *const m_desktopDelegate;
    ScenePhase *m_scene;
    bool m_followsWindow;
    const std::chrono::milliseconds m_refreshInterval;
    const Sleep m_sleep;

    MainScreenState *m_mainScreen = nullptr;

    // Shell
    Screen m_screen = Screen::restoration;
    bool m_shown = false;
    bool m_restoredThisActivation = false;
    // Re-renders from the model once per turn of the event loop.
    CoalescedRefresh m_update{this, [this] { updateFromModel(); }};
    std::optional<std::stop_source> m_loopStop;

    QStackedWidget *m_stack = nullptr;
    QWidget *m_restorationScreen = nullptr;
    QPushButton *m_retryButton = nullptr;
    QWidget *m_signInScreen = nullptr;
    QWidget *m_tasksScreen = nullptr;
    QFrame *m_banner = nullptr;
    QLabel *m_bannerLabel = nullptr;
    QPushButton *m_bannerClose = nullptr;
    QString m_bannerAnnounced;
};
