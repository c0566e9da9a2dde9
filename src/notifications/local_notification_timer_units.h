#pragma once

// Delivery of pending reminders while the app is closed: a systemd user timer that starts the
// orv-reminders program daily at 09:00 (catching up after the machine was off) and once at
// login. The unit files go to the user's systemd folder and the timer is enabled and started
// through the user manager's D-Bus interface, never through a shell. Where no user manager
// answers, nothing is enabled and delivery stays with the running app.

#include "model/guarded_task.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

class LocalNotificationTimerUnits : public QObject
{
    Q_OBJECT
public:
    static const QString kServiceUnit;
    static const QString kTimerUnit;
    // The delivery program, installed beside the app.
    static const QString kProgramName;

    // "systemd/user" under the user's configuration folder.
    static QString defaultFolder();
    // orv-reminders beside the running program.
    static QString defaultProgram();

    explicit LocalNotificationTimerUnits(QObject *parent = nullptr);
    LocalNotificationTimerUnits(QString folder, QString program, QDBusConnection bus,
                                QObject *parent = nullptr);

    // The texts of the two unit files; the service's is empty for a program path that cannot be
    // written into a unit (not absolute, or holding a control character).
    static QString serviceUnitText(const QString &program);
    static QString timerUnitText();

    // Writes the unit files where they differ. False when the program is missing or a file could
    // not be written.
    bool writeUnits() const;
    // Reloads the user manager, enables the timer and starts it. False when no user manager
    // answers or it refuses.
    orv::GuardedTask<bool> enable();
    // Both; fails quietly (a warning in the log).
    orv::GuardedTask<bool> install();

private:
    QString m_folder;
    QString m_program;
    QDBusConnection m_bus;
};
