// The anniversary reminder scheduler against the local notification centre over a store in a
// temporary folder, with a fixed clock in Asia/Shanghai; and its reminders through the sessions of
// a model on the local service.

#include "model/orv_model.h"
#include "notifications/local_notification_center.h"
#include "settings/native_reminder_scheduler.h"
#include "test_support.h"

#include <QCoroSignal>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(NativeAnniversary)

namespace {

const QTimeZone kShanghai("Asia/Shanghai");

QDateTime at(int year, int month, int day, int hour)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), kShanghai);
}

NativeAnniversary anniversary(const QString &id, const QString &name, qint64 month, qint64 day,
                              QList<qint64> advances, std::optional<qint64> year = std::nullopt)
{
    NativeAnniversary a;
    a.id = id;
    a.name = name;
    a.calendar = QStringLiteral("solar");
    a.year = year;
    a.month = month;
    a.day = day;
    a.advances = std::move(advances);
    return a;
}

LocalNotificationRequest foreignRequest(int index)
{
    LocalNotificationRequest request;
    request.identifier = QStringLiteral("other-%1").arg(index);
    request.title = QStringLiteral("other");
    request.body = QStringLiteral("other");
    request.trigger = {2026, 5, 1, 12, 0};
    return request;
}

LocalNotificationRequest ownRequest(const QString &id)
{
    LocalNotificationRequest request = foreignRequest(0);
    request.identifier = NativeReminderScheduler::kIdentifierPrefix + id;
    return request;
}

// "identifier|body|yyyy-mm-dd hh:mm" of each own request, in the order they were stored.
QStringList describeOwn(const QList<LocalNotificationRequest> &requests)
{
    QStringList lines;
    for (const LocalNotificationRequest &request : requests) {
        if (!request.identifier.startsWith(NativeReminderScheduler::kIdentifierPrefix))
            continue;
        const LocalNotificationTrigger &t = request.trigger;
        lines.append(QStringLiteral("%1|%2|%3-%4-%5 %6:%7")
                         .arg(request.identifier, request.body)
                         .arg(t.year, 4, 10, QLatin1Char('0'))
                         .arg(t.month, 2, 10, QLatin1Char('0'))
                         .arg(t.day, 2, 10, QLatin1Char('0'))
                         .arg(t.hour, 2, 10, QLatin1Char('0'))
                         .arg(t.minute, 2, 10, QLatin1Char('0')));
    }
    return lines;
}

// A store whose next change waits, while held, until the test lets it go on.
class HeldStore : public LocalNotificationStore
{
public:
    using LocalNotificationStore::LocalNotificationStore;

    bool update(const std::function<bool(QList<LocalNotificationRequest> &)> &change) override
    {
        if (held) {
            entered.release();
            resume.acquire();
        }
        ++updates;
        return LocalNotificationStore::update(change);
    }

    std::atomic<bool> held = false;
    std::atomic<int> updates = 0;
    QSemaphore entered;
    QSemaphore resume;
};

// Holds the status probe until opened, so that calls overlap.
class Gate : public QObject
{
    Q_OBJECT
public:
    bool held = false;
    void open()
    {
        held = false;
        Q_EMIT opened();
    }
Q_SIGNALS:
    void opened();
};

struct Fixture
{
    explicit Fixture(QDateTime now)
    {
        store = std::make_shared<HeldStore>(folder.filePath(QStringLiteral("pending.json")));
        centre = std::make_unique<LocalNotificationCenter>(store, [this]() { return probe(); });
        NativeReminderScheduler::Clock clock;
        clock.now = [this, now] {
            if (beforePlanning)
                beforePlanning();
            return now;
        };
        clock.zone = [] { return kShanghai; };
        scheduler = std::make_unique<NativeReminderScheduler>(centre.get(), clock);
    }

    ~Fixture()
    {
        // A failed check must not leave the worker waiting.
        store->held = false;
        store->resume.release(100);
    }

    QCoro::Task<bool> probe()
    {
        ++probes;
        if (gate.held)
            co_await qCoro(&gate, &Gate::opened);
        co_return allowed;
    }

    void seed(const QList<LocalNotificationRequest> &requests)
    {
        QVERIFY(store->update([&](QList<LocalNotificationRequest> &pending) {
            pending = requests;
            return true;
        }));
    }

    // What the store holds once every queued change has landed.
    QList<LocalNotificationRequest> pending() { return orvtest::await(centre->pendingRequests()); }

    QTemporaryDir folder;
    std::shared_ptr<HeldStore> store;
    std::unique_ptr<LocalNotificationCenter> centre;
    std::unique_ptr<NativeReminderScheduler> scheduler;
    Gate gate;
    bool allowed = true;
    int probes = 0;
    // Runs when a refresh reads the clock, just before it plans the days.
    std::function<void()> beforePlanning;
};

// One anniversary on each of 70 days from 2 March on, reminded on the day.
QList<NativeAnniversary> manyAnniversaries()
{
    QList<NativeAnniversary> list;
    QDate day(2026, 3, 2);
    for (int i = 0; i < 70; ++i, day = day.addDays(1))
        list.append(anniversary(QStringLiteral("M%1").arg(i), QStringLiteral("纪念%1").arg(i),
                                day.month(), day.day(), {0}));
    return list;
}

// The accounts that the own requests name, one per request.
QStringList ownAccounts(const QList<LocalNotificationRequest> &requests)
{
    QStringList accounts;
    for (const LocalNotificationRequest &request : requests) {
        if (request.identifier.startsWith(NativeReminderScheduler::kIdentifierPrefix))
            accounts.append(request.account);
    }
    return accounts;
}

// A scheduler that follows a model signed in as alice on the local service, where bob has an
// account too.
struct SessionFixture : Fixture
{
    static inline const QString bob = QStringLiteral("bob");

    SessionFixture()
        : Fixture(at(2026, 3, 1, 10))
    {
        service.service.createAccount(bob, QStringLiteral("bob-password-1"), QStringLiteral("13900000000"));
        scheduler->followSessions(service.model.get());
        service.signIn();
    }

    void signInAs(const QString &account)
    {
        service.store->token = service.service.issueToken(account);
        orvtest::await(service.model->restoreSavedSession());
        QVERIFY(service.model->profile());
    }

    orvtest::ServiceFixture service;
};

// Who signs in after alice's refused session, besides alice and bob.
const QString anotherPhone = QStringLiteral("alice, another phone");
const QString registeredAnew = QStringLiteral("alice, registered anew");

const NativeAnniversary kBirthday =
    anniversary(QStringLiteral("A1"), QStringLiteral("生日"), 3, 10, {0});

} // namespace

Q_DECLARE_METATYPE(OrvModel::SessionEnd)

class TestReminderScheduler : public QObject
{
    Q_OBJECT

private slots:
    void budgetIsSharedWithOtherOrigins_data()
    {
        QTest::addColumn<int>("foreign");
        QTest::addColumn<int>("expectedOwn");
        QTest::newRow("none pending") << 0 << 60;
        QTest::newRow("4 of another origin") << 4 << 56;
        QTest::newRow("60 of another origin") << 60 << 0;
        QTest::newRow("61 of another origin") << 61 << 0;
    }

    void budgetIsSharedWithOtherOrigins()
    {
        QFETCH(int, foreign);
        QFETCH(int, expectedOwn);
        Fixture f(at(2026, 3, 1, 10));
        QList<LocalNotificationRequest> seeded;
        for (int i = 0; i < foreign; ++i)
            seeded.append(foreignRequest(i));
        // An own request whose day no longer has a reminder.
        seeded.append(ownRequest(QStringLiteral("gone-2026-04-01-a0")));
        f.seed(seeded);

        QVERIFY(orvtest::await(f.scheduler->refresh(manyAnniversaries(), true)));

        const QList<LocalNotificationRequest> pending = f.pending();
        const QStringList own = describeOwn(pending);
        QCOMPARE(own.size(), expectedOwn);
        QCOMPARE(pending.size() - own.size(), foreign); // the others are all kept
        for (const QString &line : own)
            QVERIFY2(!line.contains(QLatin1String("gone")), qPrintable(line));
        // Earliest days first.
        if (expectedOwn > 0) {
            QCOMPARE(own.first(),
                     QStringLiteral("orv-anniversary-M0-2026-03-02-a0|纪念0|2026-03-02 09:00"));
            QCOMPARE(own.last(), QStringLiteral("orv-anniversary-M%1-%2-a0|纪念%1|%2 09:00")
                                     .arg(expectedOwn - 1)
                                     .arg(QDate(2026, 3, 2).addDays(expectedOwn - 1)
                                              .toString(QStringLiteral("yyyy-MM-dd"))));
        }
    }

    void requestsFollowTheAdvancesAndTheClock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<NativeAnniversary>("anniversary");
        QTest::addColumn<QStringList>("expected");

        const NativeAnniversary twoAdvances =
            anniversary(QStringLiteral("A1"), QStringLiteral("名字"), 3, 10, {0, 7}, 2000);
        QTest::newRow("advances 0 and 7")
            << at(2026, 3, 1, 10) << twoAdvances
            << QStringList{
                   QStringLiteral("orv-anniversary-A1-2026-03-03-a7|提前 7 天 · 名字 · 26 周年|2026-03-03 09:00"),
                   QStringLiteral("orv-anniversary-A1-2026-03-10-a0|名字 · 26 周年|2026-03-10 09:00"),
                   QStringLiteral("orv-anniversary-A1-2027-03-03-a7|提前 7 天 · 名字 · 27 周年|2027-03-03 09:00"),
                   QStringLiteral("orv-anniversary-A1-2027-03-10-a0|名字 · 27 周年|2027-03-10 09:00"),
               };
        const NativeAnniversary onTheDay =
            anniversary(QStringLiteral("D"), QStringLiteral("生日"), 3, 10, {0});
        QTest::newRow("pressed at 10:00 on the day")
            << at(2026, 3, 10, 10) << onTheDay
            << QStringList{QStringLiteral("orv-anniversary-D-2027-03-10-a0|生日|2027-03-10 09:00")};
        QTest::newRow("pressed at 08:00 on the day")
            << at(2026, 3, 10, 8) << onTheDay
            << QStringList{QStringLiteral("orv-anniversary-D-2026-03-10-a0|生日|2026-03-10 09:00"),
                           QStringLiteral("orv-anniversary-D-2027-03-10-a0|生日|2027-03-10 09:00")};
        QTest::newRow("without advances")
            << at(2026, 3, 1, 10)
            << anniversary(QStringLiteral("N"), QStringLiteral("无"), 3, 10, {}) << QStringList{};
        QTest::newRow("advance 7 only: no event-day request")
            << at(2026, 3, 5, 10)
            << anniversary(QStringLiteral("S"), QStringLiteral("七"), 3, 10, {7})
            << QStringList{QStringLiteral("orv-anniversary-S-2027-03-03-a7|提前 7 天 · 七|2027-03-03 09:00")};
        NativeAnniversary midAutumn =
            anniversary(QStringLiteral("L"), QStringLiteral("中秋"), 8, 15, {0});
        midAutumn.calendar = QStringLiteral("lunar");
        QTest::newRow("lunar: the civil day of the lunar date")
            << at(2026, 3, 1, 10) << midAutumn
            << QStringList{QStringLiteral("orv-anniversary-L-2026-09-25-a0|中秋|2026-09-25 09:00")};
        // 400 days after 1 March 2026 is 5 April 2027; the day after is out of reach.
        QTest::newRow("400 days ahead is included")
            << at(2026, 3, 1, 8) << anniversary(QStringLiteral("E"), QStringLiteral("末"), 4, 5, {0})
            << QStringList{QStringLiteral("orv-anniversary-E-2026-04-05-a0|末|2026-04-05 09:00"),
                           QStringLiteral("orv-anniversary-E-2027-04-05-a0|末|2027-04-05 09:00")};
        QTest::newRow("401 days ahead is not")
            << at(2026, 3, 1, 8) << anniversary(QStringLiteral("F"), QStringLiteral("外"), 4, 6, {0})
            << QStringList{QStringLiteral("orv-anniversary-F-2026-04-06-a0|外|2026-04-06 09:00")};
    }

    void requestsFollowTheAdvancesAndTheClock()
    {
        QFETCH(QDateTime, now);
        QFETCH(NativeAnniversary, anniversary);
        QFETCH(QStringList, expected);
        Fixture f(now);
        QVERIFY(orvtest::await(f.scheduler->refresh({anniversary}, true)));
        const QList<LocalNotificationRequest> pending = f.pending();
        QCOMPARE(describeOwn(pending), expected);
        for (const LocalNotificationRequest &request : pending) {
            QCOMPARE(request.title, QStringLiteral("岚序手账 · 纪念日提醒"));
            QVERIFY(request.sound);
        }
    }

    void deniedRemovesOwnRequestsAndAddsNone_data()
    {
        QTest::addColumn<bool>("requestAccess");
        QTest::addColumn<int>("probes");
        QTest::newRow("asking first") << true << 2;
        QTest::newRow("not asking") << false << 1;
    }

    void deniedRemovesOwnRequestsAndAddsNone()
    {
        QFETCH(bool, requestAccess);
        QFETCH(int, probes);
        Fixture f(at(2026, 3, 1, 10));
        f.allowed = false;
        f.seed({foreignRequest(1), ownRequest(QStringLiteral("A1-2026-03-10-a0"))});

        QVERIFY(!orvtest::await(f.scheduler->refresh(manyAnniversaries(), requestAccess)));

        const QList<LocalNotificationRequest> pending = f.pending();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().identifier, QStringLiteral("other-1"));
        QCOMPARE(f.probes, probes);
    }

    void allowedWithoutAnniversariesOnlyRemoves()
    {
        Fixture f(at(2026, 3, 1, 10));
        f.seed({foreignRequest(1), ownRequest(QStringLiteral("A1-2026-03-10-a0"))});
        QVERIFY(orvtest::await(f.scheduler->refresh({}, true)));
        const QList<LocalNotificationRequest> pending = f.pending();
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.first().identifier, QStringLiteral("other-1"));
    }

    void aCallSupersededBeforeRemovingReturnsFalse()
    {
        Fixture f(at(2026, 3, 1, 10));
        f.seed({foreignRequest(1), ownRequest(QStringLiteral("old-2026-04-01-a0"))});
        f.gate.held = true;
        std::optional<bool> first;
        std::optional<bool> second;
        auto run = [](orv::GuardedTask<bool> task, std::optional<bool> *result) -> QCoro::Task<> {
            *result = co_await task;
        };
        auto a = run(f.scheduler->refresh(manyAnniversaries(), true), &first);
        auto b = run(f.scheduler->refresh({anniversary(QStringLiteral("B"), QStringLiteral("乙"), 3, 10, {0})}, true),
                     &second);
        f.gate.open();
        QVERIFY(orvtest::waitUntil([&] { return first && second; }));
        QCOMPARE(*first, false);
        QCOMPARE(*second, true);
        QCOMPARE(describeOwn(f.pending()),
                 (QStringList{QStringLiteral("orv-anniversary-B-2026-03-10-a0|乙|2026-03-10 09:00"),
                              QStringLiteral("orv-anniversary-B-2027-03-10-a0|乙|2027-03-10 09:00")}));
    }

    // Reminders go with the session of the account that scheduled them: a sign-out (whatever the
    // service answered) or the account's deletion removes them; a session the service refused
    // keeps them for the same account; another account signing in removes them.
    void remindersGoWithTheirAccount_data()
    {
        QTest::addColumn<OrvModel::SessionEnd>("ending");
        QTest::addColumn<int>("logoutStatus");
        QTest::addColumn<QString>("next"); // who signs in afterwards, if anyone
        QTest::addColumn<int>("kept");
        using End = OrvModel::SessionEnd;
        QTest::newRow("signed out") << End::signedOut << 200 << QString() << 0;
        QTest::newRow("signed out, the logout refused") << End::signedOut << 401 << QString() << 0;
        QTest::newRow("signed out, alice again") << End::signedOut << 200 << "alice" << 0;
        QTest::newRow("account deleted") << End::accountDeleted << 0 << QString() << 0;
        QTest::newRow("refused (expired)") << End::refused << 0 << QString() << 2;
        QTest::newRow("refused, alice again") << End::refused << 0 << "alice" << 2;
        QTest::newRow("refused, then bob") << End::refused << 0 << "bob" << 0;
        // A login name is no person: the service let a new account take alice's name.
        QTest::newRow("refused, alice's login under another phone") << End::refused << 0 << anotherPhone << 0;
        QTest::newRow("refused, alice's login registered anew") << End::refused << 0 << registeredAnew << 0;
    }

    void remindersGoWithTheirAccount()
    {
        QFETCH(OrvModel::SessionEnd, ending);
        QFETCH(int, logoutStatus);
        QFETCH(QString, next);
        QFETCH(int, kept);
        SessionFixture f;
        f.seed({foreignRequest(1)});
        QVERIFY(orvtest::await(f.scheduler->refresh({kBirthday}, true)));
        QCOMPARE(ownAccounts(f.pending()), (QStringList{u"alice"_s, u"alice"_s}));

        OrvModel *model = f.service.model.get();
        switch (ending) {
        case OrvModel::SessionEnd::signedOut:
            if (logoutStatus != 200)
                f.service.service.scriptNext("POST", u"v1/logout"_s, orvtest::failureReply(logoutStatus, u"登录已过期"_s));
            orvtest::await(model->logOut());
            break;
        case OrvModel::SessionEnd::accountDeleted:
            QVERIFY(orvtest::await(model->deleteAccount(orvtest::ServiceFixture::password, u"alice"_s)));
            break;
        case OrvModel::SessionEnd::refused:
            f.service.service.scriptNext("GET", u"v1/tasks"_s, orvtest::failureReply(401, u"登录已过期"_s));
            orvtest::await(model->refresh(true));
            break;
        }
        QVERIFY(!model->profile());
        QCOMPARE(model->lastSessionEnd(), ending);
        if (next == anotherPhone) {
            f.service.service.createAccount(u"alice"_s, orvtest::ServiceFixture::password, u"13700000007"_s);
            f.signInAs(u"alice"_s);
        } else if (next == registeredAnew) {
            f.service.registerAnew(u"13700000007"_s);
        } else if (!next.isEmpty()) {
            f.signInAs(next);
        }

        // The file read back: the other origin's request stays whatever happens.
        const QList<LocalNotificationRequest> pending = f.pending();
        QCOMPARE(ownAccounts(pending), QStringList(kept, u"alice"_s));
        QCOMPARE(pending.size() - kept, 1);
        if (kept && !next.isEmpty()) {
            // Alice's next press replaces them as before, under her name.
            QVERIFY(orvtest::await(f.scheduler->refresh({kBirthday}, true)));
            QCOMPARE(ownAccounts(f.pending()), QStringList(2, u"alice"_s));
        }
    }

    // A deletion whose outcome was unknown when the app quit ends at the next start, once the
    // service refuses the restored session: alice's reminders go then, before any profile came.
    void aDeletionAskedBeforeARestartRemovesTheReminders()
    {
        SessionFixture f;
        f.seed({foreignRequest(1)});
        QVERIFY(orvtest::await(f.scheduler->refresh({kBirthday}, true)));
        QCOMPARE(ownAccounts(f.pending()), (QStringList{u"alice"_s, u"alice"_s}));
        f.service.service.scriptNext("POST", u"v1/schedule/account/delete"_s, orvtest::failureReply(504, u"网关超时"_s));
        QVERIFY(!orvtest::await(f.service.model->deleteAccount(orvtest::ServiceFixture::password, u"alice"_s)));
        QVERIFY(f.service.model->profile());

        auto kept = std::make_unique<MemorySessionStore>();
        kept->token = f.service.store->token;
        kept->askedEnd = f.service.store->askedEnd;
        OrvModel restarted(std::move(kept), OrvAPI(f.service.service.baseUrl()), orvtest::quickTiming());
        f.scheduler->followSessions(&restarted);
        f.service.service.scriptNext("GET", u"v1/tasks"_s, orvtest::failureReply(401, u"登录已过期"_s));
        orvtest::await(restarted.restoreSavedSession());
        QCOMPARE(restarted.lastSessionEnd(), OrvModel::SessionEnd::accountDeleted);
        const QList<LocalNotificationRequest> pending = f.pending();
        QCOMPARE(ownAccounts(pending), QStringList());
        QCOMPARE(pending.size(), 1);
    }

    // A new login name within the session takes the reminders along, so that the same account
    // finds them after a refused session; what an earlier version left without a name goes at
    // the next sign-in.
    void aNewLoginNameKeepsTheReminders()
    {
        SessionFixture f;
        LocalNotificationRequest unnamed = ownRequest(QStringLiteral("old-2026-04-01-a0"));
        QVERIFY(orvtest::await(f.scheduler->refresh({kBirthday}, true)));
        QVERIFY(orvtest::await(f.service.model->updateLogin(u"alice2"_s, orvtest::ServiceFixture::password, {})));
        QCOMPARE(f.service.model->profile()->account, u"alice2"_s);
        QCOMPARE(ownAccounts(f.pending()), QStringList(2, u"alice2"_s));
        QCOMPARE(f.scheduler->account(), u"alice2"_s);

        QVERIFY(f.store->update([&](QList<LocalNotificationRequest> &pending) {
            pending.append(unnamed);
            return true;
        }));
        f.service.service.scriptNext("GET", u"v1/tasks"_s, orvtest::failureReply(401, u"登录已过期"_s));
        orvtest::await(f.service.model->refresh(true));
        QCOMPARE(ownAccounts(f.pending()), (QStringList{u"alice2"_s, u"alice2"_s, QString()}));
        f.signInAs(u"alice2"_s);
        QCOMPARE(ownAccounts(f.pending()), QStringList(2, u"alice2"_s));
    }

    // A file of an earlier version names alice without her phone: a session restored from its
    // saved token (which no refusal ended) keeps her reminders and records her phone on them; a
    // sign-in, which may be a new account under her login, does not.
    void remindersWithoutAPhone_data()
    {
        QTest::addColumn<bool>("restored");
        QTest::newRow("restored") << true;
        QTest::newRow("signed in") << false;
    }

    void remindersWithoutAPhone()
    {
        QFETCH(bool, restored);
        SessionFixture f;
        OrvModel *model = f.service.model.get();
        const QString phone = *model->profile()->maskedPhone;
        f.service.service.scriptNext("GET", u"v1/tasks"_s, orvtest::failureReply(401, u"登录已过期"_s));
        orvtest::await(model->refresh(true));
        // The first sign-in's own clean-up of the file lands before the file of the earlier
        // version is put in place (the worker keeps the order of calls).
        QVERIFY(f.pending().isEmpty());
        LocalNotificationRequest earlier = ownRequest(QStringLiteral("A1-2026-03-10-a0"));
        earlier.account = u"alice"_s;
        f.seed({earlier});

        if (restored) {
            f.signInAs(u"alice"_s);
        } else {
            orvtest::await(model->authenticate(u"v1/login/password"_s,
                                               QJsonObject{{"account", "alice"},
                                                           {"password", orvtest::ServiceFixture::password}}));
            QVERIFY(model->profile());
        }
        const QList<LocalNotificationRequest> pending = f.pending();
        QCOMPARE(ownAccounts(pending), restored ? QStringList{u"alice"_s} : QStringList());
        if (restored)
            QCOMPARE(pending.constFirst().accountPhone, std::optional<QString>(phone));
    }

    // A run still adding when the user signs out adds nothing after it.
    void aSignOutStopsARunStillAdding()
    {
        SessionFixture f;
        std::optional<bool> result;
        auto run = [](orv::GuardedTask<bool> task, std::optional<bool> *done) -> QCoro::Task<> {
            *done = co_await task;
        };
        // The sign-in's own clean-up of the file goes first (the worker keeps the order of calls).
        orvtest::await(f.centre->pendingRequests());
        f.store->updates = 0;
        f.store->held = true;
        auto pressed = run(f.scheduler->refresh(manyAnniversaries(), true), &result);
        QVERIFY(orvtest::waitUntil([&] { return f.store->entered.available() > 0; }));
        orvtest::await(f.service.model->logOut());
        QVERIFY(!f.service.model->profile());
        f.store->held = false;
        f.store->resume.release();
        QVERIFY(orvtest::waitUntil([&] { return result.has_value(); }));
        QVERIFY(ownAccounts(f.pending()).isEmpty());
        // The run's one addition and the sign-out's removal of it.
        QCOMPARE(f.store->updates.load(), 2);
    }

    void aNewerCallStopsTheAddsOfAnOlderOne()
    {
        Fixture f(at(2026, 3, 1, 10));
        std::optional<bool> first;
        std::optional<bool> second;
        auto run = [](orv::GuardedTask<bool> task, std::optional<bool> *result) -> QCoro::Task<> {
            *result = co_await task;
        };
        f.store->held = true;
        auto a = run(f.scheduler->refresh(manyAnniversaries(), true), &first);
        // The older call waits for its first addition when the newer one begins.
        QVERIFY(orvtest::waitUntil([&] { return f.store->entered.available() > 0; }));
        auto b = run(f.scheduler->refresh({anniversary(QStringLiteral("B"), QStringLiteral("乙"), 3, 10, {0})}, true),
                     &second);
        f.store->held = false;
        f.store->resume.release();
        QVERIFY(orvtest::waitUntil([&] { return first && second; }));
        QCOMPARE(*first, true);
        QCOMPARE(*second, true);
        // The older call's one addition, the newer call's removal of it and its two additions.
        QCOMPARE(f.store->updates.load(), 4);
        QCOMPARE(describeOwn(f.pending()),
                 (QStringList{QStringLiteral("orv-anniversary-B-2026-03-10-a0|乙|2026-03-10 09:00"),
                              QStringLiteral("orv-anniversary-B-2027-03-10-a0|乙|2027-03-10 09:00")}));
    }

    // The scheduler or the centre goes during each wait of a refresh: the probe, the pending list
    // (queued behind a change the store holds), the planning on the scheduler's worker, and an
    // addition (held by the store). The scheduler's going ends the call there (ObjectGone); the
    // centre's going ends it as finding the centre gone does. Either way the store receives no
    // change after the one that was waiting.
    void objectGoesDuringAWait_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<bool>("schedulerGoes");
        QTest::addColumn<QString>("ends");
        QTest::addColumn<int>("updates");
        QTest::addColumn<int>("own");
        const QString gone = QStringLiteral("ObjectGone");
        const QString no = QStringLiteral("false");
        const QString yes = QStringLiteral("true");
        QTest::newRow("scheduler, asking the probe") << QStringLiteral("probe") << true << gone << 0 << 0;
        QTest::newRow("scheduler, reading the pending list") << QStringLiteral("read") << true << gone << 1 << 0;
        QTest::newRow("scheduler, planning the days") << QStringLiteral("plan") << true << gone << 0 << 0;
        QTest::newRow("scheduler, adding a request") << QStringLiteral("add") << true << gone << 1 << 1;
        QTest::newRow("centre, asking the probe") << QStringLiteral("probe") << false << no << 0 << 0;
        QTest::newRow("centre, reading the pending list") << QStringLiteral("read") << false << no << 1 << 0;
        QTest::newRow("centre, adding a request") << QStringLiteral("add") << false << yes << 1 << 1;
    }

    void objectGoesDuringAWait()
    {
        QFETCH(QString, wait);
        QFETCH(bool, schedulerGoes);
        QFETCH(QString, ends);
        QFETCH(int, updates);
        QFETCH(int, own);
        Fixture f(at(2026, 3, 1, 10));
        f.seed({foreignRequest(1)});
        const int seeded = f.store->updates;
        const auto destroy = [&f, schedulerGoes] {
            if (schedulerGoes)
                f.scheduler.reset();
            else
                f.centre.reset(); // waits for the work queued on it
        };

        if (wait == QLatin1String("probe")) {
            f.gate.held = true;
        } else if (wait == QLatin1String("read")) {
            f.store->held = true;
            f.centre->removePendingRequests({QStringLiteral("unknown")});
        } else if (wait == QLatin1String("add")) {
            f.store->held = true;
        } else {
            // Queued now, it runs before the planning's end is seen.
            f.beforePlanning = [destroy] { QMetaObject::invokeMethod(QCoreApplication::instance(), destroy, Qt::QueuedConnection); };
        }
        QCoro::Task<std::optional<bool>> refresh = orv::unlessGone(f.scheduler->refresh(manyAnniversaries(), true));
        if (f.store->held)
            QVERIFY(orvtest::waitUntil([&] { return f.store->entered.available() > 0; }));
        f.store->held = false;
        f.store->resume.release();
        if (wait != QLatin1String("plan"))
            destroy();
        f.gate.open();
        QVERIFY(orvtest::waitUntil([&] { return refresh.isReady(); }));
        const std::optional<bool> result = orvtest::await(std::move(refresh));
        QCOMPARE(result ? QVariant(*result).toString() : QStringLiteral("ObjectGone"), ends);
        QCOMPARE(f.store->updates - seeded, updates);
        QCOMPARE(describeOwn(f.store->read()).size(), own);
    }
};

QTEST_GUILESS_MAIN(TestReminderScheduler)
#include "tst_reminder_scheduler.moc"
