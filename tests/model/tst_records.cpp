/*
 * Checks how JSON replies become typed records, and the small rules those records carry
 * themselves. Bodies are put together as raw text by task() and taskList(), so that a test can
 * write literals and repeated keys that a JSON library would not produce, and then go through
 * decodeReply(), which either returns a full value or throws DecodeError. Two further tests
 * measure the memory a thread holds after a large reply, once on a plain pool thread and once
 * through ReplyDecoder. Their figures rely on initTestCase() having set up the allocator first.
 */
#include "model/allocator_tuning.h"
#include "model/orv_json.h"
#include "model/orv_records.h"
#include "model/reply_decoder.h"
#include "test_support.h"

#include <QTest>
#include <QThreadPool>

#include <limits>

#include <malloc.h>

using orv::decodeReply;

namespace {

// A valid task with one field replaced by `field` (a JSON "key": value fragment) or removed.
QByteArray task(const QByteArray &field = {}, const QByteArray &without = {})
{
    // The values are raw JSON, so strings bring their own quotes. These six keys are enough for a
    // task to decode.
    QList<QPair<QByteArray, QByteArray>> fields = {
        {"id", "\"t1\""}, {"day", "\"2026-03-05\""}, {"title", "\"写周报\""},
        {"done", "false"}, {"version", "3"},         {"scope", "\"daily\""},
    };
    QByteArray out = "{";
    for (const auto &[key, value] : fields) {
        // A default is left out when the fragment starts with the same key: for "done":1 the
        // default done is skipped and the fragment added at the end. Just the fragment's first key
        // is compared, and one that matches no default is simply added.
        if (key == without || (!field.isEmpty() && field.startsWith('"' + key + "\":")))
            continue;
        out += '"' + key + "\":" + value + ',';
    }
    if (!field.isEmpty())
        out += field + ',';
    // Each part written above ends in a comma, so exactly one is left over here.
    out.chop(1);
    return out + '}';
}

// The extra text goes in after the profile and must begin with its own comma.
QByteArray taskList(const QByteArray &tasks, const QByteArray &extra = {})
{
    return "{\"tasks\":[" + tasks + "],\"profile\":{\"account\":\"alice\"}" + extra + "}";
}

// A snapshot of 20,000 tasks, about 1.7 MB.
QByteArray largeTaskList()
{
    QByteArray tasks;
    for (int i = 0; i < 20000; ++i) {
        if (i)
            tasks += ',';
        // The fragment replaces the default id, so the ids run from task-0 to task-19999 without
        // repeats.
        tasks += task("\"id\":\"task-" + QByteArray::number(i) + "\"");
    }
    return taskList(tasks);
}

// What the allocator holds for the program: the heap in use and the mapped blocks. With the
// app's settings (one arena) that is every thread's.
qint64 heldBytes()
{
    // uordblks counts heap bytes in use and hblkhd the bytes in mapped blocks, so freed memory
    // that the allocator merely keeps is not included. The result is signed because callers
    // subtract two readings and the later one may be smaller.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

} // namespace

// QTest calls initTestCase() once before the first test, so the allocator settings are in place
// before the memory tests start their threads.
class TestRecords : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // As the app runs: one arena, so that the figures below are every thread's.
    void initTestCase() { orv::tuneAllocator(); }

    void decodesTaskList_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("decodes");

        QTest::newRow("optional lists missing") << taskList(task()) << true;
        // For an optional field null means absent; the row with a null title shows that a required
        // one does not get this leniency.
        QTest::newRow("hidden null is absent") << taskList(task("\"hidden\":null")) << true;
        QTest::newRow("hidden as text fails") << taskList(task("\"hidden\":\"x\"")) << false;
        QTest::newRow("unknown scope fails") << taskList(task("\"scope\":\"year\"")) << false;
        QTest::newRow("required key missing") << taskList(task({}, "title")) << false;
        QTest::newRow("required key null") << taskList(task("\"title\":null")) << false;
        // One bad task fails the whole reply; the two good ones before it are not returned as a
        // partial list.
        QTest::newRow("bad task after good ones")
            << taskList(task() + ',' + task() + ',' + task("\"done\":1")) << false;
        QTest::newRow("bool as number fails") << taskList(task("\"done\":0")) << false;
        QTest::newRow("int as fraction fails") << taskList(task("\"version\":1.5")) << false;
        QTest::newRow("int as text fails") << taskList(task("\"version\":\"1\"")) << false;
        // This is 2^63, one more than the largest qint64.
        QTest::newRow("int past 64 bits fails") << taskList(task("\"version\":9223372036854775808")) << false;
        // What counts is the value and not the spelling: 1.0 is 1 and 1e2 is 100, while 1.5 above
        // has no whole value.
        QTest::newRow("int written 1.0 decodes") << taskList(task("\"version\":1.0")) << true;
        QTest::newRow("int written 1e2 decodes") << taskList(task("\"version\":1e2")) << true;
        // As a double this underflows to 0 and would pass for a whole number, so the literal
        // itself has to be judged.
        QTest::newRow("int written 1e-400 fails") << taskList(task("\"version\":1e-400")) << false;
        // The nearest double is exactly 1, so a check made after conversion would miss the
        // fraction.
        QTest::newRow("int with a fraction rounded away fails")
            << taskList(task("\"version\":1.00000000000000000001")) << false;
        QTest::newRow("int written 1e19 fails") << taskList(task("\"version\":1e19")) << false;
        // The same literal that fails as a version does no harm under a key the record does not
        // know.
        QTest::newRow("unknown key holding 1e-400 ignored") << taskList(task("\"weight\":1e-400")) << true;
        // chopped(1) takes off the closing brace so that a second done can be written after the
        // first. Passing it to task() would not do, since that replaces the default.
        QTest::newRow("task key twice fails") << taskList(task().chopped(1) + ",\"done\":true}") << false;
        QTest::newRow("task key twice, same value, fails") << taskList(task().chopped(1) + ",\"done\":false}") << false;
        QTest::newRow("task key twice, null both times, fails")
            << taskList(task("\"hidden\":null").chopped(1) + ",\"hidden\":null}") << false;
        // No default starts with k1, so both copies reach the body. Repeats are refused even for
        // keys that are otherwise ignored.
        QTest::newRow("unknown task key twice fails") << taskList(task("\"k1\":1,\"k1\":1")) << false;
        QTest::newRow("unknown key twice past the eighth fails")
            << taskList(task("\"k1\":1,\"k2\":2,\"k3\":3,\"k4\":4,\"k5\":5,\"k6\":6,\"k7\":7,\"k8\":8,"
                             "\"k9\":9,\"k10\":10,\"k10\":10"))
            << false;
        QTest::newRow("profile key twice fails")
            << QByteArray("{\"tasks\":[],\"profile\":{\"account\":\"a\",\"account\":\"b\"}}") << false;
        QTest::newRow("top-level key twice fails")
            << QByteArray("{\"tasks\":[],\"tasks\":[],\"profile\":{\"account\":\"a\"}}") << false;
        // The repeated k2 lies ten keys after its first use, so comparing neighbours would not
        // find it. The next row is the counterpart: a long object without repeats must still
        // decode.
        QTest::newRow("key twice in a long object fails")
            << taskList(task("\"k1\":1,\"k2\":2,\"k3\":3,\"k4\":4,\"k5\":5,\"k6\":6,\"k7\":7,\"k8\":8,"
                             "\"k9\":9,\"k10\":10,\"k11\":11,\"k12\":12,\"k2\":2"))
            << false;
        QTest::newRow("long object without repeats") << taskList(task("\"k1\":1,\"k2\":2,\"k3\":3,\"k4\":4,"
                                                                       "\"k5\":5,\"k6\":6,\"k7\":7,\"k8\":8,"
                                                                       "\"k9\":9,\"k10\":10,\"k11\":11"))
                                                  << true;
        // An empty body is an error and not an empty list.
        QTest::newRow("empty body") << QByteArray() << false;
        QTest::newRow("occurrences as object fail")
            << taskList(task(), ",\"anniversaryOccurrences\":{\"a\":{\"id\":\"a\",\"version\":1}}") << false;
        // Leaving out the anniversaries is allowed, but once present they must be valid all the
        // way down: the text "2" among the numbers fails the whole reply.
        QTest::newRow("bad advance deep in a list fails")
            << taskList(task(), ",\"anniversaries\":[{\"id\":\"n\",\"version\":1,\"name\":\"生日\","
                                "\"calendar\":\"solar\",\"month\":3,\"day\":8,\"advances\":[1,\"2\"],"
                                "\"visible\":true}]")
            << false;
        // The default task has no recurrence and decodes, so the object is optional, but a given
        // one must be complete.
        QTest::newRow("recurrence missing interval fails")
            << taskList(task("\"recurrence\":{\"unit\":\"daily\"}")) << false;
        QTest::newRow("profile with extra keys")
            << QByteArray("{\"tasks\":[],\"profile\":{\"account\":\"a\",\"plan\":\"pro\",\"x\":[1]}}") << true;
        QTest::newRow("profile missing fails") << QByteArray("{\"tasks\":[]}") << false;
        QTest::newRow("not json") << QByteArray("<html>oops</html>") << false;
        QTest::newRow("top-level array") << QByteArray("[]") << false;
    }

    void decodesTaskList()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, decodes);
        // Starts as true and is cleared by DecodeError alone. An exception of another type is not
        // caught here and fails the test instead of passing as a refusal.
        bool decoded = true;
        try {
            decodeReply<OrvTaskList>(body);
        } catch (const DecodeError &) {
            decoded = false;
        }
        QCOMPARE(decoded, decodes);
    }

    void keepsValuesExactly()
    {
        // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; read through
        // a double it would become 9007199254740992.
        const OrvTaskList list = decodeReply<OrvTaskList>(taskList(
            task("\"version\":9007199254740993") + ',' + task("\"hidden\":null"),
            ",\"summaries\":[],\"preferences\":{\"version\":2,\"repeatColor\":\"#FF0000\"}"));
        QCOMPARE(list.tasks.size(), 2);
        QCOMPARE(list.tasks[0].version, Q_INT64_C(9007199254740993));
        QCOMPARE(list.tasks[0].title, QStringLiteral("写周报"));
        QCOMPARE(list.tasks[1].hidden, std::nullopt);
        // A list sent empty stays distinct from one that was not sent, which is nullopt as for the
        // calendars below.
        QVERIFY(list.summaries && list.summaries->isEmpty());
        QCOMPARE(list.calendars, std::nullopt);
        QCOMPARE(list.anniversaryOccurrences, std::nullopt);
        QCOMPARE(list.preferences->repeatColor, std::optional<QString>(QStringLiteral("#FF0000")));
    }

    // Numbers written with a fraction or an exponent count by the value of their literal.
    void readsWholeNumberLiteralsExactly_data()
    {
        QTest::addColumn<QByteArray>("literal");
        QTest::addColumn<qint64>("value");
        QTest::newRow("2.50e1") << QByteArray("2.50e1") << Q_INT64_C(25);
        QTest::newRow("-0.0") << QByteArray("-0.0") << Q_INT64_C(0);
        // Zero stays zero under any exponent, so this is whole although 1e-400 is not.
        QTest::newRow("0e-400") << QByteArray("0e-400") << Q_INT64_C(0);
        QTest::newRow("1E+2") << QByteArray("1E+2") << Q_INT64_C(100);
        // Moving the point two places gives 9223372036854775807, the very last value that fits; a
        // rounded intermediate would overflow.
        QTest::newRow("largest") << QByteArray("92233720368547758.07e2") << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << QByteArray("-9.223372036854775808e18") << std::numeric_limits<qint64>::min();
        QTest::newRow("beyond doubles") << QByteArray("9007199254740993.0") << Q_INT64_C(9007199254740993);
    }

    // The default version is dropped and the literal written last, unquoted. The title holds text
    // that looks like numbers and an escaped quote, so code that searches the body for number
    // literals must follow escapes to know where the string ends.
    void readsWholeNumberLiteralsExactly()
    {
        QFETCH(QByteArray, literal);
        QFETCH(qint64, value);
        // The string beside the number keeps its digits and dots as they are.
        const QByteArray body = task("\"title\":\"1.5e1 \\\" 2.0\"", "version").chopped(1) + ",\"version\":" + literal + '}';
        const OrvTaskList list = decodeReply<OrvTaskList>(taskList(body));
        QCOMPARE(list.tasks[0].version, value);
        QCOMPARE(list.tasks[0].title, QStringLiteral("1.5e1 \" 2.0"));
    }

    // A worker thread that decoded a snapshot of tens of thousands of tasks keeps no buffers
    // sized for it: the app's pool threads each decode some of the replies, and each would
    // otherwise hold several times the largest reply it ever read, for good.
    void largeReplyLeavesNoDecoderBuffers()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator does not report to mallinfo2");
#else
        const QByteArray body = largeTaskList();
        // Keeps the limit below meaningful: with a body this large, a single kept copy of it would
        // already exceed the allowed growth of 1,000,000 bytes.
        QVERIFY(body.size() > 1'500'000);
        QThreadPool pool;
        pool.setExpiryTimeout(-1); // the thread, and what it keeps, outlive the decode
        // Read after the body was built, so the body is in both readings and drops out of the
        // difference.
        const qint64 before = heldBytes();
        qsizetype decoded = 0;
        // The decoded list is a temporary that is destroyed inside the job, and just its size gets
        // out, so the records do not count as kept memory. The captured references stay valid
        // because waitForDone() blocks until the job has ended.
        pool.start([&] { decoded = decodeReply<OrvTaskList>(body).tasks.size(); });
        pool.waitForDone(-1);
        QCOMPARE(decoded, 20000);
        const qint64 grown = heldBytes() - before;
        QVERIFY2(grown < 1'000'000, qPrintable(QString::number(grown)));
#endif
    }

    // The app's decoder thread keeps its buffers from one large reply to the next, so that a
    // decode finds its memory in place, and lets go of them once it has decoded nothing for a
    // while: then it holds no more than a thread that never decoded.
    void decoderKeepsItsBuffersOnlyWhileInUse()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's allocator does not report to mallinfo2");
#else
        const QByteArray body = largeTaskList();
        const qint64 before = heldBytes();
        // The 200 ms are the idle time after which the buffers are let go, kept short so that the
        // last check comes quickly.
        ReplyDecoder decoder(std::chrono::milliseconds(200));
        const auto decode = [&decoder, &body] {
            // The decoder hands its own buffers to the job, and the job passes them on to
            // decodeReply(). Returning just the size lets the list die on the decoder's thread, so
            // what remains afterwards is the buffers.
            return decoder.run([&body](orv::DecodeBuffers &buffers) {
                return decodeReply<OrvTaskList>(body, buffers).tasks.size();
            });
        };
        // Waited for without QFuture::result(), which would run a job not yet started on this
        // thread instead.
        QFuture<qsizetype> first = decode();
        QTRY_VERIFY_WITH_TIMEOUT(first.isFinished(), orvtest::patienceMs);
        QCOMPARE(first.result(), 20000);
        const qint64 kept = heldBytes() - before;
        // The lower bound proves that the buffers really are kept, without which the release
        // checked at the end would show nothing.
        QVERIFY2(kept > 10'000'000, qPrintable(QString::number(kept)));
        // The second reply of the same size is read into the same buffers.
        QFuture<qsizetype> second = decode();
        QTRY_VERIFY_WITH_TIMEOUT(second.isFinished(), orvtest::patienceMs);
        QCOMPARE(second.result(), 20000);
        const qint64 again = heldBytes() - before;
        // A second set of buffers would add about as much again as the first, far more than the
        // 1,000,000 bytes allowed here.
        QVERIFY2(again < kept + 1'000'000, qPrintable(QStringLiteral("%1 after %2").arg(again).arg(kept)));
        // The macro evaluates the reading again and again until it falls below the limit or ten
        // seconds pass, since the release happens on another thread at its own time.
        QTRY_VERIFY2_WITH_TIMEOUT(heldBytes() - before < 1'000'000, qPrintable(QString::number(heldBytes() - before)),
                                  10000);
#endif
    }

    // Null is accepted just where the caller asks for an optional; the same text decoded as the
    // plain record throws.
    void phoneProofNullIsNone()
    {
        QCOMPARE(decodeReply<std::optional<OrvPhoneProof>>("null"), std::nullopt);
        QCOMPARE(decodeReply<std::optional<OrvPhoneProof>>("{\"proof\":\"p\",\"expiresIn\":300}")->expiresIn, 300);
        QVERIFY_THROWS_EXCEPTION(DecodeError, decodeReply<OrvPhoneProof>("null"));
        QVERIFY_THROWS_EXCEPTION(DecodeError, decodeReply<OrvOK>("null"));
    }

    void equalityTellsAbsentFromFalse()
    {
        // hidden is not named in the initialiser and so starts out absent. Setting it to false on
        // one side makes the two unequal, though neither task is hidden.
        OrvTask a{QStringLiteral("t"), QStringLiteral("2026-03-05"), QStringLiteral("x"), false, 1, PlanScope::daily};
        OrvTask b = a;
        QCOMPARE(a, b);
        b.hidden = false;
        QVERIFY(a != b);
        a.hidden = false;
        QCOMPARE(a, b);
    }

    void tint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        // This is #0071E3, and it is also the fallback for text that cannot be read as a colour.
        const QColor blue(0, 113, 227);
        QTest::newRow("six digits") << "#FF8000" << QColor(255, 128, 0);
        QTest::newRow("lower case") << "#0071e3" << blue;
        QTest::newRow("empty") << "" << blue;
        QTest::newRow("only the hash") << "#" << blue;
        QTest::newRow("first character dropped whatever it is") << "x00FF00" << QColor(0, 255, 0);
        // The digits are one number, not doubled per channel: fff is 0x000FFF, which gives red 0,
        // green 15 and blue 255.
        QTest::newRow("three digits read as a number") << "#fff" << QColor(0, 15, 255);
        QTest::newRow("not hex") << "#zz" << blue;
        // This row and the next two hold forms that lenient number parsers accept: a prefix, a
        // leading blank and a sign. Here they give the fallback.
        QTest::newRow("0x prefix") << "#0x12" << blue;
        QTest::newRow("blank") << "# 12" << blue;
        QTest::newRow("sign") << "#+12" << blue;
        QTest::newRow("above 32 bits") << "#1FFFFFFFF" << blue;
        // The value fits in 32 bits, so the top byte is masked off: 0xFF0071E3 becomes 0x0071E3.
        // The row above needs 33 bits and falls back instead.
        QTest::newRow("eight digits masked") << "#FF0071E3" << blue;
    }

    void tint()
    {
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        QCOMPARE(NativeCalendar::tint(text), colour);
    }

    // Raw values are matched with their case, so "Week" is unknown. Repeat options are pairs of a
    // stored value and a label, and their number and order depend on the scope.
    void scopesAndRules()
    {
        QCOMPARE(PlanScope::fromRawValue(u"week"), std::optional<PlanScope>(PlanScope::week));
        QCOMPARE(PlanScope::fromRawValue(u"Week"), std::nullopt);
        QCOMPARE(PlanScope(PlanScope::month).title(), QStringLiteral("本月计划"));
        const auto week = NativeRepeatRule::options(PlanScope::week);
        QCOMPARE(week.size(), 2);
        QCOMPARE(week.first().first, QStringLiteral("none"));
        QCOMPARE(NativeRepeatRule::options(PlanScope::daily).last().second, QStringLiteral("年"));
    }

    void generatedAnniversaryIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("generated");
        QTest::newRow("row id") << "ann1-2025-03-08-a0" << true;
        QTest::newRow("reminder row") << "ann1-2025-03-08-a2" << true;
        // The id contains "-a", but that alone is not enough; the task's day has to come right
        // before it.
        QTest::newRow("-a without the day") << "task-abc" << false;
        QTest::newRow("another day") << "ann1-2025-03-09-a0" << false;
    }

    void generatedAnniversaryIds()
    {
        QFETCH(QString, id);
        QFETCH(bool, generated);
        // The day is the same for every row, so the outcome depends on the id alone: 2025-03-09 in
        // the id does not match this day.
        OrvTask t{id, QStringLiteral("2025-03-08"), QStringLiteral("x"), false, 0, PlanScope::daily};
        QCOMPARE(t.isGeneratedAnniversary(), generated);
    }
};

// QColor is a plain value type, so the tint tests need no GUI application either.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
