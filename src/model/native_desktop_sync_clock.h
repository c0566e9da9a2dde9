#pragma once

#include <QDateTime>
#include <QObject>

#include <optional>

// The time of the last successful exchange with the service, shown by the desktop widget.
class NativeDesktopSyncClock final : public QObject
{
    Q_OBJECT
public:
    explicit NativeDesktopSyncClock(QObject *parent = nullptr) : QObject(parent) {}

    std::optional<QDateTime> lastSuccess() const { return m_lastSuccess; }

    void recordSuccess();
    void clear();

Q_SIGNALS:
    void lastSuccessChanged();

private:
    std::optional<QDateTime> m_lastSuccess;
};
