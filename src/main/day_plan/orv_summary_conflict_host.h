#pragma once

// The overwrite question of the daily summary, shown over the main screen while the summary
// state names a conflict day: "覆盖另一台设备上的总结？" with "取消" (the draft stays) and
// "使用我的内容" (the draft is saved over the other device's summary). Closing it in any way
// clears the conflict day; clearing the day (sign-out) closes it.

#include "main/state/main_screen_context.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>

class QWidget;

class OrvSummaryConflictHost final : public QObject
{
    Q_OBJECT
public:
    OrvSummaryConflictHost(const MainScreenContext &context, QWidget *screen);

    QMessageBox *alert() const { return m_alert; }

private:
    void sync();

    MainScreenContext m_context;
    QPointer<QWidget> m_screen;
    QPointer<QMessageBox> m_alert;
    QString m_alertDay;
};
