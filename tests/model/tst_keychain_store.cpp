// Runs against a real Secret Service (scripts/with-keyring starts one on a private bus).
#include "model/saved_session_store.h"

#include <QTest>
#include <QThread>

#include <QCoroTask>

class TestKeychainStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        KeychainSessionStore().remove();
    }

    void storesReadsUpdatesAndDeletes()
    {
        KeychainSessionStore store;
        QCOMPARE(QCoro::waitFor(store.read()), std::nullopt);

        const QString token = QStringLiteral("tok-令牌-é-\U0001F511");
        store.store(token);
        QCOMPARE(QCoro::waitFor(store.read()), std::optional<QString>(token));

        store.store(QStringLiteral("second"));
        QCOMPARE(QCoro::waitFor(KeychainSessionStore().read()), std::optional<QString>(QStringLiteral("second")));

        // A delete asked after a store never overtakes it.
        store.store(QStringLiteral("third"));
        store.remove();
        QCOMPARE(QCoro::waitFor(store.read()), std::nullopt);
    }

    // An end asked under a token is kept beside it, for that token only, and goes with it. The
    // token's own item stays as it was, so that what an earlier version saved still restores.
    void keepsAnAskedEndWithItsToken()
    {
        KeychainSessionStore store;
        const QString token = QStringLiteral("tok-令牌");
        store.store(token);
        QCOMPARE(QCoro::waitFor(store.readAskedEnd(token)), std::nullopt);

        const SavedSessionStore::AskedEnd deletion{true, OrvAccountIdentity{QStringLiteral("alice"),
                                                                             QStringLiteral("138****0000")}};
        store.storeAskedEnd(token, deletion);
        QCOMPARE(QCoro::waitFor(KeychainSessionStore().readAskedEnd(token)), std::optional(deletion));
        QCOMPARE(QCoro::waitFor(store.readAskedEnd(QStringLiteral("another"))), std::nullopt);
        QCOMPARE(QCoro::waitFor(store.read()), std::optional<QString>(token));

        const SavedSessionStore::AskedEnd signOut{false, std::nullopt};
        store.storeAskedEnd(token, signOut);
        QCOMPARE(QCoro::waitFor(store.readAskedEnd(token)), std::optional(signOut));
        store.removeAskedEnd();
        QCOMPARE(QCoro::waitFor(store.readAskedEnd(token)), std::nullopt);
        QCOMPARE(QCoro::waitFor(store.read()), std::optional<QString>(token));

        store.storeAskedEnd(token, deletion);
        store.remove();
        QCOMPARE(QCoro::waitFor(store.read()), std::nullopt);
        QCOMPARE(QCoro::waitFor(store.readAskedEnd(token)), std::nullopt);
    }

    // The keyring's jobs run elsewhere; the model goes on where it asked.
    void readResumesOnTheAskingThread()
    {
        KeychainSessionStore store;
        store.store(QStringLiteral("thread"));
        QThread *resumedOn = nullptr;
        std::optional<QString> token;
        const auto reading = [&]() -> QCoro::Task<> {
            token = co_await store.read();
            resumedOn = QThread::currentThread();
        };
        QCoro::waitFor(reading());
        QCOMPARE(token, std::optional<QString>(QStringLiteral("thread")));
        QCOMPARE(resumedOn, QThread::currentThread());
    }
};

QTEST_GUILESS_MAIN(TestKeychainStore)
#include "tst_keychain_store.moc"
