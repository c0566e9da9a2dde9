/*
 * Reads the app's accessible elements in two ways. In process, an update handler reads an
 * announced element at once and queues its id in one file-wide record, and a zero-interval timer
 * reads the queued ids again from the event loop. Over the bus, walker threads question the app
 * again and again while a listener thread follows its state changes. Their blocking questions are
 * answered on the app's own thread, so that thread must keep its event loop turning while they
 * run, also during teardown. findApp() has to succeed before startWalking(), because the walkers
 * copy the root it found.
 */
#include "assistive_client.h"

#include "test_support.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QEventLoop>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace orvtest::accessible {

namespace {

// Elements the bridge named in its announcements (their ids, as a bridge's paths carry them),
// read again a moment later as a client's questions about them arrive.
struct Pending
{
    // May hold an id several times; readPending() drops the duplicates.
    QList<QAccessible::Id> ids;
    int announcements = 0;
    QStringList alerts;
    // The timer is a child of the application object, which may delete it first; this pointer is
    // then null instead of dangling.
    QPointer<QTimer> timer;
};

// The update handler is a plain function pointer with no context argument, so its state lives
// here. Null while no Client exists, which the free functions check first.
Pending *pending = nullptr;

// Null when there is no platform integration or it offers no accessibility; setActive() then does
// nothing.
QPlatformAccessibility *platformAccessibility()
{
    QPlatformIntegration *integration = QGuiApplicationPrivate::platformIntegration();
    return integration ? integration->accessibility() : nullptr;
}

void setActive(bool active)
{
    if (QPlatformAccessibility *accessibility = platformAccessibility())
        accessibility->setActive(active);
}

// The answers are discarded; the calls into the element are what counts. The caller must have
// checked that the element is non-null and valid.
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
    // An id is kept rather than the pointer because the element may go before the timer fires;
    // looking up the id then gives null instead of a dangling pointer.
    pending->ids.append(QAccessible::uniqueId(element));
    // A timer already running is left alone, so a burst of announcements shares one later read.
    if (pending->timer && !pending->timer->isActive())
        pending->timer->start();
}

// What a bridge reads of an announced element: the element, and its way up to the application
// with its place at every step.
void announced(QAccessibleEvent *event)
{
    if (!pending)
        return;
    // Counted before the element is checked, so an event whose element is null or invalid counts
    // too.
    ++pending->announcements;
    QAccessibleInterface *element = event->accessibleInterface();
    if (!element || !element->isValid())
        return;
    readOwn(element);
    remember(element);
    if (event->type() == QAccessible::Alert) {
        const QObject *source = element->object();
        // The name is taken now, while the element is known to be there. A source object "banner"
        // with the name "Saved" gives "banner: Saved"; without an object it is ": Saved".
        pending->alerts << (source ? source->objectName() : QString()) + QStringLiteral(": ")
                               + element->text(QAccessible::Name);
    }
    QAccessibleInterface *child = element;
    // The bound ends the climb even if the parents form a loop.
    for (int level = 0; level < 64; ++level) {
        QAccessibleInterface *parent = child->parent();
        if (!parent || !parent->isValid())
            break;
        parent->indexOfChild(child);
        parent->role();
        // Of the ancestors, the direct parent alone is queued: its later read also covers the
        // element's siblings.
        if (level == 0)
            remember(parent);
        child = parent;
    }
}

void readPending()
{
    if (!pending)
        return;
    // The list is emptied before the reads, so an id that a read causes to be queued goes into the
    // next round and not into the one being walked. The single-shot timer is already inactive
    // here, so remember() can start it again.
    const QList<QAccessible::Id> ids = std::exchange(pending->ids, {});
    for (QAccessible::Id id : QSet<QAccessible::Id>(ids.cbegin(), ids.cend())) {
        QAccessibleInterface *element = QAccessible::accessibleInterface(id);
        if (element && element->isValid())
            Client::read(element, 1);
    }
}

// Returns how many elements were read in this subtree: an element with two childless children
// gives 1 + 1 + 1 = 3. A null or invalid element, or one deeper than 64 levels, gives 0.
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

// One Client at a time, since the record is shared. The handler is installed last, when the record
// and its timer are ready.
Client::Client()
{
    Q_ASSERT(!pending);
    pending = new Pending;
    pending->timer = new QTimer(QCoreApplication::instance());
    pending->timer->setSingleShot(true);
    // Zero means the next time the event loop runs, after the code that made the announcement has
    // returned to it.
    pending->timer->setInterval(0);
    QObject::connect(pending->timer, &QTimer::timeout, pending->timer, &readPending);
    setActive(true);
    QAccessible::installUpdateHandler(&announced);
}

Client::~Client()
{
    // Removed first, so that no announcement reaches the record while it is taken down.
    QAccessible::installUpdateHandler(nullptr);
    // A platform's bridge to a screen reader (xcb's AT-SPI bridge) turns accessibility on and off
    // as the session says, maybe after this client began: only offscreen is it this client's.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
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

// Depth 1 reads the element and its direct children, depth 0 the element alone.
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

// The screen reader over the bus

namespace {

using namespace Qt::StringLiterals;

const QString accessibleInterface = u"org.a11y.atspi.Accessible"_s;
const QString rootPath = u"/org/a11y/atspi/accessible/root"_s;
const QString registryService = u"org.a11y.atspi.Registry"_s;

// One element on the bus: the application's connection and the element's path.
struct Element
{
    QString service;
    QString path;
};

// Unpacks an array of (service, path) structures, as GetChildren returns it. An error or an empty
// reply gives an empty list, so to the caller a failed element looks childless.
QList<Element> elements(const QDBusMessage &reply)
{
    QList<Element> found;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    const auto argument = reply.arguments().constFirst().value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        Element element;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> element.service >> path;
        argument.endStructure();
        element.path = path.path();
        found << element;
    }
    argument.endArray();
    return found;
}

// Blocks the calling thread for up to patienceMs without running its event loop. A question the
// app itself must answer therefore has to come from a thread other than the app's.
QDBusMessage ask(const QDBusConnection &bus, const Element &at, const QString &interface, const QString &method,
                 const QVariantList &arguments = {})
{
    QDBusMessage call = QDBusMessage::createMethodCall(at.service, at.path, interface, method);
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, orvtest::patienceMs);
}

QString accessibleProperty(const QDBusConnection &bus, const Element &at, const QString &name)
{
    const QDBusMessage reply = ask(bus, at, u"org.freedesktop.DBus.Properties"_s, u"Get"_s,
                                   {accessibleInterface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Properties.Get wraps the value in a D-Bus variant, hence the two steps to reach it. A value
    // with no text form comes out as an empty string.
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
}

// An answer the app owes: an element that went answers with an error, a dead or hung app not at all.
bool unanswered(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ErrorMessage)
        return false;
    const QString error = reply.errorName();
    // Other errors, such as UnknownObject for an element that went, count as answers.
    return error == u"org.freedesktop.DBus.Error.NoReply"_s || error == u"org.freedesktop.DBus.Error.ServiceUnknown"_s
        || error == u"org.freedesktop.DBus.Error.Disconnected"_s || error == u"org.freedesktop.DBus.Error.Timeout"_s;
}

} // namespace

// Listens to the app's state changes on a thread of its own, and reads the element that changed
// as a screen reader does before it speaks.
class BusListener : public QObject
{
    Q_OBJECT

public:
    explicit BusListener(QDBusConnection bus)
        : m_bus(std::move(bus))
    {
    }

    QStringList announcements() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_announcements;
    }

public Q_SLOTS:
    void stateChanged(const QDBusMessage &message)
    {
        const QVariantList arguments = message.arguments();
        // The signal carries the state's name and then 1 for on or 0 for off, so ("showing", 0) is
        // passed over.
        if (arguments.size() < 2 || arguments.at(0).toString() != u"showing"_s || arguments.at(1).toInt() != 1)
            return;
        // The signal comes from the changed element itself, so its sender and path are where the
        // questions go.
        const Element source{message.service(), message.path()};
        // AT-SPI's roles by number: ATSPI_ROLE_ALERT is 2; a notification is told by its role's name.
        const QDBusMessage role = ask(m_bus, source, accessibleInterface, u"GetRole"_s);
        const QDBusMessage roleName = ask(m_bus, source, accessibleInterface, u"GetRoleName"_s);
        if (role.type() != QDBusMessage::ReplyMessage || role.arguments().isEmpty()
            || roleName.type() != QDBusMessage::ReplyMessage || roleName.arguments().isEmpty())
            return;
        // Role 2 is tested first and wins over the role's name.
        const QString kind = role.arguments().constFirst().toUInt() == 2 ? u"alert"_s
                             : roleName.arguments().constFirst().toString().contains(u"notification"_s)
                                 ? u"notification"_s
                                 : QString();
        if (kind.isEmpty())
            return;
        const QString name = accessibleProperty(m_bus, source, u"Name"_s);
        // Locked only after the last question. Were the lock held while asking, announcements()
        // could block the app's thread on it, and that thread is the one that has to answer.
        const QMutexLocker lock(&m_mutex);
        m_announcements << kind + u": "_s + name;
    }

private:
    QDBusConnection m_bus;
    mutable QMutex m_mutex;
    QStringList m_announcements;
};

// Reads the whole tree over and over on a thread of its own, until told to stop.
class BusWalker : public QThread
{
public:
    BusWalker(QString address, QString name, Element root)
        : m_address(std::move(address))
        , m_name(std::move(name))
        , m_root(std::move(root))
    {
    }

    // Looked at on entering an element and between walks, so the remaining questions about the
    // current element still go out after it is set.
    std::atomic<bool> stop = false;
    std::atomic<int> read = 0; // elements read so far

    QStringList failures() const
    {
        const QMutexLocker lock(&m_mutex);
        return m_failures;
    }

protected:
    void run() override
    {
        {
            // Each walker has a connection of its own. The inner scope drops this object before
            // disconnectFromBus(), since a connection stays open while an object still refers to
            // it.
            const QDBusConnection bus = QDBusConnection::connectToBus(m_address, m_name);
            while (!stop)
                readFrom(bus, m_root, 0);
        }
        QDBusConnection::disconnectFromBus(m_name);
    }

private:
    void check(const QDBusMessage &reply, const Element &at, const QString &question)
    {
        if (!unanswered(reply))
            return;
        const QMutexLocker lock(&m_mutex);
        m_failures << question + u" of "_s + at.path + u": "_s + reply.errorMessage();
        // One missing answer ends the walk; otherwise a hung app would cost the full patience at
        // element after element.
        stop = true;
    }

    void readFrom(const QDBusConnection &bus, const Element &at, int depth)
    {
        if (stop || depth > 64)
            return;
        const QDBusMessage children = ask(bus, at, accessibleInterface, u"GetChildren"_s);
        check(children, at, u"GetChildren"_s);
        for (const QString &question : {u"GetRole"_s, u"GetState"_s, u"GetIndexInParent"_s, u"GetRelationSet"_s,
                                        u"GetAttributes"_s, u"GetApplication"_s})
            check(ask(bus, at, accessibleInterface, question), at, question);
        for (const QString &name : {u"Name"_s, u"Description"_s, u"Parent"_s, u"ChildCount"_s})
            accessibleProperty(bus, at, name);
        // Wrapped as an unsigned value because GetExtents takes one; a plain int would go out with
        // a different D-Bus type.
        ask(bus, at, u"org.a11y.atspi.Component"_s, u"GetExtents"_s, {QVariant::fromValue(0u)});
        // Counts visits, not distinct elements: three walks over a tree of 40 add 120.
        ++read;
        const QList<Element> found = elements(children);
        // A reader that remembers how many children an element had asks for each by its index,
        // also after some went (a scroll bar hidden): the first, and the two past the end.
        for (const int index : {0, int(found.size()), int(found.size()) + 1})
            check(ask(bus, at, accessibleInterface, u"GetChildAtIndex"_s, {index}), at, u"GetChildAtIndex"_s);
        for (const Element &child : found)
            readFrom(bus, child, depth + 1);
    }

    const QString m_address;
    const QString m_name;
    const Element m_root;
    mutable QMutex m_mutex;
    QStringList m_failures;
};

struct BusReader::Private
{
    // Stays empty when the session bus gave no address; findApp() then returns false at once.
    QString address;
    Element app;
    QThread listening;
    // Null when the constructor gave up early. Owned here, and deleted by BusReader's destructor
    // once its thread has ended.
    BusListener *listener = nullptr;
    std::vector<std::unique_ptr<BusWalker>> walkers;
    QStringList failures;
};

BusReader::BusReader()
    : d(std::make_unique<Private>())
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(u"org.a11y.Bus"_s, u"/org/a11y/bus"_s, u"org.a11y.Bus"_s, u"GetAddress"_s),
        QDBus::Block, orvtest::patienceMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        d->failures << u"no accessibility bus: "_s + reply.errorMessage();
        return;
    }
    d->address = reply.arguments().constFirst().toString();
    // findApp() and the destructor reach this same connection by its name.
    const QDBusConnection bus = QDBusConnection::connectToBus(d->address, u"orvBusReaderListener"_s);
    if (!bus.isConnected()) {
        d->failures << u"the accessibility bus did not take the reader: "_s + d->address;
        return;
    }
    d->listener = new BusListener(bus);
    // Moved before the signal is connected, so that stateChanged() and its blocking questions run
    // on the listening thread and not on the app's.
    d->listener->moveToThread(&d->listening);
    d->listening.start();
    // connect() is not const, so it is called on a copy, which shares the connection. The slot
    // takes the whole message because it needs the sender and the path.
    QDBusConnection(bus).connect({}, {}, u"org.a11y.atspi.Event.Object"_s, u"StateChanged"_s, d->listener,
                                 SLOT(stateChanged(QDBusMessage)));
    // The app's bridge sends only the events a reader registered for: all of them, as Orca's are
    // (the bridge reads the app for each one it sends).
    for (const QString &event : {u"Object:"_s, u"Window:"_s, u"Focus:"_s}) {
        const QDBusMessage registered =
            ask(bus, Element{registryService, u"/org/a11y/atspi/registry"_s}, u"org.a11y.atspi.Registry"_s,
                u"RegisterEvent"_s, {event, QStringList(), QString()});
        // A refusal is noted and the loop goes on, so three refusals leave three failures.
        if (registered.type() != QDBusMessage::ReplyMessage)
            d->failures << u"the registry refused the reader: "_s + registered.errorMessage();
    }
}

BusReader::~BusReader()
{
    // All are told to stop before the wait begins, so they wind down side by side.
    for (const auto &walker : d->walkers)
        walker->stop = true;
    // A walker may wait for the app's answer, which this thread gives.
    orvtest::waitUntil([this] {
        return std::all_of(d->walkers.cbegin(), d->walkers.cend(), [](const auto &walker) { return walker->isFinished(); });
    });
    for (const auto &walker : d->walkers)
        walker->wait();
    if (d->listener) {
        d->listening.quit();
        // The listener may be asking the app about an event, and the app answers on this thread.
        orvtest::waitUntil([this] { return d->listening.isFinished(); });
        d->listening.wait();
        // Deleted after its thread has ended, so no slot can be running in it, and before the
        // disconnect, because it holds a copy of the connection.
        delete d->listener;
        QDBusConnection::disconnectFromBus(u"orvBusReaderListener"_s);
    }
}

bool BusReader::findApp()
{
    if (d->address.isEmpty())
        return false;
    const QDBusConnection bus(u"orvBusReaderListener"_s);
    const qint64 pid = QCoreApplication::applicationPid();
    // Asked repeatedly, since the app may join the registry only after a while. The app is
    // recognised by the process id behind its bus name, which tells it from another process of the
    // same program.
    return orvtest::waitUntil([&] {
        const QList<Element> apps = elements(ask(bus, Element{registryService, rootPath}, accessibleInterface,
                                                 u"GetChildren"_s));
        for (const Element &app : apps) {
            const QDBusReply<uint> owner = bus.interface()->servicePid(app.service);
            if (owner.isValid() && owner.value() == pid) {
                d->app = Element{app.service, rootPath};
                return true;
            }
        }
        return false;
    });
}

void BusReader::startWalking(int count)
{
    for (int i = 0; i < count; ++i) {
        // Numbered by the walkers so far: startWalking(2) and then startWalking(1) give 0, 1 and
        // 2. The names must differ, as connectToBus() hands back the existing connection for a
        // name in use.
        d->walkers.push_back(std::make_unique<BusWalker>(
            d->address, u"orvBusReaderWalker%1"_s.arg(d->walkers.size()), d->app));
        d->walkers.back()->start();
    }
}

int BusReader::elementsRead() const
{
    int read = 0;
    for (const auto &walker : d->walkers)
        read += walker->read;
    return read;
}

bool BusReader::readOn(int more)
{
    // A target counted from now: with 120 read and `more` 50, it waits for 170.
    const int until = elementsRead() + more;
    // Not QTest::qWaitFor: it sleeps between its turns, and every question waits for a turn.
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        // A failure ends the wait early, also one left from the constructor.
        if (elementsRead() >= until || !failures().isEmpty())
            loop.quit();
    });
    // With the loop as context, a shot still waiting is dropped when the loop goes out of scope.
    QTimer::singleShot(orvtest::patienceMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    // Checked anew, because the loop ends in the same way on success, failure and timeout.
    return elementsRead() >= until && failures().isEmpty();
}

QStringList BusReader::failures() const
{
    QStringList failures = d->failures;
    for (const auto &walker : d->walkers)
        failures << walker->failures();
    return failures;
}

QStringList BusReader::announcements() const
{
    return d->listener ? d->listener->announcements() : QStringList();
}

} // namespace orvtest::accessible

#include "assistive_client.moc"
