/*
 * Stores or clears the time of the last success, then signals the change.
 */
#include "model/native_desktop_sync_clock.h"

void NativeDesktopSyncClock::recordSuccess()
{
    m_lastSuccess = QDateTime::currentDateTime();
    Q_EMIT lastSuccessChanged();
}

void NativeDesktopSyncClock::clear()
{
    m_lastSuccess.reset();
    Q_EMIT lastSuccessChanged();
}
