#pragma once

// Delivery of pending reminders while the app is closed: a systemd user timer that starts the
// orv-reminders program daily at 09:00 (catching up after the machine was off) and once at
// login. The unit files go to the user's systemd folder and the timer is enabled and started
// through the user manager's D-Bus interface, never through a shell. Where no user manager
// answers, nothing is enabled and delivery stays with the running app. The units are there only
// while reminders are pending: once none are (the last one shown, or a signed-out account's
// removed), the timer is stopped and disabled and the files go.

#include "model/guarded_task.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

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
    // Stops and disables the timer and deletes the unit files. False when no user manager
    // answered; the files go all the same.
    orv::GuardedTask<bool> uninstall();
    // Whether the unit files are in the folder.
    bool unitsWritten() const;

    // Keeps the units installed while they are needed and removed while not, one change at a
    // time, the latest wish winning. A change that failed is not tried again until the wish
    // changes. The first wish is carried out whatever this object found (written units are
    // enabled again, or removed), unless nothing is needed and nothing was written.
    void setNeeded(bool needed);
    // The last wish has been carried out.
    bool settled() const { return !m_converging && m_installed == m_needed; }

Q_SIGNALS:
    // A run of changes ended: the units are as last wished.
    void settledChanged();

private:
    orv::GuardedTask<> converge();

    QString m_folder;
    QString m_program;
    QDBusConnection m_bus;
    // As this object last left the units; unknown until the first wish.
    std::optional<bool> m_installed;
    bool m_needed = false;
    bool m_converging = false;
};
