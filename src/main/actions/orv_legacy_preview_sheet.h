#pragma once

// "日程备份预览": the counts of a picked legacy backup, shown before anything leaves the machine.
// A window-modal sheet with up to three sections: the eight counts under "识别到的记录" with the
// privacy footer; the model's message while there is one (an upload failure shows here); and,
// when the reader met sections it does not count, how many, which keeps "导入" disabled.
//
// While the model is busy (an upload runs) neither "关闭" nor "导入" works and the sheet cannot be
// dismissed (Escape, the window's close), so the bytes cannot go while they are being sent. The
// host decides what the buttons do; the sheet only asks (closeRequested on "关闭" or a dismissal,
// importRequested on "导入") and closes itself only through dismiss().
//
// Object names: "legacyPreviewSheet", "legacyCount:<label>", "legacyFooter", "legacyMessage",
// "legacyUnrecognized", "legacyCloseButton", "legacyImportButton".

#include "controls/coalesced_refresh.h"
#include "model/legacy_migration_preview.h"

#include <QDialog>
#include <QPointer>

class OrvModel;
class QLabel;
class QPushButton;

class OrvLegacyPreviewSheet final : public QDialog
{
    Q_OBJECT
public:
    // The labelled counts, in the order the sheet lists them.
    static QList<QPair<QString, qint64>> counts(const LegacyMigrationPreview &preview);
    // "还有 N 个未纳入统计的备份区块。…", for a non-zero N.
    static QString unrecognizedText(qsizetype sections);

    OrvLegacyPreviewSheet(const LegacyMigrationPreview &preview, OrvModel *model, QWidget *parent);

    const LegacyMigrationPreview &preview() const { return m_preview; }
    QPushButton *closeButton() const { return m_close; }
    QPushButton *importButton() const { return m_import; }

    // Closes the sheet whatever the model is doing (the host's own decision).
    void dismiss();

    // A user's dismissal: refused while the model is busy.
    void reject() override;

Q_SIGNALS:
    void closeRequested();
    void importRequested();

private:
    void scheduleRefresh();
    void refresh();

    const LegacyMigrationPreview m_preview;
    QPointer<OrvModel> m_model;
    QLabel *m_message = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_import = nullptr;
    CoalescedRefresh m_refresh{this, [this] { refresh(); }};
    bool m_dismissing = false;
};
