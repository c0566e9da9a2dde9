#pragma once

// The expand and collapse progress that the month calendar's week rows share: one clock for the
// whole calendar, so that every row grows and shrinks in step.

#include <QObject>

class DesktopExpansionClock final : public QObject
{
    Q_OBJECT
public:
    explicit DesktopExpansionClock(QObject *parent = nullptr) : QObject(parent) {}

    // A length in device-independent pixels; 0 at start.
    qreal progress() const { return m_progress; }
    void setProgress(qreal progress)
    {
        m_progress = progress;
        Q_EMIT progressChanged(progress);
    }

Q_SIGNALS:
    void progressChanged(qreal progress);

private:
    qreal m_progress = 0;
};
