#pragma once

// The places of the main schedule screen that its parts fill: each is a factory that makes the
// part's widget (or, for the dialog hosts, an object that opens its alerts and sheets) with the
// screen's context. The root view sets every factory once, before the screen is first made
// (OrvRoot::mainScreenSlots(), orv_root_tasks.cpp); an empty factory leaves an empty widget in
// its place.
//
// - homeSchedule: the day plan layer's content (plan cards, date strip, summary), which carries
//   its own schedule header (scheduleHeader with calendar false). Made once with the screen.
// - monthCalendar: the calendar layer's content, under the calendar's header. Made when the
//   calendar layer is built (first opening) and destroyed with it at sign-out.
// - scheduleHeader: the schedule header; `calendar` tells which face it sits over. The calendar
//   layer makes one over the calendar; the day plan makes the other.
// - searchOverlay: the search results overlay, made once; the screen keeps it raised at its
//   top-leading corner and shows it only while searching on the day plan. Its size is its own.
// - backupImportHost: the backup file importer and the preview sheet.
// - confirmationHost: the delete and stop-repeat alerts.
// - summaryConflictHost: the summary conflict alert.
// - controllers: logic of the screen's parts that has no widget of its own (for example the
//   inline entry with its save queue, or the calendar's navigation). Made first, before any
//   widget of the screen, so that they can set their MainScreenOperations entries and register
//   their profile-loss resets before a view needs them.
// Hosts and controllers are made once with the screen, as children of it.
//
// Example, in OrvRoot::registerMainScreenParts():
//     parts.homeSchedule = [](const MainScreenContext &context, QWidget *parent) {
//         return new HomeScheduleView(context, parent);
//     };

#include <QList>
#include <QObject>
#include <QWidget>

#include <functional>

struct MainScreenContext;

struct MainScreenSlots
{
    using Factory = std::function<QWidget *(const MainScreenContext &context, QWidget *parent)>;
    using HeaderFactory = std::function<QWidget *(const MainScreenContext &context, bool calendar, QWidget *parent)>;
    using HostFactory = std::function<QObject *(const MainScreenContext &context, QWidget *screen)>;

    Factory homeSchedule;
    Factory monthCalendar;
    HeaderFactory scheduleHeader;
    Factory searchOverlay;
    HostFactory backupImportHost;
    HostFactory confirmationHost;
    HostFactory summaryConflictHost;
    QList<HostFactory> controllers;

    // The part's widget, or an empty widget named `placeholderName` when its factory is empty.
    static QWidget *make(const Factory &factory, const MainScreenContext &context, QWidget *parent,
                         const QString &placeholderName)
    {
        if (factory) {
            if (QWidget *widget = factory(context, parent))
                return widget;
        }
        return placeholder(parent, placeholderName);
    }

    // The header over one face ("homeScheduleHeaderSlot" or "calendarScheduleHeaderSlot" while empty).
    QWidget *makeScheduleHeader(const MainScreenContext &context, bool calendar, QWidget *parent) const
    {
        if (scheduleHeader) {
            if (QWidget *widget = scheduleHeader(context, calendar, parent))
                return widget;
        }
        return placeholder(parent, calendar ? QStringLiteral("calendarScheduleHeaderSlot")
                                            : QStringLiteral("homeScheduleHeaderSlot"));
    }

    // The host, or nothing.
    static QObject *make(const HostFactory &factory, const MainScreenContext &context, QWidget *screen)
    {
        return factory ? factory(context, screen) : nullptr;
    }

private:
    static QWidget *placeholder(QWidget *parent, const QString &name)
    {
        auto *widget = new QWidget(parent);
        widget->setObjectName(name);
        return widget;
    }
};
