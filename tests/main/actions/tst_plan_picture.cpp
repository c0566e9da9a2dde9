// The plan picture: what goes into it (hidden items, items being deleted, anniversary rows, the
// summary draft over the stored summary), the rendering (width, background, the 15,000-pixel
// limit, the summary box of an empty summary), the default file name, the save dialog, and the
// whole "截图" run against the local service (the next month fetched on a month's last day, the
// PNG written and read back, cancel, a write that fails, a second run refused meanwhile).

#include "main/actions/native_capture_saver.h"
#include "main/actions/plan_picture.h"
#include "main_screen_fixture.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <QCoroTimer>

using namespace Qt::StringLiterals;

namespace {

// Follows a plan picture from the screen's state to a file: PlanPicture gathers the day's lists
// and summary into a NativeCapturePlan, and NativeCaptureSaver draws that as an image, asks for a
// path and writes a PNG. Content tests seed the local service and read the plan back; rendering
// tests build plans by hand and need no service. For whole runs, saveCapture is given a replaced
// save step or path chooser, so that a test decides when and how it ends. The savingCapture flag
// is on during a run, and the outcome arrives as the model's message.
QJsonObject seeded(const QString &id, const QString &day, const QString &scope, bool hidden = false, bool done = false)
{
    QJsonObject json{{"id", id},     {"day", day},        {"title", u"事项 "_s + id},
                     {"done", done}, {"version", 1},      {"scope", scope}};
    // The key is left out unless the item is hidden, so ordinary items reach the model without any
    // "hidden" field.
    if (hidden)
        json.insert("hidden", true);
    return json;
}

// Keeps the order of the rows, so comparing the result checks their sequence as well as which ones
// are there.
QStringList ids(const QList<NativeCaptureRow> &rows)
{
    QStringList list;
    for (const NativeCaptureRow &row : rows)
        list.append(row.id);
    return list;
}

// Alice's March 2026, seen on Monday 9 March.
struct Picture : orvtest::MainScreenFixture
{
    Picture()
    {
        // Every list has an item that belongs and others that must not appear with it: m-other is
        // April's, w-other is from the week before, starting 2 March, and t1 is due on the 10th,
        // so it belongs to tomorrow. The "hidden" and "deleting" ids are for the filters.
        alice().tasks = {seeded("m1", "2026-03-01", "month"), seeded("m-hidden", "2026-03-01", "month", true),
                         seeded("m-other", "2026-04-01", "month"), seeded("w1", "2026-03-09", "week", false, true),
                         seeded("w-other", "2026-03-02", "week"),      seeded("d1", "2026-03-09", "daily"),
                         seeded("d-hidden", "2026-03-09", "daily", true), seeded("d-deleting", "2026-03-09", "daily"),
                         seeded("t1", "2026-03-10", "daily")};
        alice().summaries = {QJsonObject{{"id", "2026-03-09"}, {"text", "存好的总结"}, {"version", 2}}};
        alice().anniversaries = {orvtest::anniversaryJson(u"ann-1"_s, u"妈妈生日"_s, 3, 9)};
        // Comes last, so that the items, summary and anniversary are already in the service when
        // the session starts.
        signIn();
    }
};

// Puts all rows in one list. The title is long enough to wrap, so the height grows by more than
// one text line per row, and `done` alternates so that both looks are drawn.
NativeCapturePlan longPlan(int count)
{
    QList<NativeCaptureRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({QString::number(i), u"很长的一条事项，写满一整行还要再折一行才能放下所有的文字内容"_s, i % 2 == 0});
    return NativeCapturePlan(u"2026年3月9日"_s, rows, {}, {}, {}, {});
}

} // namespace

class TestPlanPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsLeaveOutHiddenAndDeletingItems()
    {
        Picture f;
        f.context.itemActions->insertPendingDeletion(u"d-deleting"_s);
        // A month item is marked as well as a day item, because the two kinds of list treat a
        // pending deletion differently.
        f.context.itemActions->insertPendingDeletion(u"m1"_s);
        // No window is needed here, as capturePlan only collects data and opens no dialog.
        PlanPicture picture(f.context, nullptr);
        const NativeCapturePlan plan = picture.capturePlan();

        QCOMPARE(plan.dateTitle, u"2026年3月9日"_s);
        // Month and week plans keep an item being deleted; the day lists do not.
        QCOMPARE(ids(plan.monthly), QStringList{u"m1"_s});
        QCOMPARE(ids(plan.weekly), QStringList{u"w1"_s});
        QVERIFY(plan.weekly.constFirst().done);
        // Three daily items are seeded for the 9th. The hidden one and the one being deleted drop
        // out, leaving d1, and the anniversary row makes two.
        QCOMPARE(plan.today.size(), 2);
        QCOMPARE(plan.today.at(0).id, u"d1"_s);
        QVERIFY(plan.today.at(1).id.startsWith(u"ann-1-2026-03-09-a"_s)); // the anniversary row follows
        QCOMPARE(ids(plan.tomorrow), QStringList{u"t1"_s});
        QCOMPARE(plan.summary, u"存好的总结"_s);
    }

    void hiddenAnniversaryRowLeftOut()
    {
        Picture f;
        PlanPicture picture(f.context, nullptr);
        // The anniversary row is not a seeded task with a known id, so it is taken from the model:
        // with an empty second argument it is the first row returned for that day.
        const OrvTask row = [&] {
            const QList<OrvTask> rows = f.model().dailyScheduleRows(QDate(2026, 3, 9), {});
            return rows.constFirst();
        }();
        QVERIFY(orvtest::await(f.model().changeAnniversaryOccurrence(row, QJsonObject{{"hidden", true}})));
        // d-deleting appears this time because nothing was marked for deletion in this test.
        QCOMPARE(ids(picture.capturePlan().today), (QStringList{u"d1"_s, u"d-deleting"_s}));
    }

    void draftWinsOverStoredSummary()
    {
        Picture f;
        // Drafts are keyed by day. This one carries the number 2, the same as the stored summary's
        // version, and has to win although a stored text exists.
        f.context.summary->setSummaryDrafts({{u"2026-03-09"_s, SummaryDraft{u"还没存的草稿"_s, 2}}});
        PlanPicture picture(f.context, nullptr);
        QCOMPARE(picture.capturePlan().summary, u"还没存的草稿"_s);
        f.context.summary->setSummaryDrafts({});
        // The 10th has neither a draft nor a stored summary, so the plan must come out empty and
        // not keep the text of the 9th.
        f.context.navigation->setDay(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
        QCOMPARE(picture.capturePlan().summary, QString());
    }

    void defaultFileName_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("date") << PlanPicture::dateTitle(QDate(2026, 3, 9)) << u"岚序手账-2026年3月9日.png"_s;
        // Slashes and colons become hyphens, since a slash would be taken as a folder in the path:
        // "2026/3/9 10:30" gives "2026-3-9 10-30". The space stays.
        QTest::newRow("separators") << u"2026/3/9 10:30"_s << u"岚序手账-2026-3-9 10-30.png"_s;
    }
    void defaultFileName()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QCOMPARE(NativeCaptureSaver::proposedFileName(NativeCapturePlan(title, {}, {}, {}, {}, {})), name);
    }

    void rendersAtTwiceTheSizeOnPaper()
    {
        const NativeCapturePlan plan(u"2026年3月9日"_s, {{"a", u"读书"_s, true}}, {}, {{"b", u"写周报"_s, false}}, {},
                                     u"今天不错"_s);
        const std::optional<QImage> image = NativeCaptureSaver::renderImage(plan);
        QVERIFY(image);
        // The plan is 430 units wide and is drawn at scale 2, which gives 860 pixels.
        QCOMPARE(image->width(), 860);
        // A partial pixel at the bottom is rounded up so that nothing is cut off. The tiny amount
        // taken away first keeps floating-point noise, such as 1200.0000001, from adding an extra
        // row.
        QCOMPARE(image->height(), int(std::ceil(plan.measure() * 2 - 1e-6)));
        // The corner lies outside the cards, so it shows the background alone.
        QCOMPARE(image->pixelColor(1, 1).rgb(), NativeCapturePlan::paper.rgb());
        // The cards are white.
        QCOMPARE(image->pixelColor(430, int(plan.measure() * 2) - 60).rgb(), QColor(Qt::white).rgb());
    }

    void longPlanStaysUnderTheLimit()
    {
        const NativeCapturePlan plan = longPlan(400);
        // At scale 2, 7500 units fill exactly 15,000 pixels. The plan must be taller than that, or
        // the limit would not come into play.
        QVERIFY(plan.measure() > 7500);
        const std::optional<QImage> image = NativeCaptureSaver::renderImage(plan);
        QVERIFY(image);
        QCOMPARE(image->height(), NativeCaptureSaver::maximumPixelHeight);
        QVERIFY(image->width() < 860);
        // Past the limit the scale is 15000 divided by the plan's height, and the width shrinks
        // with it to keep the proportions. A plan 10,000 units high would get scale 1.5 and a
        // width of 645.
        QCOMPARE(image->width(), int(std::ceil(430 * (15000.0 / plan.measure()) - 1e-6)));
    }

    void emptySummaryKeepsItsBox()
    {
        const NativeCapturePlan empty(u"2026年3月9日"_s, {}, {}, {}, {}, {});
        // An empty summary gets a text area of 38 with 9 above and below, 56 in all; four written
        // lines must need more than that.
        QCOMPARE(empty.summaryBoxHeight(), qreal(9 + 38 + 9));
        const NativeCapturePlan written(u"2026年3月9日"_s, {}, {}, {}, {}, u"一\n二\n三\n四"_s);
        QVERIFY(written.summaryBoxHeight() > 56);
        // A row more makes the picture taller; an empty list still takes the room of its line.
        QVERIFY(longPlan(1).measure() > empty.measure());
    }

    void saveWritesThePng()
    {
        Picture f;
        QTemporaryDir dir;
        int asked = 0;
        QString proposedName;
        const QString path = dir.filePath(u"图.png"_s);
        // The real save runs here, with only the dialog replaced, so the drawing, the writing and
        // the message are all exercised.
        PlanPicture picture(f.context, nullptr, [&](NativeCapturePlan plan) {
            return NativeCaptureSaver::save(std::move(plan),
                                            [&](QString, QString name) -> QCoro::Task<std::optional<QString>> {
                                                ++asked;
                                                proposedName = name;
                                                co_return path;
                                            });
        });
        orvtest::await(picture.saveCapture());
        QCOMPARE(asked, 1);
        QCOMPARE(proposedName, u"岚序手账-2026年3月9日.png"_s);
        // The message gives the file's name without its folder.
        QCOMPARE(f.model().message(), std::optional<QString>(u"截图已保存：图.png"_s));
        QImage image;
        // The format is named explicitly, so loading succeeds only if the content really is PNG,
        // whatever the file is called.
        QVERIFY(image.load(path, "PNG"));
        QCOMPARE(image.width(), 860);
        QVERIFY(!f.context.planPicture->savingCapture());
        // A 9 March picture needs no other month.
        QCOMPARE(orvtest::countRequests(f.service(), "POST", u"v1/schedule/range"_s), 0);
    }

    void saveOutcomes_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("message"); // empty: none
        QTest::newRow("cancelled") << true << QString();
        QTest::newRow("unwritable") << false << NativeCaptureSaver::writeFailedText;
    }
    void saveOutcomes()
    {
        QFETCH(bool, cancel);
        QFETCH(QString, message);
        Picture f;
        QTemporaryDir dir;
        // The chosen name is taken by a folder holding a file: the write fails and leaves it be.
        const QString path = dir.filePath(u"图.png"_s);
        // Creates a folder at the very path the picture is meant to take. With a file inside, it
        // cannot simply be replaced or removed as an empty one could.
        QVERIFY(QDir().mkpath(path));
        {
            QFile existing(path + u"/keep.txt"_s);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("old");
        }
        PlanPicture picture(f.context, nullptr, [&](NativeCapturePlan plan) {
            return NativeCaptureSaver::save(std::move(plan), [&](QString, QString) -> QCoro::Task<std::optional<QString>> {
                // The empty answer stands for a cancelled dialog. The other row returns the
                // folder's path, so the run goes on to the write and fails there.
                co_return cancel ? std::nullopt : std::optional<QString>(path);
            });
        });
        orvtest::await(picture.saveCapture());
        // A cancelled run leaves no message at all, which value_or turns into the empty string of
        // that row.
        QCOMPARE(f.model().message().value_or(QString()), message);
        QVERIFY(QFileInfo(path).isDir());
        QFile existing(path + u"/keep.txt"_s);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("old"));
        // Lists plain files only, so a partly written or temporary file left beside the folder
        // would show up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

    void secondRunRefusedWhileSaving()
    {
        Picture f;
        int asked = 0;
        bool release = false;
        // Holds the first run inside its save step until `release` is set, which leaves time for a
        // second call.
        PlanPicture picture(f.context, nullptr, [&](NativeCapturePlan) -> QCoro::Task<std::optional<QString>> {
            ++asked;
            while (!release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return std::optional<QString>(u"done"_s);
        });
        // The coroutine runs up to its first wait within this call, so the flag is already on at
        // the next line.
        auto first = picture.saveCapture();
        QVERIFY(f.context.planPicture->savingCapture());
        // This await ends although the first run is still held: the second call returns without
        // reaching the save step, and `asked` stays at 1.
        orvtest::await(picture.saveCapture());
        QCOMPARE(asked, 1);
        release = true;
        orvtest::await(std::move(first));
        QVERIFY(!f.context.planPicture->savingCapture());
    }

    // The screen's state, and with it the picture, goes while a picture waits for the next month's
    // fetch or for the save dialog: the run ends there without touching either, and nothing more
    // reaches the service or the model's message line.
    void stateGoesDuringAWait_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("the next month's fetch") << false;
        QTest::newRow("the save dialog") << true;
    }
    void stateGoesDuringAWait()
    {
        QFETCH(bool, dialog);
        Picture f;
        QTemporaryDir dir;
        if (!dialog) {
            // The day after 31 March is in April, so the picture has to fetch that month before it
            // can list tomorrow's items.
            f.context.navigation->setDay(QDateTime(QDate(2026, 3, 31), QTime(9, 0)));
            f.service().scriptNext("POST", u"v1/schedule/range"_s, orvtest::heldReply());
        }
        // Takes the picture that goes away with the screen's state; one made locally, as in the
        // other tests, would outlive the reset below.
        orv::GuardedTask<> saving = PlanPicture::of(f.context, f.window.get())->saveCapture();
        QPointer<QFileDialog> shown;
        if (dialog) {
            QVERIFY(orvtest::waitUntil([&] {
                shown = f.window->findChild<QFileDialog *>(u"captureSaveDialog"_s);
                return shown && shown->isVisible();
            }));
        } else {
            QVERIFY(orvtest::waitForRequests(f.service(), "POST", u"v1/schedule/range"_s));
        }

        // The state goes first, and only then is the reply released or the dialog answered, so the
        // waiting run wakes up with its picture already destroyed.
        f.state.reset();
        f.service().releaseHeld();
        if (shown) {
            shown->selectFile(dir.filePath(u"图.png"_s));
            static_cast<QDialog *>(shown.data())->accept(); // the dialog's own accept, as its button
        }
        QVERIFY(orvtest::waitUntil([&] { return saving.isReady(); }));
        // The run reports its end by throwing ObjectGone to whoever awaits it, not by returning as
        // if the picture had been saved.
        QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, orvtest::await(std::move(saving)));
        QVERIFY(orvtest::waitUntilSettled(f.model()));
        QVERIFY(!f.model().message());
        // The fetch row has sent the one range request it was waiting on; the dialog row, seen on
        // 9 March, needed none.
        QCOMPARE(f.service().requests().size(), dialog ? 0 : 1);
    }

    void lastDayFetchesTheNextMonth()
    {
        Picture f;
        f.context.navigation->setDay(QDateTime(QDate(2026, 3, 31), QTime(9, 0)));
        bool built = false;
        // Starts at a value no count can have, so it cannot be mistaken for a real result if the
        // save step is never reached.
        int rangesBefore = -1;
        PlanPicture picture(f.context, nullptr, [&](NativeCapturePlan) -> QCoro::Task<std::optional<QString>> {
            built = true;
            // Counted inside the save step, which shows that the fetch was made before the plan
            // was handed over and not merely at some time during the run.
            rangesBefore = orvtest::countRequests(f.service(), "POST", u"v1/schedule/range"_s);
            co_return std::nullopt;
        });
        orvtest::await(picture.saveCapture());
        QVERIFY(built);
        QCOMPARE(rangesBefore, 1);
        const QList<LocalService::Request> ranges = orvtest::requestsTo(f.service(), u"v1/schedule/range"_s);
        // A month is requested by its first day, so April goes out as 2026-04-01.
        QCOMPARE(ranges.constFirst().json().value("month").toString(), u"2026-04-01"_s);
    }

    // The dialog opens in the Pictures folder, its own folder inside it when there is one, and in
    // the home folder of a user without Pictures (never in the process's working directory).
    void saveDialogOpensInAFolderOfTheUser_data()
    {
        QTest::addColumn<QStringList>("folders"); // made inside the home
        QTest::addColumn<QString>("expected");    // relative to the home
        QTest::newRow("no Pictures") << QStringList() << QString();
        QTest::newRow("Pictures") << QStringList{u"Pictures"_s} << u"Pictures"_s;
        QTest::newRow("its own folder") << QStringList{u"Pictures/岚序手账"_s} << u"Pictures/岚序手账"_s;
    }
    void saveDialogOpensInAFolderOfTheUser()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, expected);
        QTemporaryDir home;
        for (const QString &folder : folders)
            QVERIFY(QDir(home.path()).mkpath(folder));
        // Both variables belong to the whole process and would affect later tests, so their values
        // are kept and put back by the guard, which also runs when a failed check returns early.
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // No user-dirs.dirs there: the Pictures folder is the home's "Pictures".
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u".config"_s)));
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qputenv("XDG_CONFIG_HOME", oldConfig);
        });

        QWidget window;
        window.show();
        bool finished = false;
        // The lambda is kept in a named variable because a coroutine reaches its captures through
        // the lambda object, which must still exist when the dialog's answer resumes it.
        auto run = [&]() -> QCoro::Task<> {
            co_await NativeCaptureSaver::save(NativeCapturePlan(u"2026年3月9日"_s, {}, {}, {}, {}, {}),
                                              NativeCaptureSaver::saveDialog(&window));
            finished = true;
        };
        auto running = run();
        QFileDialog *dialog = nullptr;
        QVERIFY(orvtest::waitUntil([&] {
            dialog = window.findChild<QFileDialog *>(u"captureSaveDialog"_s);
            return dialog && dialog->isVisible();
        }));
        // An empty `expected` means the home folder itself.
        QCOMPARE(dialog->directory().absolutePath(), expected.isEmpty() ? home.path() : home.filePath(expected));
        // Closing the dialog lets the coroutine finish. The wait after it matters, since the
        // coroutine writes to `finished`, a local of this function.
        dialog->reject();
        QVERIFY(orvtest::waitUntil([&] { return finished; }));
    }

    void saveDialogProposesTheName()
    {
        QWidget window;
        window.show();
        // Two levels keep "not answered yet" apart from "cancelled": the outer one is empty until
        // the chooser returns, the inner one is empty when no path was chosen.
        std::optional<std::optional<QString>> chosen;
        auto run = [&]() -> QCoro::Task<> {
            const NativeCaptureSaver::ChoosePath choose = NativeCaptureSaver::saveDialog(&window);
            chosen = co_await choose(QString(), u"岚序手账-2026年3月9日.png"_s);
        };
        auto running = run();
        QFileDialog *dialog = nullptr;
        QVERIFY(orvtest::waitUntil([&] {
            dialog = window.findChild<QFileDialog *>(u"captureSaveDialog"_s);
            return dialog && dialog->isVisible();
        }));
        QCOMPARE(dialog->windowTitle(), u"保存日程截图"_s);
        QCOMPARE(dialog->labelText(QFileDialog::Accept), u"保存"_s);
        QCOMPARE(dialog->labelText(QFileDialog::FileName), u"文件名："_s);
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // This is the name field inside Qt's own file dialog, so finding it also shows that the
        // widget dialog is in use and not the desktop's native one.
        QCOMPARE(dialog->findChild<QLineEdit *>(u"fileNameEdit"_s)->text(), u"岚序手账-2026年3月9日.png"_s);
        dialog->reject();
        QVERIFY(orvtest::waitUntil([&] { return chosen.has_value(); }));
        // The outer value is present by now, so this compares the answer itself: rejecting the
        // dialog gives no path.
        QCOMPARE(*chosen, std::optional<QString>());
    }
};

QTEST_MAIN(TestPlanPicture)
#include "tst_plan_picture.moc"
