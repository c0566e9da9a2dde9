#pragma once

// The overwrite question of the daily summary, shown over the main screen while the summary
// state names a conflict day: "覆盖另一台设备上的总结？" with "取消" (the draft stays; the default,
// so that Return alone never overwrites) and "使用我的内容" (the draft is saved over the other
// device's summary). Closing it in any way
// clears the conflict day; clearing the day (sign-out) closes it.

#include "controls/native_alert.h"
#include "main/state/main_screen_context.h"

#include <QObject>
#include <QPointer>

class QWidget;

class OrvSummaryConflictHost final : public QObject
{
    Q_OBJECT
public:
    OrvSummaryConflictHost(const MainScreenContext &context, QWidget *screen);

    NativeAlert *alert() const { return m_alert; }

private:
    void sync();

    MainScreenContext m_context;
    QPointer<QWidget> m_screen;
    QPointer<NativeAlert> m_alert;
    QString m_alertDay;
};
