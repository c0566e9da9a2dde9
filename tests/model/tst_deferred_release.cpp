// A large list let go of is freed over the turns of the event loop that follow, not in the call
// that lets go of it, and every element is freed in the end; a small list, or one another holder
// still shares, goes at once.

#include "model/deferred_release.h"
#include "test_support.h"

#include <QTest>

namespace {

// Counts the copies of it alive.
struct Counted
{
    static inline int alive = 0;
    Counted() { ++alive; }
    Counted(const Counted &) { ++alive; }
    Counted &operator=(const Counted &) = default;
    ~Counted() { --alive; }
};

} // namespace

class TestDeferredRelease : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QCOMPARE(Counted::alive, 0); }

    void largeListGoesInLaterTurns()
    {
        orv::releaseInPieces(QList<Counted>(200'000));
        // Nothing of it was freed in the call; it is all freed once the loop has run.
        QCOMPARE(Counted::alive, 200'000);
        QVERIFY(orvtest::waitUntil([] { return Counted::alive == 0; }));
    }

    void smallOrSharedListGoesAtOnce()
    {
        orv::releaseInPieces(QList<Counted>(orv::detail::piecewiseFrom - 1));
        QCOMPARE(Counted::alive, 0);

        QList<Counted> kept(200'000);
        orv::releaseInPieces(QList<Counted>(kept));
        QCOMPARE(Counted::alive, 200'000);
        QVERIFY(orvtest::letQueuedCallsRun());
        QCOMPARE(kept.size(), 200'000); // the other holder's list is whole
        kept.clear();
        QCOMPARE(Counted::alive, 0);
    }
};

QTEST_GUILESS_MAIN(TestDeferredRelease)
#include "tst_deferred_release.moc"
