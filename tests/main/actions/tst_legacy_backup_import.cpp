// The legacy backup flow against the local service: the preview's counts for a small backup,
// "导入" disabled by an unrecognised section, files that cannot be used, the confirmation naming
// the account, the upload with its message and the month fetched again, a failed upload shown
// in the sheet and retried with the same bytes, the sheet held open while the upload runs, and
// nothing of a backup left for the next account (a read landing after sign-out, an open sheet).

#include "main/actions/legacy_backup_import.h"
#include "main_screen_fixture.h"
#include "model/cancellable_sleep.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <QCoroTimer>

using namespace Qt::StringLiterals;
using namespace orvtest;

namespace {

// Runs the import of an old backup on a signed-in screen, with the file choice, and where needed
// the read, replaced by coroutines the test controls. Setting pickingLegacyBackup starts a run:
// the chosen path is read, then either a preview sheet opens or the model gets a message. The
// sheet's import button opens a confirmation, and confirming posts the file's bytes to the
// service. Preview, bytes and flags live in context.backupImport, while the sheet and the alert
// are reached through the importer. Steps finish on the event loop, so tests wait for a visible
// result before checking.
const QByteArray smallBackup = R"({"goals":{"2026-03":["读书","跑步"]},"weeklys":{"2026-03-09":["周报"]},)"
                               R"("dailys":{"2026-03-09":{"plan":["买菜"],"tomorrow":["洗衣"],"summary":"不错"}}})";
// The three known sections are present but empty, so the preview can still be built and "mystery"
// alone is counted as unrecognised.
const QByteArray unknownSection = R"({"goals":{},"weeklys":{},"dailys":{},"mystery":{}})";

struct Import : MainScreenFixture
{
    // Tests that pass no read leave options.read default-constructed and still have their files
    // parsed; a test passes its own read only to decide when it ends.
    explicit Import(LegacyBackupImport::Read read = {})
    {
        signIn();
        LegacyBackupImport::Options options;
        // Looks at `picked` when the importer asks, not when the fixture is built, so a test sets
        // it just before starting. Left unset, it answers as a cancelled dialog would.
        options.chooseFile = [this](QWidget *) -> QCoro::Task<std::optional<QString>> { co_return picked; };
        options.read = std::move(read);
        host = new LegacyBackupImport(context, window.get(), std::move(options));
    }

    QString file(const QByteArray &content)
    {
        // The counter gives each call a new name (1.json, 2.json), so a later file never
        // overwrites one the importer may still be reading.
        const QString path = dir.filePath(QString::number(++files) + u".json"_s);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        // The bytes reach the disk at the latest when `out` is destroyed on return, which is
        // before a caller can hand the path to the importer.
        out.write(content);
        return path;
    }

    // Picks `content` through the importer and waits until the read has landed.
    void pick(const QByteArray &content)
    {
        picked = file(content);
        // An earlier message may still be standing, so the wait looks for a change from it;
        // waiting for just any message could end before the read had begun.
        const std::optional<QString> before = model().message();
        context.backupImport->setPickingLegacyBackup(true);
        waitUntil([&] { return host->sheet() || model().message() != before; });
    }

    // Gives an empty string both for a label that is missing and for one that is hidden, so
    // comparing with QString() means "not shown". The sheet must be open. isVisibleTo asks about
    // the label relative to the sheet, so the answer does not depend on the sheet itself being on
    // screen.
    QString shown(const QString &name) const
    {
        QLabel *label = host->sheet()->findChild<QLabel *>(name);
        return label && label->isVisibleTo(host->sheet()) ? label->text() : QString();
    }

    QTemporaryDir dir;
    int files = 0;
    std::optional<QString> picked;
    LegacyBackupImport *host = nullptr;
};

} // namespace

// Each test, and each data row, builds its own Import, so no file, session or service request
// carries over to the next.
class TestLegacyBackupImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void previewShowsTheCounts()
    {
        Import f;
        f.pick(smallBackup);
        QVERIFY(f.host->sheet());
        QVERIFY(!f.context.backupImport->pickingLegacyBackup());
        // The file's bytes are kept unchanged beside the parsed preview, because they are what the
        // upload sends.
        QCOMPARE(f.context.backupImport->legacyBytes(), std::optional<QByteArray>(smallBackup));
        // The figures count entries, not dates: "goals" has one month with two items and gives 2.
        // The single day under "dailys" gives one each for its plan, its tomorrow list and its
        // summary. Sections absent from the file are still listed, with 0.
        const QList<QPair<QString, QString>> expected = {{u"月计划"_s, u"2"_s},     {u"周计划"_s, u"1"_s},
                                                         {u"每日安排"_s, u"1"_s},   {u"明日安排"_s, u"1"_s},
                                                         {u"每日总结"_s, u"1"_s},   {u"循环相关事项"_s, u"0"_s},
                                                         {u"日历分类记录"_s, u"0"_s}, {u"纪念日"_s, u"0"_s}};
        for (const auto &[label, count] : expected)
            QCOMPARE(f.shown(u"legacyCount:"_s + label), count);
        QCOMPARE(f.shown(u"legacyUnrecognized"_s), QString());
        QCOMPARE(f.shown(u"legacyMessage"_s), QString());
        QVERIFY(f.host->sheet()->importButton()->isEnabled());
        QCOMPARE(f.host->sheet()->windowTitle(), u"日程备份预览"_s);
    }

    // A message left from before (a saved picture) is not shown as if the import had said it.
    void previewStartsWithoutAnEarlierMessage()
    {
        Import f;
        f.model().setMessage(u"截图已保存：图.png"_s);
        f.pick(smallBackup);
        QVERIFY(f.host->sheet());
        QCOMPARE(f.shown(u"legacyMessage"_s), QString());
        // The old message has to be gone from the model too, not merely hidden in the sheet.
        QVERIFY(!f.model().message());
    }

    void unrecognisedSectionDisablesImport()
    {
        Import f;
        f.pick(unknownSection);
        QVERIFY(f.host->sheet());
        QCOMPARE(f.shown(u"legacyUnrecognized"_s),
                 u"还有 1 个未纳入统计的备份区块。不能把这份统计视为完整迁移结果。"_s);
        QVERIFY(!f.host->sheet()->importButton()->isEnabled());
        // A disabled widget ignores mouse events, so this click must not get as far as the
        // confirmation.
        QTest::mouseClick(f.host->sheet()->importButton(), Qt::LeftButton);
        QVERIFY(!f.context.backupImport->confirmingImport());
    }

    void unusableFilesShowAMessage_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("hello") << LegacyBackupImport::unreadableText;
        // Valid JSON of the wrong shape, a list where smallBackup has an object, which earns a
        // different message from text that is not JSON at all.
        QTest::newRow("not a backup") << QByteArray(R"({"goals":[]})")
                                      << u"这不是可识别的 ORV 备份，或其中有无法读取的记录。不会导入任何内容。"_s;
        // One byte over the limit. Spaces alone are not JSON either, so getting the size message
        // shows that the size is judged ahead of the content.
        QTest::newRow("too large") << QByteArray(LegacyMigrationPreview::byteLimit + 1, ' ')
                                   << u"备份超过 10 MB，无法生成预览。没有上传或导入任何内容。"_s;
    }
    void unusableFilesShowAMessage()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        Import f;
        f.pick(content);
        QCOMPARE(f.model().message(), std::optional<QString>(message));
        QVERIFY(!f.host->sheet());
        QVERIFY(!f.context.backupImport->legacyPreview());
    }

    void cancelledPickerChangesNothing()
    {
        Import f;
        f.context.backupImport->setPickingLegacyBackup(true);
        QVERIFY(waitUntil([&] { return !f.context.backupImport->pickingLegacyBackup(); }));
        // A sheet or message could still be queued when the flag drops, and the checks for their
        // absence would then pass too early.
        QVERIFY(orvtest::letQueuedCallsRun());
        QVERIFY(!f.host->sheet());
        QVERIFY(!f.model().message());
    }

    void confirmedUploadClosesTheSheet()
    {
        Import f;
        f.pick(smallBackup);
        QTest::mouseClick(f.host->sheet()->importButton(), Qt::LeftButton);
        // Read straight after the click without waiting, so the confirmation has to exist by the
        // time the click returns.
        NativeAlert *alert = f.host->confirmation();
        QVERIFY(alert);
        QCOMPARE(alert->title(), u"导入到 "_s + ServiceFixture::account + u"？"_s);
        QCOMPARE(alert->message(), LegacyBackupImport::confirmMessage);
        QCOMPARE(alert->confirmButton()->text(), u"确认导入"_s);
        QCOMPARE(alert->confirmRole(), NativeAlert::ConfirmRole::plain);
        QCOMPARE(alert->cancelButton()->text(), u"取消"_s);

        // Cancelling keeps the sheet and its counts.
        QTest::mouseClick(alert->cancelButton(), Qt::LeftButton);
        QVERIFY(!f.context.backupImport->confirmingImport());
        QVERIFY(f.host->sheet());
        QCOMPARE(countRequests(f.service(), "POST", u"v1/schedule/import"_s), 0);

        QTest::mouseClick(f.host->sheet()->importButton(), Qt::LeftButton);
        // The alert is fetched again because the one held in `alert` was cancelled; this click
        // opened another confirmation.
        QTest::mouseClick(f.host->confirmation()->confirmButton(), Qt::LeftButton);
        // The month's fetch follows the import, so its request shows that the import was answered.
        // The next wait lets its own reply land before the state is checked.
        QVERIFY(waitForRequests(f.service(), "POST", u"v1/schedule/range"_s));
        QVERIFY(waitUntil([&] { return !f.model().busy() && !f.model().requestInFlight(); }));
        QVERIFY(!f.host->sheet());
        QVERIFY(!f.context.backupImport->legacyPreview());
        QVERIFY(!f.context.backupImport->legacyBytes());
        QVERIFY(f.model().message().value_or(QString()).startsWith(u"已导入 "_s));
        QCOMPARE(requestsTo(f.service(), u"v1/schedule/import"_s).constFirst().body, smallBackup);
        QCOMPARE(requestsTo(f.service(), u"v1/schedule/range"_s).constLast().json().value("month").toString(),
                 u"2026-03-01"_s);
    }

    void failedUploadStaysInTheSheet()
    {
        Import f;
        f.pick(smallBackup);
        // Only the next import is scripted to fail, so the second upload below gets the service's
        // ordinary answer.
        f.service().scriptNext("POST", u"v1/schedule/import"_s, failureReply(500, u"暂不可用"_s));
        // Calls upload directly, leaving out the confirmation, which confirmedUploadClosesTheSheet
        // covers.
        await(f.host->upload());
        QVERIFY(f.host->sheet());
        QVERIFY(waitUntil([&] { return f.shown(u"legacyMessage"_s) == u"暂不可用"_s; }));
        await(f.host->upload());
        const QList<LocalService::Request> uploads = requestsTo(f.service(), u"v1/schedule/import"_s);
        QCOMPARE(uploads.size(), 2);
        QCOMPARE(uploads.at(1).body, uploads.at(0).body);
        QVERIFY(waitUntil([&] { return !f.host->sheet(); }));
    }

    void sheetHeldWhileUploading()
    {
        Import f;
        f.pick(smallBackup);
        // The held reply keeps the upload unfinished until releaseHeld, which gives the test time
        // to try closing the sheet.
        f.service().scriptNext("POST", u"v1/schedule/import"_s, heldReply());
        auto uploading = f.host->upload();
        QVERIFY(waitForRequests(f.service(), "POST", u"v1/schedule/import"_s));
        OrvLegacyPreviewSheet *sheet = f.host->sheet();
        QVERIFY(waitUntil([&] { return !sheet->closeButton()->isEnabled(); }));
        QVERIFY(!sheet->importButton()->isEnabled());
        // Escape and close() are two ways a user can dismiss a window, and both must be refused
        // while the bytes are being sent.
        QTest::keyClick(sheet, Qt::Key_Escape);
        sheet->close();
        QVERIFY(f.host->sheet());
        QVERIFY(f.context.backupImport->legacyBytes());
        f.service().releaseHeld();
        await(std::move(uploading));
        QVERIFY(!f.host->sheet());
    }

    void readLandingAfterSignOutIsDropped()
    {
        bool release = false;
        bool landed = false;
        // The read polls `release`, so the test decides when it ends. Both flags are declared
        // before the fixture and therefore outlive it, as the lambda refers to them.
        Import f([&](QString file) -> QCoro::Task<LegacyMigrationPreview::Backup> {
            while (!release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            LegacyMigrationPreview::Backup backup = LegacyMigrationPreview::readBackup(file);
            landed = true; // the importer goes on with it as this returns
            co_return backup;
        });
        f.picked = f.file(smallBackup);
        f.context.backupImport->setPickingLegacyBackup(true);
        // Once this flag drops the file has been chosen, but the read is still held, so the
        // session ends in the middle of it.
        QVERIFY(waitUntil([&] { return !f.context.backupImport->pickingLegacyBackup(); }));
        f.expireSession();
        QVERIFY(!f.model().profile());
        // Signing in again puts a profile back before the read ends. A check that somebody is
        // signed in would accept the old backup here; it must be dropped because its session is
        // over.
        f.fixture.signIn();
        release = true;
        QVERIFY(waitUntil([&] { return landed; }));
        QVERIFY(!f.context.backupImport->legacyPreview());
        QVERIFY(!f.context.backupImport->legacyBytes());
        QVERIFY(!f.host->sheet());
    }

    // The importer goes while it waits for the file dialog, the backup's read or the upload: it
    // ends at that wait without touching anything of it, and nothing more reaches the service.
    void goesDuringAWait_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<int>("uploads");
        QTest::newRow("the file dialog") << u"dialog"_s << 0;
        QTest::newRow("the backup's read") << u"read"_s << 0;
        QTest::newRow("the upload") << u"upload"_s << 1;
    }
    void goesDuringAWait()
    {
        QFETCH(QString, wait);
        QFETCH(int, uploads);
        // A read that lasts until the test ends it; `readsEnded` is counted just before the
        // importer goes on.
        std::stop_source endRead;
        // Declared ahead of the fixture, like the stop source, because the read refers to them for
        // as long as the fixture lives.
        int readsBegun = 0;
        int readsEnded = 0;
        Import f([&](QString file) -> QCoro::Task<LegacyMigrationPreview::Backup> {
            ++readsBegun;
            co_await orv::sleepFor(std::chrono::hours(1), endRead.get_token());
            ++readsEnded;
            co_return LegacyMigrationPreview::readBackup(file);
        });
        QPointer<QFileDialog> dialog;
        std::optional<orv::GuardedTask<>> uploading;
        if (wait == u"dialog"_s) {
            // The importer of the app, with Qt's file dialog.
            delete f.host;
            f.host = new LegacyBackupImport(f.context, f.window.get());
            f.context.backupImport->setPickingLegacyBackup(true);
            QVERIFY(waitUntil([&] {
                dialog = f.window->findChild<QFileDialog *>(u"legacyBackupFileDialog"_s);
                return dialog && dialog->isVisible();
            }));
        } else if (wait == u"read"_s) {
            f.picked = f.file(smallBackup);
            f.context.backupImport->setPickingLegacyBackup(true);
            QVERIFY(waitUntil([&] { return readsBegun == 1; }));
        } else {
            // Stopped beforehand, the hour-long sleep in the read ends at once, so this row gets
            // its preview without a hold.
            endRead.request_stop();
            f.pick(smallBackup);
            QVERIFY(f.host->sheet());
            f.service().scriptNext("POST", u"v1/schedule/import"_s, heldReply());
            uploading.emplace(f.host->upload());
            QVERIFY(waitForRequests(f.service(), "POST", u"v1/schedule/import"_s));
        }
        // The preview belongs to the context, which outlives the importer, so deleting the
        // importer must neither add one nor take one away.
        const bool previewShown = f.context.backupImport->legacyPreview().has_value();

        // The exchange clears the fixture's pointer before the delete runs, so `f.host` never
        // points at a destroyed importer. Only afterwards are the reply, the dialog or the read
        // let go, so that each one finishes with the importer already gone.
        delete std::exchange(f.host, nullptr);
        f.service().releaseHeld();
        if (dialog) {
            // A usable file is chosen, so the absence of a preview cannot be put down to a
            // cancelled dialog.
            dialog->selectFile(f.file(smallBackup));
            static_cast<QDialog *>(dialog.data())->accept(); // the dialog's own accept, as its button
            QVERIFY(waitUntil([&] { return !dialog; })); // deleted once its answer was taken
        } else if (wait == u"read"_s) {
            endRead.request_stop();
            QVERIFY(waitUntil([&] { return readsEnded == 1; }));
        } else {
            QVERIFY(waitUntil([&] { return uploading->isReady(); }));
            // The coroutine ends with ObjectGone, and awaiting the finished task throws it here.
            QVERIFY_THROWS_EXCEPTION(orv::ObjectGone, await(std::move(*uploading)));
        }
        // Counting waits until the model is idle, so that a request sent late would be included.
        QVERIFY(waitUntilSettled(f.model()));
        QCOMPARE(f.context.backupImport->legacyPreview().has_value(), previewShown);
        QCOMPARE(countRequests(f.service(), "POST", u"v1/schedule/import"_s), uploads);
        // An upload that went on would fetch the header month again.
        QCOMPARE(countRequests(f.service(), "POST", u"v1/schedule/range"_s), 0);
        if (uploads == 0) {
            QCOMPARE(f.service().requests().size(), 0);
            QVERIFY(!f.model().message());
        }
    }

    void signOutClosesTheSheetAndAlert()
    {
        Import f;
        f.pick(smallBackup);
        QTest::mouseClick(f.host->sheet()->importButton(), Qt::LeftButton);
        // Guarded pointers, because sign-out may either hide these windows or delete them; the
        // wait below accepts both.
        QPointer<OrvLegacyPreviewSheet> sheet = f.host->sheet();
        QPointer<NativeAlert> alert = f.host->confirmation();
        QVERIFY(alert);
        f.expireSession();
        // The backup's data has to be gone as soon as the session has ended, while the windows may
        // take some turns of the event loop to close.
        QVERIFY(!f.context.backupImport->legacyPreview());
        QVERIFY(!f.context.backupImport->legacyBytes());
        QVERIFY(!f.context.backupImport->confirmingImport());
        QVERIFY(waitUntil([&] { return (!sheet || !sheet->isVisible()) && (!alert || !alert->isVisible()); }));
        QCOMPARE(countRequests(f.service(), "POST", u"v1/schedule/import"_s), 0);
    }
};

QTEST_MAIN(TestLegacyBackupImport)
#include "tst_legacy_backup_import.moc"
