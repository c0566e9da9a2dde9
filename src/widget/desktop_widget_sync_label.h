#pragma once

// The last-sync label in the desktop widget's header: "已同步 " and the time of the last
// successful exchange (with its month and day when that was on an earlier day), and the full
// moment as its tooltip. Shows nothing before the first success of a session, nor while the
// header's status line stands in for it: every snapshot the model takes in stamps the clock
// again, and the label must not come back beside a status that is still showing.

#include <QDateTime>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <optional>

class NativeDesktopSyncClock;

class DesktopWidgetSyncLabel final : public QLabel
{
    Q_OBJECT
public:
    // `today` gives the current day (tests pin it); the label also follows day changes through
    // refresh().
    explicit DesktopWidgetSyncLabel(NativeDesktopSyncClock *clock, std::function<QDate()> today = {},
                                    QWidget *parent = nullptr);

    // "HH:mm" today, otherwise "M月d日 HH:mm"; empty without a time.
    static QString shownText(const std::optional<QDateTime> &lastSuccess, QDate today);
    // "上次同步：yyyy年M月d日 HH:mm".
    static QString helpText(const QDateTime &lastSuccess);

    void refresh();
    // Whether the header shows a status in the label's place; the label stays hidden meanwhile.
    void setStatusShown(bool shown);

private:
    QPointer<NativeDesktopSyncClock> m_clock;
    std::function<QDate()> m_today;
    bool m_statusShown = false;
};
