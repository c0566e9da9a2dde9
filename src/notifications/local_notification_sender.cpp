/*
 * Passes a request to the desktop's notification service in asynchronous D-Bus calls and tells
 * whether it was taken. send() first needs the service's capabilities, which are kept in
 * m_capabilities once answered, because they decide whether bodyText() escapes the body. A closed
 * connection, an error reply and a timeout all end the same way, as a plain false.
 */
#include "notifications/local_notification_sender.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

#include <QCoroDBusPendingCall>

const QString LocalNotificationSender::kService = QStringLiteral("org.freedesktop.Notifications");
const QString LocalNotificationSender::kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString LocalNotificationSender::kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString LocalNotificationSender::kApplicationName = QStringLiteral("岚序手账");
const QString LocalNotificationSender::kDesktopEntry = QStringLiteral("orv-planner");
const QString LocalNotificationSender::kDefaultSound = QStringLiteral("message-new-instant");

namespace {

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(LocalNotificationSender::kService,
                                          LocalNotificationSender::kPath,
                                          LocalNotificationSender::kInterface, method);
}

} // namespace

LocalNotificationSender::LocalNotificationSender(QDBusConnection connection, QObject *parent)
    : QObject(parent)
    , m_connection(std::move(connection))
{
}

// Escapes in a single pass over the input, so the ampersand that an escape brings in is not
// escaped again. A service without markup would show the escapes as typed, so it gets the body
// unchanged.
QString LocalNotificationSender::bodyText(const QString &body, bool markup)
{
    if (!markup)
        return body;
    QString escaped;
    escaped.reserve(body.size());
    for (const QChar c : body) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

orv::GuardedTask<bool> LocalNotificationSender::serviceAnswers()
{
    if (!m_connection.isConnected())
        co_return false;
    const QDBusPendingCall pending =
        m_connection.asyncCall(call(QStringLiteral("GetServerInformation")), kCallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    // Any reply that is not an error will do; its content is not looked at.
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

// Only a real answer is kept: after an error or a timeout the next call asks again. An empty list
// is an answer too.
orv::GuardedTask<std::optional<QStringList>> LocalNotificationSender::capabilities()
{
    if (m_capabilities)
        co_return std::optional<QStringList>(*m_capabilities);
    const QDBusPendingCall pending =
        m_connection.asyncCall(call(QStringLiteral("GetCapabilities")), kCallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    const QStringList answered = reply.arguments().constFirst().toStringList();
    m_capabilities = answered;
    co_return answered;
}

// The request is taken by value so that it stays alive in the coroutine while the calls are
// awaited.
orv::GuardedTask<bool> LocalNotificationSender::send(LocalNotificationRequest request)
{
    if (!m_connection.isConnected())
        co_return false;
    const std::optional<QStringList> known = co_await capabilities();
    if (!known)
        co_return false;
    const bool markup = known->contains(QStringLiteral("body-markup"));

    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kDesktopEntry);
    // D-Bus encodes a value by its C++ type, and this hint has to be a byte; 1 is normal urgency.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    if (request.sound)
        hints.insert(QStringLiteral("sound-name"), kDefaultSound);

    QDBusMessage notify = call(QStringLiteral("Notify"));
    // The order and types of these arguments form the signature of Notify. Zero replaces no
    // earlier notification, the empty list offers no actions, and -1 leaves the display time to
    // the service.
    notify << kApplicationName << uint(0) << kDesktopEntry << request.title
           << bodyText(request.body, markup) << QStringList() << hints << int(-1);
    const QDBusPendingCall pending = m_connection.asyncCall(notify, kCallTimeoutMs);
    const QDBusMessage reply = co_await pending;
    co_return reply.type() == QDBusMessage::ReplyMessage;
}
