#pragma once

// Tells when the local calendar day changes: at midnight, and also after a suspend, a clock
// change or a time-zone change moved the day while no timer could fire on time. A timer aims at
// the next local midnight; a periodic check of the current day catches everything that timer
// misses. Main thread only.

#include <QDate>
#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>

class QTimer;

class NativeDayChangeNotifier : public QObject
{
    Q_OBJECT
public:
    // How often the current day is compared with the last one seen.
    static constexpr std::chrono::milliseconds defaultCheckInterval{60'000};

    struct Options
    {
        // The local time; the system clock when unset. Tests move their own clock.
        std::function<QDateTime()> now;
        std::chrono::milliseconds checkInterval = defaultCheckInterval;
    };

    explicit NativeDayChangeNotifier(QObject *parent = nullptr);
    explicit NativeDayChangeNotifier(Options options, QObject *parent = nullptr);

    // The local day last seen.
    QDate day() const { return m_day; }

    // Compares the day now with the last one seen and announces a change; the timers call it, a
    // host may call it too (for example when the app becomes active).
    void check();

Q_SIGNALS:
    void dayChanged(QDate day);

private:
    QDateTime now() const;
    void aimAtMidnight();

    Options m_options;
    QDate m_day;
    QTimer *m_midnight = nullptr;
    QTimer *m_periodic = nullptr;
};
