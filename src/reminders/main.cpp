// orv-reminders: shows the anniversary reminders that are due while the app is closed, then
// ends. A systemd user timer starts it daily at 09:00 and at login; it opens no window.

#include "notifications/local_notification_center.h"
#include "notifications/local_notification_delivery.h"
#include "notifications/local_notification_sender.h"

#include <QCoreApplication>
#include <QTimer>

#include <QCoroTask>

namespace {

// Stays a QCoro::Task: the delivery lives on main's stack for the whole event loop, so it outlives
// this wait. A failure ends the program too, with a status the timer's unit shows.
QCoro::Task<> deliverAndQuit(LocalNotificationDelivery *delivery)
{
    const int status = co_await delivery->deliverDueForExit();
    QCoreApplication::exit(status);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The app's names: they decide where the pending reminders are kept.
    QCoreApplication::setOrganizationName(QStringLiteral("Velnor"));
    QCoreApplication::setApplicationName(QStringLiteral("ORV"));

    LocalNotificationSender sender;
    LocalNotificationDelivery delivery(LocalNotificationCenter::shared(), &sender);
    QTimer::singleShot(0, &app, [&delivery] { deliverAndQuit(&delivery); });
    return app.exec();
}
