#include "platform/native_day_change_notifier.h"

#include <QTimer>

namespace {

// The midnight timer fires a little late so that the clock surely shows the new day.
constexpr qint64 midnightMarginMs = 500;
// A timer never waits longer than this; the periodic check covers the rest.
constexpr qint64 longestWaitMs = 6 * 60 * 60 * 1000;

} // namespace

NativeDayChangeNotifier::NativeDayChangeNotifier(QObject *parent) : NativeDayChangeNotifier(Options{}, parent) {}

NativeDayChangeNotifier::NativeDayChangeNotifier(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options))
{
    m_day = now().date();
    m_midnight = new QTimer(this);
    m_midnight->setSingleShot(true);
    m_midnight->setTimerType(Qt::CoarseTimer);
    connect(m_midnight, &QTimer::timeout, this, &NativeDayChangeNotifier::check);
    m_periodic = new QTimer(this);
    m_periodic->setInterval(m_options.checkInterval);
    connect(m_periodic, &QTimer::timeout, this, &NativeDayChangeNotifier::check);
    m_periodic->start();
    aimAtMidnight();
}

QDateTime NativeDayChangeNotifier::now() const
{
    return m_options.now ? m_options.now() : QDateTime::currentDateTime();
}

void NativeDayChangeNotifier::check()
{
    const QDate today = now().date();
    if (today != m_day) {
        m_day = today;
        Q_EMIT dayChanged(today);
    }
    aimAtMidnight();
}

void NativeDayChangeNotifier::aimAtMidnight()
{
    const QDateTime current = now();
    // The start of tomorrow in local time; a day that starts inside a transition gap starts at
    // the first existing moment, which startOfDay() gives.
    const QDateTime midnight = current.date().addDays(1).startOfDay();
    qint64 wait = current.msecsTo(midnight) + midnightMarginMs;
    wait = qBound<qint64>(midnightMarginMs, wait, longestWaitMs);
    m_midnight->start(std::chrono::milliseconds(wait));
}
