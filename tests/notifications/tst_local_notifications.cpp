// The local notification layer without a desktop: the store file, delivery with a recording
// sender and a settable clock, the systemd units, and the wall-clock rules of triggers.

#include "notifications/local_notification_center.h"
#include "notifications/local_notification_delivery.h"
#include "notifications/local_notification_sender.h"
#include "notifications/local_notification_store.h"
#include "notifications/local_notification_timer_units.h"
#include "test_support.h"

#include <QDBusServer>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <QCoroSignal>

namespace {

// A fixed zone keeps expected times independent of the machine's own setting. Shanghai is UTC+8
// with no clock changes in 2026, so 01:30 UTC is 09:30 here.
const QTimeZone kShanghai("Asia/Shanghai");
// The mode bits of a file (leaving out Qt's bits for the current user).
constexpr QFileDevice::Permissions kOwnerGroupOther = QFileDevice::Permissions(0x7077);

// Fields not named here, such as the account and its phone, keep their defaults. Two calls with
// the same arguments give equal requests, which the round trip through the store file relies on
// when it compares whole requests.
LocalNotificationRequest request(const QString &identifier, LocalNotificationTrigger trigger,
                                 const QString &body = QStringLiteral("生日"))
{
    LocalNotificationRequest r;
    r.identifier = identifier;
    r.title = QStringLiteral("岚序手账 · 纪念日提醒");
    r.body = body;
    r.trigger = trigger;
    return r;
}

// Records what it is asked to show; fails while `working` is false.
class RecordingSender : public LocalNotificationSender
{
public:
    // A QDBusConnection made from a name nobody connected is a disconnected one, so the base class
    // has no bus to talk to and the tests need no session bus.
    RecordingSender()
        : LocalNotificationSender(QDBusConnection(QStringLiteral("orv-test-no-bus")))
    {
    }
    // The body has no wait in it, so the answer is settled as soon as it runs. A refused request
    // is not recorded: `sent` lists only what counted as shown, in order.
    orv::GuardedTask<bool> send(LocalNotificationRequest request) override
    {
        if (!working)
            co_return false;
        sent.append(request.identifier);
        co_return true;
    }
    bool working = true;
    QStringList sent;
};

// Fails every change while `failing` is set, as a store whose disk or memory gives out.
class FailingStore : public LocalNotificationStore
{
public:
    using LocalNotificationStore::LocalNotificationStore;
    // Throws before the base class is entered, so a failed change leaves the file as it was.
    // Reading is not overridden and goes on working.
    bool update(const std::function<bool(QList<LocalNotificationRequest> &)> &change) override
    {
        if (failing.load())
            throw std::runtime_error("the disk gave out");
        return LocalNotificationStore::update(change);
    }
    // Atomic because the test sets it while the store's worker may be inside update().
    std::atomic<bool> failing = false;
};

// Answers each request only when the test opens the gate.
class GatedSender : public LocalNotificationSender
{
    Q_OBJECT
public:
    GatedSender()
        : LocalNotificationSender(QDBusConnection(QStringLiteral("orv-test-no-bus")))
    {
    }
    orv::GuardedTask<bool> send(LocalNotificationRequest request) override
    {
        // Counted before the wait starts, so a test that sees `waiting` at 1 knows the delivery
        // has handed over its request and is held at the sender.
        ++waiting;
        // The wait yields the argument of the signal, so the value given to open() becomes the
        // sender's answer. One emission answers every request waiting at that moment.
        const bool answer = co_await qCoro(this, &GatedSender::opened);
        --waiting;
        co_return answer;
    }
    // A signal is not remembered: opening with nobody waiting does nothing, and a request that
    // arrives afterwards waits for the next call.
    void open(bool answer) { Q_EMIT opened(answer); }
    int waiting = 0;

Q_SIGNALS:
    void opened(bool answer);
};

// Opened by the test: what a wait below waits for.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Must come after the wait has begun, since an earlier emission would be lost and the waiting
    // coroutine would stay suspended.
    void open() { Q_EMIT opened(); }
Q_SIGNALS:
    void opened();
};


// An empty executable file, standing for the delivery program.
bool makeProgram(const QString &path)
{
    // Opening for writing creates the file but not its folder, so the parent folder has to exist
    // already.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Whether the task ended with ObjectGone.
template <typename Task>
QCoro::Task<bool> endsGone(Task task)
{
    // The task is held in this coroutine's own frame, so it lives until it has ended. False means
    // it finished normally; an exception of another kind is passed on to whoever awaits the
    // result, so it cannot be mistaken for ObjectGone.
    try {
        co_await task;
    } catch (const orv::ObjectGone &) {
        co_return true;
    }
    co_return false;
}

// The notification service as a D-Bus peer in this process: it records every call and answers it
// at once, except calls of the held method, which it answers when the test releases them.
class HeldPeer : public QDBusVirtualObject
{
public:
    // Connection names are shared by the whole process, so each peer takes a new number. With a
    // reused name, a test could be handed the connection of an earlier peer.
    explicit HeldPeer(QString held)
        : m_held(std::move(held))
        , m_name(QStringLiteral("orv-test-peer-%1").arg(++s_peers))
    {
        // SubPath makes this one object receive calls for every path below the root, so it need
        // not know which path the sender uses. The flag is set after the registration, which is
        // what connection() waits for.
        connect(&m_server, &QDBusServer::newConnection, this, [this](const QDBusConnection &connection) {
            QDBusConnection(connection).registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
            m_registered = true;
        });
    }

    // QtDBus keeps a named connection until it is told to drop it; letting the QDBusConnection
    // values go is not enough.
    ~HeldPeer() override { QDBusConnection::disconnectFromPeer(m_name); }

    // The connection the code under test calls the peer on; none when the peer took none.
    std::optional<QDBusConnection> connection()
    {
        // The client side can be connected before the server side has registered its object. A
        // call sent in between would find nothing at its path, so the connection is handed out
        // only after the registration.
        QDBusConnection client = QDBusConnection::connectToPeer(m_server.address(), m_name);
        if (!orvtest::waitUntil([this] { return m_registered.load(); }))
            return std::nullopt;
        return client;
    }

    // The call is recorded before it is either held or answered, so calls() also lists the held
    // ones. Returning true tells QtDBus that the message is taken care of; with false it would
    // send an error reply and a held call would end too early.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // The mutex covers both lists, so calls may arrive on another thread than the one on which
        // the test reads them.
        QMutexLocker locker(&m_mutex);
        m_calls.append(message.member());
        if (message.member() == m_held)
            m_waiting.append({message, connection});
        else
            answer(message, connection);
        return true;
    }

    QString introspect(const QString &) const override { return {}; }

    // Returns once a held call has really arrived. Destroying the caller before that would not
    // test the wait for a reply.
    bool waitForHeld()
    {
        return orvtest::waitUntil([this] {
            QMutexLocker locker(&m_mutex);
            return !m_waiting.isEmpty();
        });
    }

    // Answers what is held so far and empties the list, so a second release cannot answer the same
    // call twice. The method stays held: a later call of it waits for another release.
    void release()
    {
        QMutexLocker locker(&m_mutex);
        for (const auto &[message, connection] : std::as_const(m_waiting))
            answer(message, connection);
        m_waiting.clear();
    }

    QStringList calls()
    {
        QMutexLocker locker(&m_mutex);
        return m_calls;
    }

private:
    static void answer(const QDBusMessage &call, const QDBusConnection &connection)
    {
        // The reply starts without arguments, and that is what any method not named below gets.
        // The caller still sees a successful answer, which is enough to end its wait.
        QDBusMessage reply = call.createReply();
        if (call.member() == QLatin1String("GetCapabilities"))
            reply << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")};
        else if (call.member() == QLatin1String("Notify"))
            reply << uint(1);
        connection.send(reply);
    }

    static inline int s_peers = 0;
    QDBusServer m_server;
    // Set once in the constructor, so it can be read without a lock.
    const QString m_held;
    const QString m_name;
    std::atomic<bool> m_registered = false;
    QMutex m_mutex;
    QStringList m_calls;
    QList<std::pair<QDBusMessage, QDBusConnection>> m_waiting;
};

// A store, its centre and a delivery with a recording sender and a clock the test sets.
struct DeliveryFixture
{
    // The options capture `this`, so the fixture must stay where it was built: a copy or a move
    // would leave the delivery reading the clock of the old object. Tests that deliver nothing can
    // leave `start` null.
    explicit DeliveryFixture(const QString &path, QDateTime start = {}, QTimeZone zone = kShanghai)
        : now(std::move(start))
        , zone(std::move(zone))
    {
        store = std::make_shared<LocalNotificationStore>(path);
        centre = std::make_unique<LocalNotificationCenter>(store, [] { return answer(); });
        LocalNotificationDelivery::Options options;
        options.now = [this] { return now; };
        // The member has to be named through `this`, because the constructor's parameter of the
        // same name hides it and has been moved from by now.
        options.zone = [this] { return this->zone; };
        // Both intervals are cut to milliseconds so that tests of clock jumps and retries end
        // quickly. refusedRequestIsKeptAndRetried() expects the 50 literally.
        options.heartbeatMs = 20;
        options.retryMs = 50;
        delivery = std::make_unique<LocalNotificationDelivery>(centre.get(), &sender, options);
    }

    // A probe that says yes without waiting, for tests in which permission plays no part. It is
    // static, so a centre made without a fixture can use it as well.
    static QCoro::Task<bool> answer() { co_return true; }

    // Replaces the whole list directly in the store, past the centre, so no change is announced to
    // a delivery. A QVERIFY that fails here leaves only this helper: the test is marked as failed
    // but its body goes on.
    void seed(const QList<LocalNotificationRequest> &requests)
    {
        QVERIFY(store->update([&](QList<LocalNotificationRequest> &pending) {
            pending = requests;
            return true;
        }));
    }

    // Asks the store and not the centre, so it shows what has been written and not what is still
    // queued.
    QStringList pendingIdentifiers() const
    {
        QStringList identifiers;
        for (const LocalNotificationRequest &r : store->read())
            identifiers.append(r.identifier);
        return identifiers;
    }

    // Tests move time by assigning to this; the delivery sees the new value the next time it asks
    // for it.
    QDateTime now;
    QTimeZone zone;
    std::shared_ptr<LocalNotificationStore> store;
    std::unique_ptr<LocalNotificationCenter> centre;
    RecordingSender sender;
    // Declared last so that it is destroyed first: it holds plain pointers to the centre and the
    // sender above.
    std::unique_ptr<LocalNotificationDelivery> delivery;
};

// A store whose requests each carry the same generation number, padded to a size whose write
// takes a while.
QList<LocalNotificationRequest> generation(int number)
{
    // The number comes before the first bar of each body, so generation 7 gives bodies "7|xxx…"
    // and the part before the bar tells which write a request came from. With 200 requests of 2000
    // padding characters, the file holds over 400,000 characters.
    QList<LocalNotificationRequest> requests;
    const QString padding(2000, QLatin1Char('x'));
    for (int i = 0; i < 200; ++i)
        requests.append(request(QStringLiteral("r%1").arg(i), {2026, 3, 10, 9, 0},
                                QStringLiteral("%1|%2").arg(number).arg(padding)));
    return requests;
}

// The child process of interruptedWritesLeaveOldOrNewContent: rewrites the store forever.
int writeForever(const QString &path)
{
    // Never returns: the process ends only when the parent kills it.
    LocalNotificationStore store(path);
    for (int number = 1;; ++number) {
        store.update([&](QList<LocalNotificationRequest> &requests) {
            requests = generation(number);
            return true;
        });
        // The word goes out only after the first change has returned, so the parent does not
        // strike before the child has begun its work. Later rounds print nothing, which keeps the
        // pipe from filling up and blocking the writer.
        if (number == 1) {
            QFile out;
            out.open(stdout, QIODevice::WriteOnly);
            out.write("ready\n");
            // Sent at once, since the loop never closes the file and the parent is waiting for the
            // word.
            out.flush();
        }
    }
}

} // namespace

// Slots ending in _data supply the rows for the slot of the same name. Each test that uses files
// works in its own temporary folder, so the order of the tests does not matter to what they find
// there.
class TestLocalNotifications : public QObject
{
    Q_OBJECT

private slots:
    void storeKeepsRequestsPrivatelyAcrossReopening()
    {
        QTemporaryDir folder;
        // The folder "data" does not exist yet: the store has to create it, and its permissions
        // are checked below.
        const QString path = folder.filePath(QStringLiteral("data/pending.json"));
        DeliveryFixture f(path);
        QVERIFY(orvtest::await(f.centre->add(request(QStringLiteral("a"), {2026, 3, 10, 9, 0}))));
        LocalNotificationRequest named = request(QStringLiteral("b"), {2026, 3, 11, 9, 0});
        named.account = QStringLiteral("alice");
        named.accountPhone = QStringLiteral("138****0001");
        QVERIFY(orvtest::await(f.centre->add(named)));
        // The same identifier replaces the pending request.
        QVERIFY(orvtest::await(
            f.centre->add(request(QStringLiteral("a"), {2026, 4, 1, 9, 0}, QStringLiteral("新")))));

        // A second store on the same path can know only what the file holds. Replacing moves a
        // request to the end: after a, b and the new a, the order is b, a.
        const QList<LocalNotificationRequest> reopened = LocalNotificationStore(path).read();
        QCOMPARE(reopened.size(), 2);
        QCOMPARE(reopened.at(0), named);
        QCOMPARE(reopened.at(1), request(QStringLiteral("a"), {2026, 4, 1, 9, 0}, QStringLiteral("新")));

        // Only the owner may read or write the file, mode 0600, and only the owner may enter its
        // folder, mode 0700. The mask drops the bits Qt adds for the current user, which would
        // otherwise make the comparison fail.
        QCOMPARE(QFile::permissions(path) & kOwnerGroupOther,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(QFile::permissions(folder.filePath(QStringLiteral("data"))) & kOwnerGroupOther,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // The removal is not awaited; the read that follows is queued behind it and so sees its
        // result. An identifier that is not pending is passed over and does not stop the others
        // from being removed.
        f.centre->removePendingRequests({QStringLiteral("b"), QStringLiteral("unknown")});
        QCOMPARE(orvtest::await(f.centre->pendingRequests()).size(), 1);
        QCOMPARE(f.pendingIdentifiers(), QStringList{QStringLiteral("a")});
    }

    void unreadableStoreCountsAsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        // A complete request that the store accepts, so each row below differs from it in one
        // respect and a refusal can be put down to that.
        const QByteArray good = R"({"identifier":"ok","title":"t","body":"b","sound":true,)"
                                R"("trigger":{"year":2026,"month":3,"day":10,"hour":9,"minute":0}})";
        QTest::newRow("torn") << QByteArray(R"({"format":1,"requests":[)") << QStringList{};
        QTest::newRow("other format") << QByteArray(R"({"format":2,"requests":[)" + good + "]}")
                                      << QStringList{};
        // Spaces after the closing brace leave the JSON valid, so only the size can be the reason
        // for refusal. The file exceeds the limit by the length of the JSON text.
        QTest::newRow("too large")
            << QByteArray(R"({"format":1,"requests":[)" + good + "]}")
                   + QByteArray(LocalNotificationStore::kMaximumFileSize, ' ')
            << QStringList{};
        QTest::newRow("one damaged request is skipped")
            << QByteArray(R"({"format":1,"requests":[{"identifier":"bad","trigger":{}},)" + good + "]}")
            << QStringList{QStringLiteral("ok")};
        // Swapping in the name "bad" along with the wrong type shows which of the two requests was
        // dropped: the list must hold "ok" alone.
        QByteArray wrongAccount = good;
        wrongAccount.replace(R"("identifier":"ok")", R"("identifier":"bad","account":7)");
        QTest::newRow("an account that is no text")
            << QByteArray(R"({"format":1,"requests":[)" + wrongAccount + "," + good + "]}")
            << QStringList{QStringLiteral("ok")};
        // The account is proper text here, so the null phone is the only defect. Null does not
        // count as a phone that was left out.
        QByteArray wrongPhone = good;
        wrongPhone.replace(R"("identifier":"ok")", R"("identifier":"bad","account":"a","accountPhone":null)");
        QTest::newRow("a phone that is no text")
            << QByteArray(R"({"format":1,"requests":[)" + wrongPhone + "," + good + "]}")
            << QStringList{QStringLiteral("ok")};
        // What a later version adds to a request is read past.
        QByteArray later = good;
        later.replace(R"("identifier":"ok")", R"("identifier":"later","owner":{"id":1})");
        QTest::newRow("a field of a later version")
            << QByteArray(R"({"format":1,"requests":[)" + later + "]}") << QStringList{QStringLiteral("later")};
    }

    // The bytes are written past the store, since the store itself would not produce such files.
    void unreadableStoreCountsAsEmpty()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("pending.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        DeliveryFixture f(path);
        QCOMPARE(f.pendingIdentifiers(), expected);
    }

    void interruptedWritesLeaveOldOrNewContent()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("pending.json"));
        // The path is shared by all rounds, so from the second round on the child starts with a
        // file that a killed writer left behind.
        for (int round = 0; round < 6; ++round) {
            QProcess writer;
            // Starts this same test program again; main() sees the flag and writes instead of
            // running tests.
            writer.start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--write-forever"), path});
            QVERIFY(writer.waitForReadyRead(orvtest::patienceMs));
            // The upper bound is excluded, so the pause is 1 to 39 ms and the kill lands at
            // different points of a write.
            QTest::qSleep(QRandomGenerator::global()->bounded(1, 40));
            // The child gets no chance to clean up or finish its write, unlike with terminate(),
            // which a program can handle.
            writer.kill();
            QVERIFY(writer.waitForFinished(orvtest::patienceMs));

            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QJsonParseError error;
            const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            const QJsonArray requests = document.object().value(QLatin1String("requests")).toArray();
            QCOMPARE(requests.size(), 200);
            // A body "7|xxx…" gives "7". Valid JSON alone would not be enough: the loop below also
            // rules out a file in which requests of two writes are mixed.
            const QString generationOfFirst =
                requests.first().toObject().value(QLatin1String("body")).toString().section(u'|', 0, 0);
            for (const QJsonValue &r : requests)
                QCOMPARE(r.toObject().value(QLatin1String("body")).toString().section(u'|', 0, 0),
                         generationOfFirst);
            QCOMPARE(QFile::permissions(path) & kOwnerGroupOther,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }

    void dueRequestsAreShownOnceOnTheirDay_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<bool>("shown");
        // Not the opposite of `shown`: a request whose day has passed is neither shown nor kept.
        QTest::addColumn<bool>("kept");
        // The trigger is 10 March 2026, 09:00.
        const auto shanghai = [](int day, int hour, int minute) {
            return QDateTime(QDate(2026, 3, day), QTime(hour, minute), kShanghai);
        };
        QTest::newRow("due") << shanghai(10, 9, 0) << QByteArray("Asia/Shanghai") << true << false;
        QTest::newRow("earlier the same day") << shanghai(10, 21, 0) << QByteArray("Asia/Shanghai") << true << false;
        QTest::newRow("not yet") << shanghai(10, 8, 59) << QByteArray("Asia/Shanghai") << false << true;
        // The day decides and not the number of hours: 21:00 on the 10th is twelve hours late and
        // still shown, while 08:00 on the 11th is dropped.
        QTest::newRow("a day late") << shanghai(11, 8, 0) << QByteArray("Asia/Shanghai") << false << false;
        // The components are read in the zone current when they are checked.
        const QDateTime utc(QDate(2026, 3, 10), QTime(1, 30), Qt::UTC);
        // The same instant in two zones: 01:30 UTC is 09:30 in Shanghai, past nine, but 01:30 in
        // London, which is still on UTC on 10 March.
        QTest::newRow("09:30 in Shanghai") << utc << QByteArray("Asia/Shanghai") << true << false;
        QTest::newRow("01:30 in London") << utc << QByteArray("Europe/London") << false << true;
    }

    void dueRequestsAreShownOnceOnTheirDay()
    {
        QFETCH(QDateTime, now);
        QFETCH(QByteArray, zone);
        QFETCH(bool, shown);
        QFETCH(bool, kept);
        QTemporaryDir folder;
        DeliveryFixture f(folder.filePath(QStringLiteral("pending.json")), now, QTimeZone(zone));
        // The second request is for two days later and must survive in every row, which shows that
        // taking the due ones leaves the rest alone.
        f.seed({request(QStringLiteral("due"), {2026, 3, 10, 9, 0}),
                request(QStringLiteral("later"), {2026, 3, 12, 9, 0})});

        QCOMPARE(orvtest::await(f.delivery->deliverDue()), shown ? 1 : 0);
        // A second run at the same moment finds nothing: the request left the store in the first
        // one, whether it was shown or dropped as too late.
        QCOMPARE(orvtest::await(f.delivery->deliverDue()), 0);
        QCOMPARE(f.sender.sent, shown ? QStringList{QStringLiteral("due")} : QStringList{});
        QCOMPARE(f.pendingIdentifiers().contains(QStringLiteral("due")), kept);
        QVERIFY(f.pendingIdentifiers().contains(QStringLiteral("later")));
    }

    void twoDeliverersShowARequestOnce()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("pending.json"));
        const QDateTime now(QDate(2026, 3, 10), QTime(9, 0), kShanghai);
        // Two fixtures on one path have separate store objects, as two programs would, and share
        // nothing but the file and its lock.
        DeliveryFixture app(path, now);
        DeliveryFixture other(path, now);
        QList<LocalNotificationRequest> requests;
        for (int i = 0; i < 20; ++i)
            requests.append(request(QStringLiteral("r%1").arg(i), {2026, 3, 10, 9, 0}));
        app.seed(requests);

        std::optional<int> first;
        std::optional<int> second;
        // The lambda captures nothing and takes the task by value, because a coroutine's frame
        // keeps its parameters but not the closure it was started from. The results go through
        // pointers to locals that outlive both runs.
        auto run = [](orv::GuardedTask<int> task, std::optional<int> *result) -> QCoro::Task<> {
            *result = co_await task;
        };
        // Both tasks are kept in variables while they run side by side; neither is awaited before
        // the other has started.
        auto a = run(app.delivery->deliverDue(), &first);
        auto b = run(other.delivery->deliverDue(), &second);
        QVERIFY(orvtest::waitUntil([&] { return first && second; }));
        // How the 20 are split between the two is left open. A sum of 20 together with 20
        // different identifiers means none was shown twice and none was lost.
        QCOMPARE(*first + *second, 20);
        QStringList all = app.sender.sent + other.sender.sent;
        all.sort();
        all.removeDuplicates();
        QCOMPARE(all.size(), 20);
        QVERIFY(app.pendingIdentifiers().isEmpty());
    }

    // The delivery goes while it waits for the store's worker (held up by the store's lock) or for
    // the notification service: the run ends there and touches nothing of it.
    void destroyedDuringAWait_data()
    {
        QTest::addColumn<bool>("duringTheStore");
        QTest::newRow("waiting for the store") << true;
        QTest::newRow("waiting for the notification service") << false;
    }

    void destroyedDuringAWait()
    {
        QFETCH(bool, duringTheStore);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("pending.json"));
        DeliveryFixture f(path, QDateTime(QDate(2026, 3, 10), QTime(9, 0), kShanghai));
        // Declared before the delivery, so the sender is still there when the delivery goes. The
        // fixture's own delivery is never started and does not compete for the request.
        GatedSender gated;
        LocalNotificationDelivery::Options options;
        options.now = [&f] { return f.now; };
        options.zone = [] { return kShanghai; };
        auto delivery = std::make_unique<LocalNotificationDelivery>(f.centre.get(), &gated, options);
        QSignalSpy delivered(delivery.get(), &LocalNotificationDelivery::delivered);
        f.seed({request(QStringLiteral("due"), {2026, 3, 10, 9, 0})});

        // The store takes the same lock file for a change, so holding it here keeps the store's
        // worker waiting for as long as the test needs.
        QLockFile held(path + QStringLiteral(".lock"));
        if (duringTheStore)
            QVERIFY(held.lock());
        orv::GuardedTask<int> run = delivery->deliverDue();
        if (!duringTheStore)
            QVERIFY(orvtest::waitUntil([&] { return gated.waiting == 1; }));
        // Destroyed while the run is still held, before the lock or the gate is opened; the other
        // order could let the run finish first.
        delivery.reset();
        // In the row that waits for the sender the lock was never taken, and unlocking then does
        // nothing. In the other row nobody waits at the gate, so opening it has no effect either.
        held.unlock();
        gated.open(true);
        QVERIFY(orvtest::waitUntil([&] { return run.isReady(); }));
        // Awaiting the ended run throws again what ended it, so the caller learns that the
        // delivery is gone instead of getting a count.
        QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, orvtest::await(std::move(run)));
        QCOMPARE(delivered.size(), 0);
    }

    // The centre goes while its call waits for the store's worker (held up by the store's lock)
    // or for the probe: the call ends there, and work already queued runs to its end.
    void centreDestroyedDuringAWait_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("reading the pending list") << QStringLiteral("read") << QStringList{QStringLiteral("kept")};
        QTest::newRow("changing the pending list")
            << QStringLiteral("add") << QStringList{QStringLiteral("kept"), QStringLiteral("added")};
        // The stored list differs between the rows: a change that was already queued is still
        // written though its caller gets ObjectGone, so "added" is in the file.
        QTest::newRow("asking whether notifications are allowed")
            << QStringLiteral("probe") << QStringList{QStringLiteral("kept")};
    }

    void centreDestroyedDuringAWait()
    {
        QFETCH(QString, wait);
        QFETCH(QStringList, stored);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("pending.json"));
        auto store = std::make_shared<LocalNotificationStore>(path);
        Gate gate;
        // A probe that answers "allowed" once the gate opens, from its closure, which it reads after
        // the wait (when the centre that held the probe may be gone).
        auto centre = std::make_unique<LocalNotificationCenter>(
            store, [&gate, answer = QStringLiteral("allowed")]() -> QCoro::Task<bool> {
                co_await qCoro(&gate, &Gate::opened);
                co_return answer == QLatin1String("allowed");
            });
        // Done before the spy exists, so this change's own signal is not counted below.
        QVERIFY(orvtest::await(centre->add(request(QStringLiteral("kept"), {2026, 3, 10, 9, 0}))));
        QSignalSpy changed(centre.get(), &LocalNotificationCenter::pendingChanged);

        QLockFile held(path + QStringLiteral(".lock"));
        QVERIFY(held.lock());
        // Each branch below starts its call at once, so by the end of the branches the call is
        // already waiting. The optional only lets the branches fill one variable.
        std::optional<QCoro::Task<bool>> gone;
        if (wait == QLatin1String("read")) {
            // Queued behind a change that waits for the lock.
            centre->removePendingRequests({QStringLiteral("unknown")});
            gone.emplace(endsGone(centre->pendingRequests()));
        } else if (wait == QLatin1String("add")) {
            gone.emplace(endsGone(centre->add(request(QStringLiteral("added"), {2026, 3, 11, 9, 0}))));
        } else {
            gone.emplace(endsGone(centre->authorizationStatus()));
        }
        // The lock has to go first: the centre's destructor waits for its queued work, and that
        // work could not finish while this thread still held the lock.
        held.unlock();
        centre.reset(); // waits for the queued work
        gate.open();
        QVERIFY(orvtest::waitUntil([&] { return gone->isReady(); }));
        QVERIFY(orvtest::await(std::move(*gone)));
        // Even in the row whose change reached the file, no signal comes from a centre that is
        // going.
        QCOMPARE(changed.size(), 0);
        QStringList identifiers;
        for (const LocalNotificationRequest &r : store->read())
            identifiers.append(r.identifier);
        QCOMPARE(identifiers, stored);
    }

    // The delivery outlives a sender that goes while the service has not answered: the request
    // counts as not shown and goes back to the store for the retry.
    void senderGoneMeansNotShown()
    {
        QTemporaryDir folder;
        DeliveryFixture f(folder.filePath(QStringLiteral("pending.json")),
                          QDateTime(QDate(2026, 3, 10), QTime(9, 0), kShanghai));
        f.seed({request(QStringLiteral("due"), {2026, 3, 10, 9, 0})});
        // Only Notify is held; the question about capabilities that comes before it is answered at
        // once, so the sender stops with its request already handed to the service.
        HeldPeer peer(QStringLiteral("Notify"));
        const std::optional<QDBusConnection> connection = peer.connection();
        QVERIFY(connection);
        // The real sender, talking to the peer, and not the fixture's recording one. It sits in a
        // pointer so that it can go before the delivery does.
        auto sender = std::make_unique<LocalNotificationSender>(*connection);
        LocalNotificationDelivery::Options options;
        options.now = [&f] { return f.now; };
        options.zone = [] { return kShanghai; };
        LocalNotificationDelivery delivery(f.centre.get(), sender.get(), options);
        QSignalSpy delivered(&delivery, &LocalNotificationDelivery::delivered);

        orv::GuardedTask<int> run = delivery.deliverDue();
        QVERIFY(peer.waitForHeld());
        sender.reset();
        peer.release();
        // The delivery itself is still alive, so the run ends with a count of 0 and not with
        // ObjectGone.
        QCOMPARE(orvtest::await(std::move(run)), 0);
        QCOMPARE(delivered.size(), 0);
        QCOMPARE(f.pendingIdentifiers(), QStringList{QStringLiteral("due")});
    }

    // The delivery outlives a centre that goes while it takes the due requests: nothing is shown,
    // and the run ends.
    void centreGoneMeansNothingDue()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("pending.json"));
        DeliveryFixture f(path, QDateTime(QDate(2026, 3, 10), QTime(9, 0), kShanghai));
        f.seed({request(QStringLiteral("due"), {2026, 3, 10, 9, 0})});
        QSignalSpy delivered(f.delivery.get(), &LocalNotificationDelivery::delivered);

        QLockFile held(path + QStringLiteral(".lock"));
        QVERIFY(held.lock());
        orv::GuardedTask<int> run = f.delivery->deliverDue();
        // Unlocked before the centre goes, as its destructor waits for the change that is queued
        // behind this lock.
        held.unlock();
        f.centre.reset();
        // The fixture's delivery still exists, so losing the centre ends the run with 0 instead of
        // an exception.
        QCOMPARE(orvtest::await(std::move(run)), 0);
        QCOMPARE(delivered.size(), 0);
        QVERIFY(f.sender.sent.isEmpty());
    }

    // The sender goes while the notification service has not answered one of its calls: the call
    // ends there, and nothing more reaches the service. (The timer units' waits are held by the
    // dunst suite's stand-in user manager.)
    void senderDestroyedDuringADBusCall_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QStringList>("calls");
        const QString capabilities = QStringLiteral("GetCapabilities");
        QTest::newRow("asking whether a service answers")
            << QStringLiteral("GetServerInformation") << QStringList{QStringLiteral("GetServerInformation")};
        QTest::newRow("reading the service's capabilities") << capabilities << QStringList{capabilities};
        // A send asks for the capabilities first and shows the request second. The row that holds
        // the first call expects no Notify at all, which proves that the send stopped there.
        QTest::newRow("showing a request")
            << QStringLiteral("Notify") << QStringList{capabilities, QStringLiteral("Notify")};
    }

    void senderDestroyedDuringADBusCall()
    {
        QFETCH(QString, held);
        QFETCH(QStringList, calls);
        HeldPeer peer(held);
        const std::optional<QDBusConnection> connection = peer.connection();
        QVERIFY(connection);
        auto sender = std::make_unique<LocalNotificationSender>(*connection);
        // serviceAnswers() is what calls GetServerInformation; the other two methods are both
        // reached through send(), which the held method stops at its first or its second call.
        orv::GuardedTask<bool> call = held == QLatin1String("GetServerInformation")
            ? sender->serviceAnswers()
            : sender->send(request(QStringLiteral("due"), {2026, 3, 10, 9, 0}));
        QVERIFY(peer.waitForHeld());
        sender.reset();
        // The replies come after the sender is gone and must not make it carry on.
        peer.release();
        QVERIFY(orvtest::waitUntil([&] { return call.isReady(); }));
        QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, orvtest::await(std::move(call)));
        QCOMPARE(peer.calls(), calls);
    }

    void refusedRequestIsKeptAndRetried()
    {
        QTemporaryDir folder;
        DeliveryFixture f(folder.filePath(QStringLiteral("pending.json")),
                          QDateTime(QDate(2026, 3, 10), QTime(9, 0), kShanghai));
        f.seed({request(QStringLiteral("due"), {2026, 3, 10, 9, 0})});
        f.sender.working = false;
        // The refused request goes back into the store, so the run counts 0 and the request is
        // still pending.
        QCOMPARE(orvtest::await(f.delivery->deliverDue()), 0);
        QCOMPARE(f.pendingIdentifiers(), QStringList{QStringLiteral("due")});

        // The spy is set up before the start so that the first arming cannot be missed.
        QSignalSpy armed(f.delivery.get(), &LocalNotificationDelivery::armed);
        f.delivery->start();
        QVERIFY(armed.wait(orvtest::patienceMs));
        QCOMPARE(f.delivery->armedIntervalMs(), 50); // the retry
        f.sender.working = true;
        QVERIFY(orvtest::waitUntil([&] { return !f.sender.sent.isEmpty(); }));
        QCOMPARE(f.sender.sent, QStringList{QStringLiteral("due")});
        // Waited for separately, since the sender's record and the store's content need not change
        // at the same moment.
        QVERIFY(orvtest::waitUntil([&] { return f.pendingIdentifiers().isEmpty(); }));
    }

    // The store fails while the delivery runs: the failure is reported once, with the run's name;
    // the run is not left marked running, so once the store works again the next change is shown.
    // A program that delivers and ends says so in its status.
    void failingStoreIsReportedAndDeliveryGoesOn()
    {
        QTemporaryDir folder;
        auto store = std::make_shared<FailingStore>(folder.filePath(QStringLiteral("pending.json")));
        LocalNotificationCenter centre(store, [] { return DeliveryFixture::answer(); });
        RecordingSender sender;
        LocalNotificationDelivery::Options options;
        options.now = [] { return QDateTime(QDate(2026, 3, 10), QTime(9, 0), kShanghai); };
        options.zone = [] { return kShanghai; };
        options.retryMs = 3'600'000; // only a change runs the delivery again here
        LocalNotificationDelivery delivery(&centre, &sender, options);
        store->failing = true;
        // The counter belongs to the whole process and earlier tests may have raised it, so only
        // the difference from here is compared.
        const int reported = orv::reportedTaskFailures();

        // Besides silencing the message, this makes the test fail when the message does not come,
        // so it also checks that the report names the run.
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("^LocalNotificationDelivery::deliverDue ended with an exception")));
        // The exception does not reach the caller here: it is reported and turned into the exit
        // status 1. This is the first of the two failures counted below.
        QCOMPARE(orvtest::await(delivery.deliverDueForExit()), 1);

        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral(R"(LocalNotificationDelivery::run\(\) ended with an exception)")));
        delivery.start();
        // start() runs a delivery of its own, whose failure is the second one. Nobody awaits that
        // run, so the counter is polled.
        QTRY_COMPARE_WITH_TIMEOUT(orv::reportedTaskFailures(), reported + 2, orvtest::patienceMs);

        store->failing = false;
        // Adding announces a change, which is the only thing that can start the delivery again
        // with the retry an hour away. Were the failed run still marked as running, this change
        // would be ignored and the next wait would time out.
        QVERIFY(orvtest::await(centre.add(request(QStringLiteral("due"), {2026, 3, 10, 9, 0}))));
        QTRY_COMPARE_WITH_TIMEOUT(sender.sent, QStringList{QStringLiteral("due")}, orvtest::patienceMs);
        QCOMPARE(orvtest::await(delivery.deliverDueForExit()), 0);
        // Still two: neither the delivery after the change nor the last call for the exit status
        // reported anything more.
        QCOMPARE(orv::reportedTaskFailures(), reported + 2);
    }

    void timerFollowsTheNextRequestAndClockChanges()
    {
        QTemporaryDir folder;
        DeliveryFixture f(folder.filePath(QStringLiteral("pending.json")),
                          QDateTime(QDate(2026, 3, 10), QTime(8, 0), kShanghai));
        f.seed({request(QStringLiteral("nine"), {2026, 3, 10, 9, 0})});
        QSignalSpy armed(f.delivery.get(), &LocalNotificationDelivery::armed);
        f.delivery->start();
        QVERIFY(armed.wait(orvtest::patienceMs));
        // From 08:00 to 09:00 is 3,600,000 ms. The test's clock stands still between assignments,
        // so the interval can be compared exactly.
        QCOMPARE(f.delivery->armedIntervalMs(), 60 * 60 * 1000);

        // A request added later moves the timer.
        QVERIFY(orvtest::await(
            f.centre->add(request(QStringLiteral("half past eight"), {2026, 3, 10, 8, 30}))));
        // The nearest request decides: 08:30 is 1,800,000 ms away and comes before nine o'clock.
        QVERIFY(orvtest::waitUntil([&] { return f.delivery->armedIntervalMs() == 30 * 60 * 1000; }));

        // The wall clock jumps (a resume or a clock change): the heartbeat notices.
        f.now = f.now.addSecs(45 * 60);
        // 08:00 plus 45 minutes is 08:45, so half past eight is due and nine is not. The armed
        // timer would still run for half an hour of real time, so only the 20 ms heartbeat can
        // bring this about.
        QVERIFY(orvtest::waitUntil([&] { return f.sender.sent.size() == 1; }));
        QCOMPARE(f.sender.sent, QStringList{QStringLiteral("half past eight")});
        // After the delivery the timer is set for the request that is left, from 08:45 to 09:00,
        // which is 900,000 ms.
        QVERIFY(orvtest::waitUntil([&] { return f.delivery->armedIntervalMs() == 15 * 60 * 1000; }));
        QVERIFY(f.sender.sent.size() == 1);
    }

    void unitFilesQuoteTheProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("execStart");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/orv-reminders")
                               << QStringLiteral("ExecStart=\"/usr/bin/orv-reminders\"\n");
        // systemd reads % as a specifier and $ as a variable, so both are doubled; a quote and a
        // backslash each get a backslash before them because the path stands in double quotes.
        QTest::newRow("space, specifier, variable and quote")
            << QStringLiteral("/opt/my apps/%h/$HOME/a\"b\\c/orv-reminders")
            << QStringLiteral("ExecStart=\"/opt/my apps/%%h/$$HOME/a\\\"b\\\\c/orv-reminders\"\n");
        QTest::newRow("relative") << QStringLiteral("orv-reminders") << QString();
        // A line break would end the ExecStart line and turn the rest of the path into a setting
        // of its own, so no unit text is made from such a path.
        QTest::newRow("line break") << QStringLiteral("/tmp/x\nExecStartPost=/bin/evil") << QString();
    }

    void unitFilesQuoteTheProgram()
    {
        QFETCH(QString, program);
        QFETCH(QString, execStart);
        const QString text = LocalNotificationTimerUnits::serviceUnitText(program);
        // An empty expectation stands for a path that is refused: then the whole text must be
        // empty, not merely lack the line.
        if (execStart.isEmpty()) {
            QVERIFY(text.isEmpty());
            return;
        }
        QVERIFY2(text.contains(execStart), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("Type=oneshot\n")));
    }

    void unitsAreWrittenAndEnablingFailsQuietlyWithoutSystemd()
    {
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("bin/orv-reminders"));
        QVERIFY(QDir().mkpath(folder.filePath(QStringLiteral("bin"))));
        // The program's folder exists but the program does not, and units that start a missing
        // program are not written.
        LocalNotificationTimerUnits missing(folder.filePath(QStringLiteral("units")), program,
                                            QDBusConnection(QStringLiteral("orv-test-no-bus")));
        QVERIFY(!missing.writeUnits()); // no program there yet

        QVERIFY(makeProgram(program));
        LocalNotificationTimerUnits units(folder.filePath(QStringLiteral("units")), program,
                                          QDBusConnection(QStringLiteral("orv-test-no-bus")));
        // Without a bus the user manager cannot be asked to enable the timer, so the answer is
        // false. The files are written all the same, as the checks below show.
        QVERIFY(!orvtest::await(units.install()));
        QFile timer(folder.filePath(QStringLiteral("units/orv-reminders.timer")));
        QVERIFY(timer.open(QIODevice::ReadOnly));
        const QString timerText = QString::fromUtf8(timer.readAll());
        // Persistent=true makes systemd catch up on a run missed while the machine was off.
        // OnStartupSec is checked without its value, so the delay can change without touching this
        // test.
        for (const char *line : {"OnCalendar=*-*-* 09:00:00\n", "Persistent=true\n",
                                 "OnStartupSec=", "WantedBy=timers.target\n"})
            QVERIFY2(timerText.contains(QLatin1String(line)), line);
        QFile service(folder.filePath(QStringLiteral("units/orv-reminders.service")));
        QVERIFY(service.open(QIODevice::ReadOnly));
        // The quoted path contains the plain one only as long as the temporary folder's path has
        // no character that the quoting changes.
        QVERIFY(QString::fromUtf8(service.readAll()).contains(program));
    }

    // The units are there while reminders are pending: the last one removed takes them away,
    // and the next one brings them back.
    void unitsGoOnceNothingIsPending()
    {
        QTemporaryDir folder;
        const QString program = folder.filePath(QStringLiteral("orv-reminders"));
        QVERIFY(makeProgram(program));
        const QString unitFolder = folder.filePath(QStringLiteral("units"));
        const QString timer = QDir(unitFolder).filePath(LocalNotificationTimerUnits::kTimerUnit);
        const QString service = QDir(unitFolder).filePath(LocalNotificationTimerUnits::kServiceUnit);
        // On 1 March neither the request for the 10th nor the one for the 11th is due, so they
        // stay pending until the test removes them.
        DeliveryFixture f(folder.filePath(QStringLiteral("pending.json")),
                          QDateTime(QDate(2026, 3, 1), QTime(10, 0), kShanghai));
        LocalNotificationTimerUnits units(unitFolder, program, QDBusConnection(QStringLiteral("orv-test-no-bus")));
        f.delivery->setTimerUnits(&units);
        // Waits until the work on the units has settled and both files agree with the expectation.
        // One file without the other never counts as reached.
        const auto unitsAre = [&](bool written) {
            return orvtest::waitUntil([&] {
                return units.settled() && QFileInfo::exists(timer) == written && QFileInfo::exists(service) == written;
            });
        };

        f.delivery->start();
        QVERIFY(unitsAre(false)); // nothing pending, nothing written
        QVERIFY(orvtest::await(f.centre->add(request(QStringLiteral("a"), {2026, 3, 10, 9, 0}))));
        QVERIFY(unitsAre(true));
        f.centre->removePendingRequests({QStringLiteral("a")});
        QVERIFY(unitsAre(false));
        QVERIFY(orvtest::await(f.centre->add(request(QStringLiteral("b"), {2026, 3, 11, 9, 0}))));
        QVERIFY(unitsAre(true));

        // Units left by an earlier run go when a new run finds nothing pending.
        f.centre->removePendingRequests({QStringLiteral("b")});
        // The first delivery goes before the files are written again, so it cannot be the one that
        // takes them away.
        f.delivery.reset();
        QVERIFY(units.settled());
        // Puts both files back by hand, as a run that ended with reminders pending would have left
        // them.
        QVERIFY(units.writeUnits());
        // A new units object together with a new delivery stands for the next run of the program.
        // The default options with the real clock will do, since nothing is pending that could
        // fall due.
        LocalNotificationTimerUnits later(unitFolder, program, QDBusConnection(QStringLiteral("orv-test-no-bus")));
        LocalNotificationDelivery delivery(f.centre.get(), &f.sender);
        delivery.setTimerUnits(&later);
        delivery.start();
        QVERIFY(orvtest::waitUntil([&] { return later.settled() && !QFileInfo::exists(timer); }));
        QVERIFY(!QFileInfo::exists(service));
    }

    void wallClockTimesAcrossClockChanges_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QDateTime>("utc");
        // Berlin: 02:00 to 03:00 is skipped on 29 March 2026 and repeated on 25 October 2026.
        QTest::newRow("ordinary") << QDate(2026, 3, 28) << QTime(9, 0)
                                  << QDateTime(QDate(2026, 3, 28), QTime(8, 0), Qt::UTC);
        // 02:30 does not exist that night. The clock goes from 02:00 at UTC+1 straight to 03:00 at
        // UTC+2, and that moment is 01:00 UTC.
        QTest::newRow("skipped: the first time after") << QDate(2026, 3, 29) << QTime(2, 30)
                                                       << QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC);
        // 02:30 comes twice that night: first at UTC+2, which is 00:30 UTC, then at UTC+1, which
        // is 01:30 UTC. The earlier one is expected.
        QTest::newRow("repeated: the first") << QDate(2026, 10, 25) << QTime(2, 30)
                                             << QDateTime(QDate(2026, 10, 25), QTime(0, 30), Qt::UTC);
    }

    void wallClockTimesAcrossClockChanges()
    {
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QDateTime, utc);
        const QDateTime moment = localMoment(date, time, QTimeZone("Europe/Berlin"));
        QVERIFY(moment.isValid());
        // Compared in UTC because the two passes of a repeated hour look the same as local times.
        QCOMPARE(moment.toUTC(), utc);
    }

    void bodyIsEscapedWhereTheServiceReadsMarkup()
    {
        const QString name = QStringLiteral("<b>小明</b> & 小红");
        // A service that does not read markup shows the text as it is, so escaping it there would
        // put "&lt;" in front of the user.
        QCOMPARE(LocalNotificationSender::bodyText(name, false), name);
        // Every special character is escaped once: "<" becomes "&lt;" and not "&amp;lt;", which is
        // what replacing the ampersand last would give.
        QCOMPARE(LocalNotificationSender::bodyText(name, true),
                 QStringLiteral("&lt;b&gt;小明&lt;/b&gt; &amp; 小红"));
    }
};

int main(int argc, char **argv)
{
    // Checked before anything else, because QTest would refuse the flag as an unknown option. The
    // count of 3 is the program, the flag and the path.
    if (argc == 3 && qstrcmp(argv[1], "--write-forever") == 0)
        return writeForever(QString::fromLocal8Bit(argv[2]));
    // A core application is enough: it gives the waits their event loop and needs no display.
    QCoreApplication app(argc, argv);
    TestLocalNotifications test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_local_notifications.moc"
