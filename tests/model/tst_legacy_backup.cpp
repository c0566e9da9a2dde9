/*
 * Checks a backup's path from raw bytes to upload: parsing and counting, the size limit, reading
 * from files and devices, reading on a worker thread, and importing through the model. Small
 * builders assemble JSON text, and a table of rows pairs such text with either expected counts or
 * a kind of failure. The reading tests then look at both halves of the result, the counts and the
 * bytes kept for upload. The import tests run the model against a local service and inspect the
 * requests it received, so they clear or count that request log at chosen points.
 */
#include "model/legacy_migration_preview.h"
#include "test_support.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTask>

using namespace Qt::StringLiterals;
using orvtest::await;
using orvtest::countRequests;
using orvtest::ServiceFixture;
using orvtest::waitForRequests;
using Preview = LegacyMigrationPreview;
using Failure = LegacyMigrationPreview::Failure;

// The table in parse_data() stores previews in a typed column, which needs this type known to Qt's
// meta-type system. The macro must stand at global scope, ahead of the first use of that column.
Q_DECLARE_METATYPE(LegacyMigrationPreview)

namespace {

// Unscoped, so a value converts to the int column that parse() fetches and can still serve as a
// case label there.
enum Outcome { counted, invalid, syntaxError, tooLarge };

// A backup with the three required sections; an empty argument leaves its section out.
QByteArray backup(const QByteArray &goals = "{}", const QByteArray &weeklys = "{}", const QByteArray &dailys = "{}",
                  const QByteArray &more = {})
{
    // Only sections with text become fields, so dropping one also drops its comma. backup("{}",
    // {}) gives {"goals":{},"dailys":{}}: still well-formed JSON, so a rejection is due to the
    // absent section and not to broken syntax.
    QByteArrayList fields;
    if (!goals.isEmpty())
        fields << "\"goals\":" + goals;
    if (!weeklys.isEmpty())
        fields << "\"weeklys\":" + weeklys;
    if (!dailys.isEmpty())
        fields << "\"dailys\":" + dailys;
    // Extra top-level members go in as raw text, so the caller writes them with quoted keys and
    // with commas between them, but without a leading comma.
    if (!more.isEmpty())
        fields << more;
    return '{' + fields.join(',') + '}';
}

// A backup whose only month plan holds the one item given.
QByteArray oneGoal(const QByteArray &item)
{
    return backup("{\"2024-03\":[" + item + "]}");
}

// Eight arguments share one type, so swapping two of them compiles silently. The order is that of
// the assignments below, and toString() prints the fields in the same order.
Preview counts(qint64 monthly, qint64 weekly, qint64 daily, qint64 tomorrow, qint64 summaries, qint64 calendars,
               qint64 recurring, qint64 anniversaries, const QStringList &unrecognized = {})
{
    Preview preview;
    preview.monthly = monthly;
    preview.weekly = weekly;
    preview.daily = daily;
    preview.tomorrow = tomorrow;
    preview.summaries = summaries;
    preview.calendars = calendars;
    preview.recurringItems = recurring;
    preview.anniversaries = anniversaries;
    preview.unrecognizedSections = unrecognized;
    return preview;
}

// Valid JSON of exactly `size` bytes: the three empty sections padded with spaces.
QByteArray paddedBackup(qint64 size)
{
    QByteArray data = "{\"goals\":{},\"weeklys\":{},\"dailys\":{}";
    // One byte is held back for the closing brace. The opening text takes 36 bytes, so a size of
    // 40 adds 3 spaces and the brace. The result has the exact size only from 37 bytes up.
    data += QByteArray(size - data.size() - 1, ' ');
    data += '}';
    return data;
}

// An endless source of spaces that records how it is read.
class EndlessDevice final : public QIODevice
{
public:
    // A negative failAfter means the device never fails.
    explicit EndlessDevice(bool sequential, qint64 failAfter = -1) : m_sequential(sequential), m_failAfter(failAfter)
    {
        // Unbuffered, so that QIODevice does no read-ahead of its own. The totals recorded in
        // readData() then reflect what the reader asked for.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return m_sequential; }
    // The file-like variant claims 2^40 bytes, far more than a test could deliver, while the
    // sequential one has no size to offer. A reader must therefore limit itself in both cases.
    qint64 size() const override { return m_sequential ? 0 : Q_INT64_C(1) << 40; }

    qint64 delivered = 0;
    qint64 largestRead = 0;

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The check comes before delivery, so a read that crosses the threshold still succeeds in
        // full and the next one fails. With a threshold of three chunks and chunk-sized reads,
        // three reads succeed and the fourth returns -1, QIODevice's sign for an error.
        if (m_failAfter >= 0 && delivered >= m_failAfter) {
            setErrorString(QStringLiteral("device gone"));
            return -1;
        }
        // Records the size requested, which shows whether the reader works in bounded pieces or
        // asks for everything at once.
        largestRead = qMax(largestRead, maxSize);
        std::memset(data, ' ', size_t(maxSize));
        delivered += maxSize;
        return maxSize;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    bool m_sequential;
    qint64 m_failAfter;
};

// Carries the result of readAsync() out of the coroutine. One member is filled per run: backup
// after a successful read, error after an exception.
struct AsyncOutcome
{
    std::optional<Preview::Backup> backup;
    std::exception_ptr error;
};

// Awaits the worker-thread read the way a screen does, keeping its error.
QCoro::Task<AsyncOutcome> readAsync(QString file)
{
    // The path parameter is taken by value, so it lives in the coroutine's frame and stays valid
    // while the read is suspended, even if the caller passed a temporary.
    AsyncOutcome outcome;
    try {
        outcome.backup = co_await Preview::readBackupAsync(file);
    } catch (...) {
        // Keeping the exception as a pointer lets a test wait for the task normally and rethrow
        // later, where it can check the exact type.
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

} // namespace

namespace QTest {
// QCOMPARE picks up this specialisation to print both previews when they differ. QTest frees the
// returned text with delete[], hence qstrdup() rather than a pointer into a temporary.
template <>
char *toString(const LegacyMigrationPreview &p)
{
    return qstrdup(QStringLiteral("monthly %1 weekly %2 daily %3 tomorrow %4 summaries %5 calendars %6 "
                                  "recurring %7 anniversaries %8 unrecognized [%9]")
                       .arg(p.monthly).arg(p.weekly).arg(p.daily).arg(p.tomorrow).arg(p.summaries)
                       .arg(p.calendars).arg(p.recurringItems).arg(p.anniversaries)
                       .arg(p.unrecognizedSections.join(u','))
                       .toUtf8()
                       .constData());
}
} // namespace QTest

// Each private slot runs as a test, and a slot named with _data fills the table for its namesake.
// Helpers must stay outside the slots section or QTest would run them too.
class TestLegacyBackup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<Preview>("expected");

        const Preview none = counts(0, 0, 0, 0, 0, 0, 0, 0);
        // Rows that expect a failure leave out the preview. They get a default one, which parse()
        // fetches but does not compare.
        auto row = [](const char *name, const QByteArray &json, Outcome outcome, const Preview &expected = {}) {
            // The streamed values must match the columns in number, order and type, which is why
            // the outcome is cast to int.
            QTest::newRow(name) << json << int(outcome) << expected;
        };

        // Wrapping and the top level
        row("three empty sections", backup(), counted, none);
        // The outer goals value of 7 would be refused if it were read, and the outer "extra" must
        // not be reported. Expecting one monthly item and only "legacy" proves that the inner
        // object alone counts.
        row("wrapped: inner sections only",
            "{\"clientVersion\":\"2.1\",\"goals\":7,\"extra\":[],\"orv\":" + backup("{\"m\":[\"a\"]}", "{}", "{}",
                                                                                     "\"legacy\":{}") + '}',
            counted, counts(1, 0, 0, 0, 0, 0, 0, 0, {QStringLiteral("legacy")}));
        // The sections beside "orv" are complete here, yet the backup is refused: once the key is
        // present there is no falling back to the outer object.
        row("orv holding text", "{\"orv\":\"x\",\"goals\":{},\"weeklys\":{},\"dailys\":{}}", invalid);
        row("orv holding null", "{\"orv\":null}", invalid);
        row("top-level array", "[" + backup() + "]", invalid);
        row("empty file", "", syntaxError);
        row("white space only", " \n", syntaxError);
        row("syntax error", "{\"goals\":{},", syntaxError);
        row("text after the object", backup() + "x", syntaxError);
        // Top-level scalars are expected as syntax errors, while the top-level array above is
        // well-formed but invalid. The two lead to different exception types.
        row("top-level number", "42", syntaxError);
        row("top-level text", "\"orv\"", syntaxError);
        row("top-level null", "null", syntaxError);

        // Required sections
        row("goals missing", backup({}), invalid);
        // Passing {} removes the key itself, unlike the rows further down, where the section is
        // there with the wrong type.
        row("weeklys missing", backup("{}", {}), invalid);
        row("dailys missing", backup("{}", "{}", {}), invalid);
        row("goals an array", backup("[]"), invalid);
        row("weeklys text", backup("{}", "\"w\""), invalid);
        // A null section is not treated as an empty one.
        row("dailys null", backup("{}", "{}", "null"), invalid);
        row("goals value not a list", backup("{\"m\":\"a\"}"), invalid);
        row("weeklys value an object", backup("{}", "{\"w\":{}}"), invalid);

        // Items
        row("items as texts and objects, summed over plans",
            backup("{\"2024-01\":[\"a\",\"\"],\"2024-02\":[{\"text\":\"c\"}],\"2024-03\":[]}",
                   "{\"2024-W01\":[\"w\",{\"text\":\"\",\"note\":1}]}"),
            counted, counts(3, 2, 0, 0, 0, 0, 0, 0));
        // An object item needs a "text" member holding a string, though that string may be empty.
        // In the row above, "a", "" and "c" make 3 monthly items, and "w" plus the empty text make
        // 2 weekly ones.
        row("empty object item", oneGoal("{}"), invalid);
        row("object item without text", oneGoal("{\"title\":\"a\"}"), invalid);
        row("object item with numeric text", oneGoal("{\"text\":1}"), invalid);
        row("number item", oneGoal("1"), invalid);
        row("null item", oneGoal("null"), invalid);
        row("list item", oneGoal("[\"a\"]"), invalid);
        // One unreadable item refuses the whole backup; the good items before it do not yield a
        // partial count.
        row("bad item after good ones", backup("{\"a\":[\"x\"],\"b\":[\"y\",false]}"), invalid);

        // Repeating items
        row("repeatOf empty", oneGoal("{\"text\":\"a\",\"repeatOf\":\"\"}"), counted, counts(1, 0, 0, 0, 0, 0, 0, 0));
        // A repeating item is counted twice over, once in its plan and once as recurring, so the
        // recurring figure is not a separate share of the total.
        row("repeatOf set", oneGoal("{\"text\":\"a\",\"repeatOf\":\"s1\"}"), counted, counts(1, 0, 0, 0, 0, 0, 1, 0));
        row("repeat unit none", oneGoal("{\"text\":\"a\",\"repeat\":{\"unit\":\"none\"}}"), counted,
            counts(1, 0, 0, 0, 0, 0, 0, 0));
        row("repeat unit empty", oneGoal("{\"text\":\"a\",\"repeat\":{\"unit\":\"\"}}"), counted,
            counts(1, 0, 0, 0, 0, 0, 0, 0));
        row("repeat unit weekly", oneGoal("{\"text\":\"a\",\"repeat\":{\"unit\":\"weekly\",\"interval\":2}}"),
            counted, counts(1, 0, 0, 0, 0, 0, 1, 0));
        // An empty repeatOf must not end the check early: the daily unit in "repeat" still makes
        // the item recurring.
        row("empty repeatOf falls back on repeat",
            oneGoal("{\"text\":\"a\",\"repeatOf\":\"\",\"repeat\":{\"unit\":\"daily\"}}"), counted,
            counts(1, 0, 0, 0, 0, 0, 1, 0));
        // Unlike a wrong "text", wrongly typed repeat data does not refuse the item. All four
        // items count as monthly and none as recurring.
        row("wrong types only stop repeating",
            backup("{\"m\":[{\"text\":\"a\",\"repeatOf\":5},{\"text\":\"b\",\"repeat\":\"weekly\"},"
                   "{\"text\":\"c\",\"repeat\":{\"unit\":1}},{\"text\":\"d\",\"repeatOf\":null}]}"),
            counted, counts(4, 0, 0, 0, 0, 0, 0, 0));
        row("text item never repeats", oneGoal("\"repeatOf\""), counted, counts(1, 0, 0, 0, 0, 0, 0, 0));

        // Day plans
        row("day plans, tomorrow lists and summaries",
            backup("{}", "{}",
                   "{\"2024-03-01\":{\"plan\":[\"a\",{\"text\":\"b\",\"repeatOf\":\"s\"}],"
                   "\"tomorrow\":[{\"text\":\"c\",\"repeat\":{\"unit\":\"monthly\"}}],\"summary\":\"好\"},"
                   "\"2024-03-02\":{\"summary\":\"  \\n\\t\"},"
                   "\"2024-03-03\":{\"summary\":\"\\u3000\"},"
                   "\"2024-03-04\":{\"plan\":[]},"
                   "\"2024-03-05\":{}}"),
            counted, counts(0, 0, 2, 1, 1, 0, 2, 0));
        // In the row above, "a" and "b" give 2 daily items and "c" gives 1 for tomorrow. Recurring
        // is 2, from the repeatOf on "b" and the monthly unit on "c". Only one summary counts,
        // since those made of white space, including the ideographic space U+3000, are blank.
        row("day entry not an object", backup("{}", "{}", "{\"2024-03-01\":[]}"), invalid);
        row("numeric summary", backup("{}", "{}", "{\"d\":{\"summary\":3}}"), invalid);
        // A null summary is refused, whereas a day with no summary at all is accepted.
        row("null summary", backup("{}", "{}", "{\"d\":{\"summary\":null}}"), invalid);
        row("plan not a list", backup("{}", "{}", "{\"d\":{\"plan\":\"a\"}}"), invalid);
        row("bad item in tomorrow", backup("{}", "{}", "{\"d\":{\"tomorrow\":[{}]}}"), invalid);

        // Calendars and special days
        row("calendars with and without the prefix",
            backup("{}", "{}", "{}",
                   "\"scheduleCalendars\":{\"cal-work\":{\"name\":\"工作\"},\"cal-\":{\"name\":\"\"},"
                   "\"work\":{\"name\":\"x\"},\"cal-a\":{},\"cal-b\":\"x\",\"cal-c\":{\"name\":1},"
                   "\"Cal-d\":{\"name\":\"y\"}}"),
            counted, counts(0, 0, 0, 0, 0, 2, 0, 0));
        // The row above counts 2 calendars: "cal-work" and "cal-", whose name is empty but is a
        // string. "work" and "Cal-d" lack the case-sensitive prefix, and the entries without a
        // textual name are skipped, not refused. Only a section of the wrong type, as here, fails
        // the backup.
        row("calendars a list", backup("{}", "{}", "{}", "\"scheduleCalendars\":[]"), invalid);
        row("calendars null", backup("{}", "{}", "{}", "\"scheduleCalendars\":null"), invalid);
        row("special days with blank names",
            backup("{}", "{}", "{}",
                   "\"specialDays\":[{\"name\":\"生日\"},{\"name\":\" \\n\"},{},{\"name\":2},{\"name\":\"x\"}]"),
            counted, counts(0, 0, 0, 0, 0, 0, 0, 2));
        // Objects with a blank, missing or numeric name are merely left out of the count, but an
        // entry that is no object refuses the backup.
        row("special day not an object", backup("{}", "{}", "{}", "\"specialDays\":[{\"name\":\"a\"},\"b\"]"),
            invalid);
        row("special days an object", backup("{}", "{}", "{}", "\"specialDays\":{}"), invalid);

        // Sections the reader does not know
        row("unknown sections sorted",
            backup("{}", "{}", "{}",
                   "\"zeta\":1,\"version\":3,\"alpha\":{},\"clientVersion\":\"x\",\"Beta\":[],\"_x\":null"),
            counted, counts(0, 0, 0, 0, 0, 0, 0, 0, {QStringLiteral("Beta"), QStringLiteral("_x"), QStringLiteral("alpha"), QStringLiteral("zeta")}));
        // UTF-16 order and code point order disagree here. U+1D49C starts with the surrogate D835,
        // which sorts before FF21 by code unit, yet U+FF21 is the smaller code point and must come
        // first.
        row("unknown sections in code point order",
            backup("{}", "{}", "{}", "\"\\ud835\\udc9c\":1,\"\\uff21\":1"), counted,
            counts(0, 0, 0, 0, 0, 0, 0, 0, {QString(QChar(0xff21)), QString::fromUcs4(U"\U0001D49C")}));
    }

    void parse()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, outcome);
        QFETCH(Preview, expected);

        switch (outcome) {
        case counted:
            QCOMPARE(Preview::parse(json), expected);
            break;
        case invalid:
            // The macro checks only the exception's type, so the text is parsed a second time to
            // look at the kind.
            QVERIFY_THROWS_EXCEPTION(Failure, Preview::parse(json));
            try {
                Preview::parse(json);
            } catch (const Failure &failure) {
                QCOMPARE(failure.kind(), Failure::invalid);
            }
            break;
        case syntaxError:
            QVERIFY_THROWS_EXCEPTION(Preview::SyntaxError, Preview::parse(json));
            break;
        }
    }

    void sizeLimit()
    {
        const QByteArray atLimit = paddedBackup(Preview::byteLimit);
        QCOMPARE(atLimit.size(), Preview::byteLimit);
        QCOMPARE(Preview::parse(atLimit), counts(0, 0, 0, 0, 0, 0, 0, 0));

        // One byte over is refused before the text is even read as JSON.
        for (const QByteArray &over : {paddedBackup(Preview::byteLimit + 1), QByteArray(Preview::byteLimit + 1, '[')}) {
            // The second input is nothing but opening brackets, which no JSON parser would accept.
            // Getting tooLarge for it shows that the size is checked first.
            try {
                Preview::parse(over);
                // QFAIL records the failure and returns from the test; it is not caught by the
                // handler below.
                QFAIL("a backup over the limit was accepted");
            } catch (const Failure &failure) {
                QCOMPARE(failure.kind(), Failure::tooLarge);
            }
        }
    }

    void readsFilesAtAndOverTheLimit()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString atLimit = dir.filePath(QStringLiteral("at-limit.json"));
        const QString overLimit = dir.filePath(QStringLiteral("over-limit.json"));
        QVERIFY(writeFile(atLimit, paddedBackup(Preview::byteLimit)));
        QVERIFY(writeFile(overLimit, paddedBackup(Preview::byteLimit + 1)));

        const Preview::Backup backup = Preview::readBackup(atLimit);
        QCOMPARE(backup.preview, counts(0, 0, 0, 0, 0, 0, 0, 0));
        // The padding is part of the kept bytes: an unwrapped backup is not trimmed.
        QCOMPARE(backup.bytes.size(), Preview::byteLimit);
        try {
            Preview::readBackup(overLimit);
            QFAIL("a file over the limit was accepted");
        } catch (const Failure &failure) {
            QCOMPARE(failure.kind(), Failure::tooLarge);
        }
    }

    void readingStopsOneBytePastTheLimit_data()
    {
        QTest::addColumn<bool>("sequential");
        QTest::newRow("file-like device") << false;
        QTest::newRow("sequential device") << true;
    }

    void readingStopsOneBytePastTheLimit()
    {
        QFETCH(bool, sequential);
        EndlessDevice device(sequential);
        try {
            Preview::readBackup(device);
            QFAIL("an endless source was accepted");
        } catch (const Failure &failure) {
            QCOMPARE(failure.kind(), Failure::tooLarge);
        }
        // The one extra byte is what tells a source that is too long from one that ends exactly at
        // the limit, and nothing beyond it may be fetched.
        QCOMPARE(device.delivered, Preview::byteLimit + 1);
        QVERIFY(device.largestRead <= Preview::chunkSize);
    }

    void readAndOpenErrorsPassThrough()
    {
        // The failure point must lie below the size limit, otherwise the reader would stop with
        // tooLarge before the device fails.
        EndlessDevice failing(true, 3 * Preview::chunkSize);
        QVERIFY_THROWS_EXCEPTION(Preview::FileError, Preview::readBackup(failing));

        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(Preview::FileError, Preview::readBackup(dir.filePath(QStringLiteral("missing.json"))));
        // A directory exists but cannot be opened as a file, so this takes the path of a failed
        // open, not of a missing name.
        QVERIFY_THROWS_EXCEPTION(Preview::FileError, Preview::readBackup(dir.path()));
    }

    void plainBackupIsUploadedByteForByte()
    {
        // A byte-order mark, odd spacing, an escape and a number form that re-serialising would change.
        QByteArray valid = "\xEF\xBB\xBF{ \"weeklys\" : {},\n  \"goals\": {\"m\": [\"caf\\u00e9\", \"x\"]},\n"
                           "  \"dailys\": {}, \"version\": 1.50 }\n";
        // QBuffer reads the array in place, so the array must outlive it and stay unchanged for
        // the comparison at the end.
        QBuffer buffer(&valid);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const Preview::Backup backup = Preview::readBackup(buffer);
        QCOMPARE(backup.preview.monthly, 2);
        QCOMPARE(backup.bytes, valid);
    }

    void wrappedBackupUploadsTheInnerObject()
    {
        // The version number lies above 2^53, where doubles can hold only even integers. An odd
        // value therefore shows whether it passed through a double on its way to the upload.
        QByteArray file = "{\"note\":\"外层\",\"orv\":{\"goals\":{\"m\":[\"a\",{\"text\":\"引号\\\"与\\\\\"}]},"
                          "\"weeklys\":{},\"dailys\":{},\"version\":12345678901234567,\"clientVersion\":\"2.0\"},"
                          "\"zzz\":[1,2]}";
        QBuffer buffer(&file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const Preview::Backup backup = Preview::readBackup(buffer);
        QCOMPARE(backup.preview.monthly, 2);
        // Neither the outer "note" and "zzz" nor the inner version fields may show up as
        // unrecognized.
        QVERIFY(backup.preview.unrecognizedSections.isEmpty());

        QJsonParseError error;
        const QJsonDocument uploaded = QJsonDocument::fromJson(backup.bytes, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // The input has no line break either, so one in the result would mean that the inner
        // object was written in indented form.
        QVERIFY(!backup.bytes.contains('\n'));
        // The expected object comes from parsing the file independently. Comparing objects rather
        // than bytes leaves the member order and spacing of the rewritten text open.
        const QJsonObject inner = QJsonDocument::fromJson(file).object().value(u"orv").toObject();
        QCOMPARE(uploaded.object(), inner);
        QCOMPARE(uploaded.object().value(u"version").toInteger(), Q_INT64_C(12345678901234567));
        QVERIFY(!uploaded.object().contains(u"note"));
        QCOMPARE(uploaded.object().value(u"goals")[u"m"][1][u"text"].toString(), QStringLiteral("引号\"与\\"));
    }

    void readsOnAWorkerAndReturnsTheOutcome()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.json"));
        const QString bad = dir.filePath(QStringLiteral("bad.json"));
        QVERIFY(writeFile(good, backup("{\"m\":[\"a\",\"b\"]}")));
        // Well-formed JSON with an item that lacks its text, so the error has to come from the
        // parsing step and not from the file access.
        QVERIFY(writeFile(bad, backup("{\"m\":[{}]}")));

        // waitFor() runs an event loop until the task ends, which lets the worker's result get
        // back to this thread.
        const AsyncOutcome read = QCoro::waitFor(readAsync(good));
        QVERIFY(!read.error);
        QCOMPARE(read.backup->preview.monthly, 2);
        try {
            std::rethrow_exception(QCoro::waitFor(readAsync(bad)).error);
        } catch (const Failure &failure) {
            QCOMPARE(failure.kind(), Failure::invalid);
        } catch (...) {
            // Without this handler, an exception of another type would leave the slot instead of
            // being reported as an ordinary test failure.
            QFAIL("an invalid backup was not reported as invalid");
        }
        QVERIFY_THROWS_EXCEPTION(Preview::FileError,
                                 std::rethrow_exception(QCoro::waitFor(readAsync(dir.filePath(u"none"_s))).error));
    }

    void failureTexts()
    {
        QCOMPARE(Failure(Failure::tooLarge).errorDescription(),
                 QStringLiteral("备份超过 10 MB，无法生成预览。没有上传或导入任何内容。"));
        QCOMPARE(Failure(Failure::invalid).errorDescription(),
                 QStringLiteral("这不是可识别的 ORV 备份，或其中有无法读取的记录。不会导入任何内容。"));
        // Failures compare by kind, so two different kinds must be unequal.
        QVERIFY(Failure(Failure::invalid) != Failure(Failure::tooLarge));
    }

    // The upload: the receipt's counts in words, every month to be fetched again, a full reload.
    void importSummarisesTheReceipt()
    {
        ServiceFixture f;
        f.signIn();
        const QString month = u"2024-03-01"_s;
        // Fetches the month once, so that the second call after the import can show whether the
        // model still regards it as loaded.
        await(f.model->prepareMonth(month));
        QCOMPARE(countRequests(f.service, "POST", u"v1/schedule/range"_s), 1);
        // Empties the request log, so that the counts below cover only what the import and later
        // calls send.
        f.service.clearRequests();

        // Holds 2 monthly, 1 weekly and 1 daily item, which make the 4 arrangements in the
        // message, plus 1 summary, 1 calendar and 1 special day. That is 7 records, the number
        // skipped when the same bytes are sent again.
        const QByteArray bytes =
            backup("{\"2024-03\":[\"读完一本书\",{\"text\":\"整理照片\"}]}", "{\"2024-03-04\":[\"跑步三次\"]}",
                   "{\"2024-03-05\":{\"plan\":[\"买菜\"],\"summary\":\"不错的一天\"}}",
                   "\"scheduleCalendars\":{\"cal-home\":{\"name\":\"家务\",\"color\":\"#34C759\"}},"
                   "\"specialDays\":[{\"name\":\"妈妈生日\",\"month\":5,\"day\":12}]");
        QVERIFY(await(f.model->importLegacy(bytes)));
        QCOMPARE(f.model->message(),
                 std::optional(u"已导入 4 项安排、1 条总结、1 个日历分类、1 个纪念日；跳过 0 条已有记录。"_s));
        QVERIFY(!f.model->busy());

        const QList<LocalService::Request> sent = f.service.requests();
        // Exactly two requests in this order: the upload first, then the reload that brings the
        // imported items into the model.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].method, QByteArray("POST"));
        QCOMPARE(sent[0].path, u"v1/schedule/import"_s);
        QCOMPARE(sent[0].body, bytes);
        QCOMPARE(sent[0].headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(sent[0].headers.value("authorization"), "Bearer " + f.store->token->toUtf8());
        QCOMPARE(sent[1].method, QByteArray("GET"));
        QCOMPARE(sent[1].path, u"v1/tasks"_s);
        QCOMPARE(f.model->tasks().size(), 4);
        QCOMPARE(f.model->calendars().size(), 1);
        QCOMPARE(f.model->anniversaries().size(), 1);

        // The month set was emptied: the month is fetched again.
        await(f.model->prepareMonth(month));
        QCOMPARE(countRequests(f.service, "POST", u"v1/schedule/range"_s), 1);

        // The same backup again: everything is already there.
        QVERIFY(await(f.model->importLegacy(bytes)));
        QCOMPARE(f.model->message(),
                 std::optional(u"已导入 0 项安排、0 条总结、0 个日历分类、0 个纪念日；跳过 7 条已有记录。"_s));
    }

    void importRefusedByTheService_data()
    {
        // An empty reply means that nothing is scripted, so the local service answers the upload
        // itself.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("the backup text") << QByteArray() << u"无法识别这份日程备份。"_s;
        // The text ends in a space, and the message must still have it: this reply is shown as
        // received.
        QTest::newRow("a near miss passes unchanged")
            << QByteArray("{\"error\":\"不是可识别的旧版 ORV 备份 \"}") << u"不是可识别的旧版 ORV 备份 "_s;
        // A refusal without an "error" member falls back on a general message.
        QTest::newRow("no text") << QByteArray("{}") << u"请求失败"_s;
    }

    void importRefusedByTheService()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        ServiceFixture f;
        f.signIn();
        if (!reply.isEmpty()) {
            LocalService::Reply scripted;
            scripted.status = 400;
            scripted.body = reply;
            f.service.scriptNext("POST", u"v1/schedule/import"_s, scripted);
        }
        // Well-formed JSON that is no backup: the service refuses it in its own words.
        QVERIFY(!await(f.model->importLegacy("{\"goals\":[]}")));
        QCOMPARE(f.model->message(), std::optional(message));
        // A refused backup must not sign the user out, and it triggers no reload, as the next line
        // checks.
        QVERIFY(f.model->profile());
        QCOMPARE(countRequests(f.service, "GET", u"v1/tasks"_s), 0);
    }

    void importStandsWhenTheReloadFails()
    {
        ServiceFixture f;
        f.signIn();
        LocalService::Reply failing;
        failing.status = 503;
        failing.body = "{\"error\":\"维护中\"}";
        // Scripted before the import, because the reload follows the upload within the same call.
        f.service.scriptNext("GET", u"v1/tasks"_s, failing);
        // The result stays true because the upload itself succeeded. Only the message changes,
        // showing the reload's error in place of the receipt.
        QVERIFY(await(f.model->importLegacy(backup("{\"2024-03\":[\"a\"]}"))));
        QCOMPARE(f.model->message(), std::optional(u"维护中"_s));
        QVERIFY(f.model->profile());
    }

    void importSendsNothingWithoutATokenOrWhileBusy()
    {
        ServiceFixture f;
        // No sign-in has happened yet, so there is no token to send; the call must fail before it
        // reaches the network.
        QVERIFY(!await(f.model->importLegacy(backup())));
        QCOMPARE(f.service.requests().size(), 0);

        f.signIn();
        LocalService::Reply held;
        // The held reply keeps the refresh unfinished, and so the model busy, until releaseHeld()
        // is called.
        held.hold = true;
        held.passThrough = true;
        f.service.scriptNext("GET", u"v1/tasks"_s, held);
        auto running = f.model->refresh();
        // Makes sure the refresh is really under way; otherwise the import might be tried before
        // the model is busy.
        QVERIFY(waitForRequests(f.service, "GET", u"v1/tasks"_s));
        // Cleared here so that an empty message after the refused import proves that the import
        // set none.
        f.model->setMessage(std::nullopt);
        // No wait for idleness: refused at once, silently.
        QVERIFY(!await(f.model->importLegacy(backup())));
        QCOMPARE(f.model->message(), std::nullopt);
        // The reply has to be released before the refresh is awaited, or the wait could not finish
        // normally.
        f.service.releaseHeld();
        QVERIFY(await(std::move(running)));
        QCOMPARE(countRequests(f.service, "POST", u"v1/schedule/import"_s), 0);
    }

private:
    // Returns whether the whole file was written (a full disk ends the test there, not later).
    [[nodiscard]] static bool writeFile(const QString &path, const QByteArray &data)
    {
        QFile file(path);
        // write() may only fill QFile's buffer, so flush() is needed for a failure of the disk to
        // show up in the result. The checks run left to right and stop at the first that fails.
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.flush();
    }
};

// Supplies a main() with a core application and no GUI, enough for the event loops the tests wait
// in. The include after it is needed because a Q_OBJECT class defined in a .cpp file has its moc
// output compiled along with it.
QTEST_GUILESS_MAIN(TestLegacyBackup)
#include "tst_legacy_backup.moc"
