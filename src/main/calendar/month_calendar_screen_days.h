#pragma once

// The month calendar's days on the main screen: rows from the shared day cache, lunar captions
// from the viewport's caption cache, and row counts for the growth of every week computed past
// the day cache (the window's 1,100-odd days would flush its 512 entries over and over).

#include "main/calendar/month_calendar_days.h"
#include "main/state/main_screen_context.h"

class MonthCalendarScreenDays final : public MonthCalendarDays
{
public:
    explicit MonthCalendarScreenDays(const MainScreenContext &context) : m_context(context) {}

    QList<OrvTask> prioritized(QDate day) override;
    QString lunarCaption(QDate day) override;
    int itemCount(QDate day) override;
    QString contentStamp() override;

private:
    MainScreenContext m_context;
};
