/*
 * Writes two systemd user units, a oneshot service that runs the reminders program and a timer
 * that triggers it, and drives the user manager over D-Bus. setNeeded() records the wish and
 * starts converge(), which runs install() or uninstall() in turn until m_installed equals the
 * latest m_needed. install() writes the files before enable() has the manager reload, enable and
 * start; uninstall() stops and disables the timer before it deletes them.
 */
#include "notifications/local_notification_timer_units.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <QCoroDBusPendingCall>

// Service and timer must share the name before the suffix: the timer text names no unit, and
// systemd then starts the service of the same name.
const QString LocalNotificationTimerUnits::kServiceUnit = QStringLiteral("orv-reminders.service");
const QString LocalNotificationTimerUnits::kTimerUnit = QStringLiteral("orv-reminders.timer");
const QString LocalNotificationTimerUnits::kProgramName = QStringLiteral("orv-reminders");

namespace {

const QString kManagerService = QStringLiteral("org.freedesktop.systemd1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManagerInterface = QStringLiteral("org.freedesktop.systemd1.Manager");

// Reloading and enabling can take the manager a while.
constexpr int kManagerTimeoutMs = 10'000;

// One word of a unit's command line: quoted, with systemd's escapes for backslash and quote and
// its doubling of "%" (specifiers) and "$" (environment variables).
QString unitWord(const QString &word)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : word) {
        if (c == u'\\' || c == u'"')
            quoted += u'\\';
        else if (c == u'%' || c == u'$')
            quoted += c;
        // The character itself follows its escape, so a folder named 100% comes out as 100%% and a
        // quote gets a backslash before it.
        quoted += c;
    }
    return quoted + u'"';
}

// Leaves an identical file untouched. One that is missing or cannot be opened fails the comparison
// and goes on to be written.
bool writeIfChanged(const QString &path, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == bytes)
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    // commit() also reports a failure of the write above.
    return file.commit();
}

QDBusMessage managerCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kManagerService, kManagerPath, kManagerInterface, method);
}

} // namespace

QString LocalNotificationTimerUnits::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("systemd/user"));
}

QString LocalNotificationTimerUnits::defaultProgram()
{
    // The program is expected beside the app's own executable. That path is known only once a
    // QCoreApplication exists, so the constructor that uses this default needs one.
    return QDir(QCoreApplication::applicationDirPath()).filePath(kProgramName);
}

LocalNotificationTimerUnits::LocalNotificationTimerUnits(QObject *parent)
    : LocalNotificationTimerUnits(defaultFolder(), defaultProgram(), QDBusConnection::sessionBus(),
                                  parent)
{
}

LocalNotificationTimerUnits::LocalNotificationTimerUnits(QString folder, QString program,
                                                         QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_program(std::move(program))
    , m_bus(std::move(bus))
{
}

// Gives an empty text for a path that cannot go on the ExecStart line; writeUnits() takes that as
// failure.
QString LocalNotificationTimerUnits::serviceUnitText(const QString &program)
{
    if (!QDir::isAbsolutePath(program))
        return {};
    // A line break in the path would end the ExecStart line and turn the rest into further unit
    // text.
    for (const QChar c : program) {
        if (c.category() == QChar::Other_Control)
            return {};
    }
    return QStringLiteral("[Unit]\n"
                          "Description=岚序手账: anniversary reminders that are due\n"
                          "\n"
                          "[Service]\n"
                          "Type=oneshot\n"
                          "ExecStart=%1\n")
        .arg(unitWord(program));
}

QString LocalNotificationTimerUnits::timerUnitText()
{
    // Persistent makes up for a 09:00 run missed while the machine was off, and OnStartupSec adds
    // a run a minute after the user manager starts. AccuracySec replaces the default of one
    // minute, by which systemd could otherwise delay a run.
    return QStringLiteral("[Unit]\n"
                          "Description=岚序手账: anniversary reminders daily at 09:00 and at login\n"
                          "\n"
                          "[Timer]\n"
                          "OnCalendar=*-*-* 09:00:00\n"
                          "OnStartupSec=1min\n"
                          "Persistent=true\n"
                          "AccuracySec=1s\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=timers.target\n");
}

bool LocalNotificationTimerUnits::writeUnits() const
{
    const QString service = serviceUnitText(m_program);
    // Checked before anything is written, so that no new timer is set up for a program that cannot
    // run.
    if (service.isEmpty() || !QFileInfo(m_program).isExecutable())
        return false;
    if (!QDir().mkpath(m_folder))
        return false;
    const QDir folder(m_folder);
    // The service comes first; when it cannot be written, the timer is not tried.
    return writeIfChanged(folder.filePath(kServiceUnit), service)
        && writeIfChanged(folder.filePath(kTimerUnit), timerUnitText());
}

orv::GuardedTask<bool> LocalNotificationTimerUnits::enable()
{
    if (!m_bus.isConnected())
        co_return false;
    // The manager keeps unit files in memory; without a reload it could start the timer from an
    // older text.
    const QDBusPendingCall reloading = m_bus.asyncCall(managerCall(QStringLiteral("Reload")),
                                                       kManagerTimeoutMs);
    const QDBusMessage reloaded = co_await reloading;
    if (reloaded.type() != QDBusMessage::ReplyMessage)
        co_return false;

    QDBusMessage enableCall = managerCall(QStringLiteral("EnableUnitFiles"));
    // False makes the enabling last beyond this boot; true lets it replace a conflicting link.
    enableCall << QStringList(kTimerUnit) << false << true;
    const QDBusPendingCall enabling = m_bus.asyncCall(enableCall, kManagerTimeoutMs);
    const QDBusMessage enabled = co_await enabling;
    if (enabled.type() != QDBusMessage::ReplyMessage)
        co_return false;

    // Enabling only sets up later sessions; starting makes the timer run in this one.
    QDBusMessage startCall = managerCall(QStringLiteral("StartUnit"));
    startCall << kTimerUnit << QStringLiteral("replace");
    const QDBusPendingCall starting = m_bus.asyncCall(startCall, kManagerTimeoutMs);
    const QDBusMessage started = co_await starting;
    co_return started.type() == QDBusMessage::ReplyMessage;
}

orv::GuardedTask<bool> LocalNotificationTimerUnits::install()
{
    if (!writeUnits()) {
        qWarning("orv: no systemd timer for reminders (%s missing or %s not writable); they are "
                 "delivered while the app runs",
                 qPrintable(m_program), qPrintable(m_folder));
        co_return false;
    }
    const bool enabled = co_await enable();
    if (!enabled)
        qInfo("orv: no systemd user manager answers; reminders are delivered while the app runs");
    co_return enabled;
}

bool LocalNotificationTimerUnits::unitsWritten() const
{
    const QDir folder(m_folder);
    // Either file is enough, since writing that broke off after the service leaves just that one.
    return QFileInfo::exists(folder.filePath(kTimerUnit)) || QFileInfo::exists(folder.filePath(kServiceUnit));
}

// The result tells whether the manager confirmed the disabling. The files are deleted in either
// case, even without a bus connection.
orv::GuardedTask<bool> LocalNotificationTimerUnits::uninstall()
{
    bool answered = false;
    if (m_bus.isConnected()) {
        QDBusMessage stopCall = managerCall(QStringLiteral("StopUnit"));
        stopCall << kTimerUnit << QStringLiteral("replace");
        const QDBusPendingCall stopping = m_bus.asyncCall(stopCall, kManagerTimeoutMs);
        co_await stopping; // a timer that is not running is no failure

        QDBusMessage disableCall = managerCall(QStringLiteral("DisableUnitFiles"));
        disableCall << QStringList(kTimerUnit) << false;
        const QDBusPendingCall disabling = m_bus.asyncCall(disableCall, kManagerTimeoutMs);
        const QDBusMessage disabled = co_await disabling;
        answered = disabled.type() == QDBusMessage::ReplyMessage;
    }
    const QDir folder(m_folder);
    QFile::remove(folder.filePath(kTimerUnit));
    QFile::remove(folder.filePath(kServiceUnit));
    // The reload makes the manager drop the deleted units; it is left out when the manager did not
    // confirm the disabling.
    if (answered) {
        const QDBusPendingCall reloading = m_bus.asyncCall(managerCall(QStringLiteral("Reload")),
                                                           kManagerTimeoutMs);
        co_await reloading;
    }
    co_return answered;
}

void LocalNotificationTimerUnits::setNeeded(bool needed)
{
    m_needed = needed;
    if (m_converging)
        return; // the running change looks at the wish again when it ends
    // Nothing to take away where nothing was ever set up.
    if (!m_installed && !needed && !unitsWritten())
        m_installed = false;
    if (m_installed != m_needed)
        converge();
}

orv::GuardedTask<> LocalNotificationTimerUnits::converge()
{
    {
        // Raised before the first wait, so that a setNeeded() arriving meanwhile only records its
        // wish and no second change runs alongside.
        m_converging = true;
        // A change that failed leaves the wish standing: the next setNeeded() tries again.
        const orv::UndoOnExit notConverging(this, [this] { m_converging = false; });
        while (m_installed != m_needed) {
            // The wish can change while install() or uninstall() is awaited, so the value acted on
            // is kept apart. If false arrives during an install, m_installed becomes true, the two
            // still differ and uninstall() follows.
            const bool needed = m_needed;
            if (needed)
                co_await install();
            else
                co_await uninstall();
            m_installed = needed;
        }
    }
    // Sent after the inner block has ended and lowered m_converging, so that a slot calling
    // setNeeded() can start a new change.
    Q_EMIT settledChanged();
}
