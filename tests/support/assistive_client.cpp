#include "assistive_client.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace orvtest::accessible {

namespace {

// Elements the bridge named in its announcements (their ids, as a bridge's paths carry them),
// read again a moment later as a client's questions about them arrive.
struct Pending
{
    QList<QAccessible::Id> ids;
    int announcements = 0;
    QStringList alerts;
    QPointer<QTimer> timer;
};

Pending *pending = nullptr;

void setActive(bool active)
{
    if (QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration()) {
        if (QPlatformAccessibility *accessibility = integration->accessibility())
            accessibility->setActive(active);
    }
}

void readOwn(QAccessibleInterface *element)
{
    element->role();
    element->state();
    element->rect();
    for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Description, QAccessible::Value})
        element->text(kind);
    if (QAccessibleActionInterface *actions = element->actionInterface())
        actions->actionNames();
}

void remember(QAccessibleInterface *element)
{
    if (!pending || !element)
        return;
    pending->ids.append(QAccessible::uniqueId(element));
    if (pending->timer && !pending->timer->isActive())
        pending->timer->start();
}

// What a bridge reads of an announced element: the element, and its way up to the application
// with its place at every step.
void announced(QAccessibleEvent *event)
{
    if (!pending)
        return;
    ++pending->announcements;
    QAccessibleInterface *element = event->accessibleInterface();
    if (!element || !element->isValid())
        return;
    readOwn(element);
    remember(element);
    if (event->type() == QAccessible::Alert) {
        const QObject *source = element->object();
        pending->alerts << (source ? source->objectName() : QString()) + QStringLiteral(": ")
                               + element->text(QAccessible::Name);
    }
    QAccessibleInterface *child = element;
    for (int level = 0; level < 64; ++level) {
        QAccessibleInterface *parent = child->parent();
        if (!parent || !parent->isValid())
            break;
        parent->indexOfChild(child);
        parent->role();
        if (level == 0)
            remember(parent);
        child = parent;
    }
}

void readPending()
{
    if (!pending)
        return;
    const QList<QAccessible::Id> ids = std::exchange(pending->ids, {});
    for (QAccessible::Id id : QSet<QAccessible::Id>(ids.cbegin(), ids.cend())) {
        QAccessibleInterface *element = QAccessible::accessibleInterface(id);
        if (element && element->isValid())
            Client::read(element, 1);
    }
}

int readTree(QAccessibleInterface *element, int depth)
{
    if (!element || !element->isValid() || depth > 64)
        return 0;
    readOwn(element);
    int read = 1;
    const int count = element->childCount();
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface *child = element->child(i);
        if (!child)
            continue;
        element->indexOfChild(child);
        read += readTree(child, depth + 1);
    }
    return read;
}

} // namespace

Client::Client()
{
    Q_ASSERT(!pending);
    pending = new Pending;
    pending->timer = new QTimer(QCoreApplication::instance());
    pending->timer->setSingleShot(true);
    pending->timer->setInterval(0);
    QObject::connect(pending->timer, &QTimer::timeout, pending->timer, &readPending);
    setActive(true);
    QAccessible::installUpdateHandler(&announced);
}

Client::~Client()
{
    QAccessible::installUpdateHandler(nullptr);
    setActive(false);
    delete pending->timer;
    delete pending;
    pending = nullptr;
}

int Client::walk()
{
    return readTree(QAccessible::queryAccessibleInterface(QCoreApplication::instance()), 0);
}

int Client::announcements() const
{
    return pending->announcements;
}

QStringList Client::alerts() const
{
    return pending->alerts;
}

void Client::read(QAccessibleInterface *element, int depth)
{
    if (!element || !element->isValid())
        return;
    readOwn(element);
    if (QAccessibleInterface *parent = element->parent(); parent && parent->isValid())
        parent->indexOfChild(element);
    if (depth <= 0)
        return;
    const int count = element->childCount();
    for (int i = 0; i < count; ++i) {
        if (QAccessibleInterface *child = element->child(i); child && child->isValid())
            read(child, depth - 1);
    }
}

} // namespace orvtest::accessible
