#pragma once

// Which day the main screen shows and which face is in front: the selected day of the day plan
// and whether the month calendar is shown instead of the day plan; and which day is today, for
// everything that marks it (MainScreenState moves it when the calendar day changes).
//
// `day` is a moment, not a civil day: "今日" selects now and a date tile selects midnight, and the
// main screen's change rules run whenever the moment changes. Day-level readers use
// selectedDate().

#include "main/state/state_group.h"

#include <QDate>
#include <QDateTime>
#include <QObject>

class ScreenNavigation final : public StateGroup
{
    Q_OBJECT
public:
    using StateGroup::StateGroup;

    // The selected day: the daily card, the period keys of all three cards, the date strip and
    // the home header month. The current moment at creation.
    const QDateTime &day() const { return m_day; }
    // Its civil day in the system's time zone.
    QDate selectedDate() const { return m_day.toLocalTime().date(); }
    void setDay(QDateTime day)
    {
        const QDateTime old = m_day;
        if (!mainscreen::assign(m_day, std::move(day)))
            return;
        Q_EMIT dayChanged(old, m_day);
        Q_EMIT changed();
    }

    // The month calendar is shown instead of the day plan. Initially false.
    bool showCalendar() const { return m_showCalendar; }
    void setShowCalendar(bool show)
    {
        if (!mainscreen::assign(m_showCalendar, show))
            return;
        Q_EMIT showCalendarChanged(show);
        Q_EMIT changed();
    }

    // The current civil day: the date strip's ring, the month calendar's filled circle. The
    // system's day at creation.
    QDate today() const { return m_today; }
    void setToday(QDate today)
    {
        if (!mainscreen::assign(m_today, today))
            return;
        Q_EMIT todayChanged(m_today);
        Q_EMIT changed();
    }

Q_SIGNALS:
    void dayChanged(const QDateTime &old, const QDateTime &now);
    void todayChanged(QDate today);
    void showCalendarChanged(bool show);

private:
    QDateTime m_day = QDateTime::currentDateTime();
    bool m_showCalendar = false;
    QDate m_today = QDate::currentDate();
};
