#pragma once

// The legacy backup flow of the main screen, driven by its BackupImportState: when
// pickingLegacyBackup becomes true the file importer opens (one JSON file); the picked file is
// read and counted off the main thread; the preview sheet shows while legacyPreview is set; the
// confirmation naming the signed-in account shows over it while confirmingImport is true; its
// "确认导入" uploads the bytes through the model and, on success, closes the sheet and fetches the
// header month again (the import emptied the month cache).
//
// The backup belongs to the account signed in when it was picked: a read that ends after that
// account went (signed out, or another one signed in) is dropped, and losing the profile closes
// the importer, the sheet and the alert (the screen resets the fields; this host registers a
// reset that also forgets reads under way).
//
// Made once by the main screen (slot backupImportHost) with the screen widget as the parent of
// its dialogs. Object names: "legacyBackupFileDialog", the sheet's (OrvLegacyPreviewSheet) and
// "alert" for the confirmation.

#include "controls/native_alert.h"
#include "main/actions/orv_legacy_preview_sheet.h"
#include "main/state/main_screen_context.h"
#include "model/guarded_task.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

class QFileDialog;

class LegacyBackupImport final : public QObject
{
    Q_OBJECT
public:
    static inline const QString unreadableText = QStringLiteral("无法读取备份，请选取有效的 JSON 文件。");
    static inline const QString confirmMessage =
        QStringLiteral("所选备份会上传到当前账号用于跨设备同步，原备份文件不会被修改。");

    // Asks for the backup file; none when the user cancelled or the picker failed.
    using ChooseFile = std::function<QCoro::Task<std::optional<QString>>(QWidget *parent)>;
    // Reads and counts the file, throwing what LegacyMigrationPreview::readBackup throws.
    using Read = std::function<QCoro::Task<LegacyMigrationPreview::Backup>(QString file)>;

    struct Options
    {
        // Qt's file dialog (fileDialog()) when unset.
        ChooseFile chooseFile;
        // LegacyMigrationPreview::readBackupAsync (on a worker thread) when unset.
        Read read;
    };

    // `screen` parents the dialogs.
    LegacyBackupImport(const MainScreenContext &context, QWidget *screen, Options options = {});

    // The confirmation's title: "导入到 <account>？".
    static QString confirmTitle(const QString &account);

    OrvLegacyPreviewSheet *sheet() const { return m_sheet; }
    NativeAlert *confirmation() const { return m_alert; }

    // Reads the backup file and, unless the account changed meanwhile, puts it on screen with the
    // model's message cleared; a file that cannot be used sets the model's message.
    orv::GuardedTask<> readBackup(QString file);
    // Uploads the bytes on screen ("确认导入").
    orv::GuardedTask<> upload();

    // The picker of Qt's own: one existing JSON file.
    static QCoro::Task<std::optional<QString>> fileDialog(QWidget *parent);

private:
    void stateChanged();
    orv::GuardedTask<> pick();
    void showSheet();
    void closeSheet();
    void showAlert();
    void closeAlert();
    void clearPreview();

    const MainScreenContext m_context;
    QPointer<QWidget> m_screen;
    Options m_options;
    // Bumped when the profile goes: reads begun before then are dropped.
    quint64 m_generation = 0;
    bool m_picking = false;
    QPointer<OrvLegacyPreviewSheet> m_sheet;
    QPointer<NativeAlert> m_alert;
};
