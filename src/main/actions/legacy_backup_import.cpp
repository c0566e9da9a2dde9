#include "main/actions/legacy_backup_import.h"

#include "main/actions/dialog_outcome.h"
#include "main/state/backup_import_state.h"
#include "main/state/profile_reset_hooks.h"
#include "model/orv_model.h"

#include <QFileDialog>

using namespace Qt::StringLiterals;

namespace {

// A read's backup, or why there is none (empty when the reader gave no reason).
struct ReadOutcome
{
    std::optional<LegacyMigrationPreview::Backup> backup;
    QString failure;
};

// Turns what the read throws into its outcome. Kept apart from the importer's own coroutine: a
// catch-all around one of its waits would also catch the end of that coroutine (orv::ObjectGone)
// and run on into the gone importer.
QCoro::Task<ReadOutcome> readOutcome(LegacyBackupImport::Read read, QString file)
{
    ReadOutcome outcome;
    try {
        outcome.backup = co_await read(file);
    } catch (const LegacyMigrationPreview::Failure &error) {
        outcome.failure = error.errorDescription();
    } catch (...) {
        outcome.failure = LegacyBackupImport::unreadableText;
    }
    co_return outcome;
}

} // namespace

LegacyBackupImport::LegacyBackupImport(const MainScreenContext &context, QWidget *screen, Options options)
    : QObject(screen), m_context(context), m_screen(screen), m_options(std::move(options))
{
    if (!m_options.chooseFile)
        m_options.chooseFile = &LegacyBackupImport::fileDialog;
    if (!m_options.read)
        m_options.read = &LegacyMigrationPreview::readBackupAsync;
    connect(m_context.backupImport, &StateGroup::changed, this, &LegacyBackupImport::stateChanged);
    m_context.profileResetHooks->add(this, [this] {
        // Whatever was picked or is being read belonged to the account that went.
        ++m_generation;
        if (m_screen) {
            if (auto *dialog = m_screen->findChild<QFileDialog *>(u"legacyBackupFileDialog"_s))
                dialog->reject();
        }
        stateChanged();
    });
    stateChanged();
}

QString LegacyBackupImport::confirmTitle(const QString &account)
{
    return u"导入到 "_s + account + u"？"_s;
}

QCoro::Task<std::optional<QString>> LegacyBackupImport::fileDialog(QWidget *parent)
{
    // A child of the screen, so that losing the profile finds and closes it.
    auto *dialog = new QFileDialog(parent);
    dialog->setObjectName(u"legacyBackupFileDialog"_s);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setMimeTypeFilters({u"application/json"_s});
    co_return co_await DialogOutcome::chooseFile(dialog);
}

void LegacyBackupImport::stateChanged()
{
    const BackupImportState &state = *m_context.backupImport;
    if (state.pickingLegacyBackup() && !m_picking)
        pick();

    const std::optional<LegacyMigrationPreview> &preview = state.legacyPreview();
    if (m_sheet && (!preview || m_sheet->preview() != *preview))
        closeSheet();
    if (preview && !m_sheet)
        showSheet();

    if (m_alert && (!state.confirmingImport() || !m_sheet))
        closeAlert();
    if (state.confirmingImport() && !m_alert && m_sheet)
        showAlert();
}

orv::GuardedTask<> LegacyBackupImport::pick()
{
    m_picking = true;
    const quint64 generation = m_generation;
    const ChooseFile choose = m_options.chooseFile;
    const std::optional<QString> file = co_await choose(m_screen);
    BackupImportState *state = m_context.backupImport;
    // The flow stays under way, without a gap, from the importer to the preview or the message
    // (still picking meanwhile, so that the change does not open the importer again).
    const bool read = file && generation == m_generation;
    state->setReadingLegacyBackup(read);
    m_picking = false;
    state->setPickingLegacyBackup(false);
    if (!read)
        co_return;
    co_await readBackup(*file);
    if (generation == m_generation)
        state->setReadingLegacyBackup(false);
}

orv::GuardedTask<> LegacyBackupImport::readBackup(QString file)
{
    QPointer<OrvModel> model = m_context.model;
    const quint64 generation = m_generation;
    const std::optional<OrvProfile> reader = model->profile();

    const ReadOutcome read = co_await readOutcome(m_options.read, file);
    if (!model)
        co_return;
    // A backup read for one account never reaches another.
    if (generation != m_generation || !reader || !model->profile() || model->profile()->account != reader->account)
        co_return;
    if (!read.backup) {
        model->setMessage(read.failure.isEmpty() ? unreadableText : read.failure);
        co_return;
    }
    // The preview shows the model's message as the import's own: one left from before (a saved
    // picture, an earlier failure) must not appear in it.
    model->setMessage(std::nullopt);
    m_context.backupImport->setLegacyBytes(read.backup->bytes);
    m_context.backupImport->setLegacyPreview(read.backup->preview);
}

orv::GuardedTask<> LegacyBackupImport::upload()
{
    const std::optional<QByteArray> &held = m_context.backupImport->legacyBytes();
    if (!held)
        co_return;
    const QByteArray bytes = *held;
    QPointer<OrvModel> model = m_context.model;
    const quint64 generation = m_generation;
    const bool ok = co_await model->importLegacy(bytes);
    if (!model || !ok || generation != m_generation)
        co_return;
    clearPreview();
    co_await model->prepareMonth(m_context.headerMonthKey());
}

void LegacyBackupImport::clearPreview()
{
    BackupImportState &state = *m_context.backupImport;
    state.setLegacyPreview(std::nullopt);
    state.setLegacyBytes(std::nullopt);
    state.setConfirmingImport(false);
}

void LegacyBackupImport::showSheet()
{
    auto *sheet = new OrvLegacyPreviewSheet(*m_context.backupImport->legacyPreview(), m_context.model,
                                            m_screen ? m_screen->window() : nullptr);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet = sheet;
    connect(sheet, &OrvLegacyPreviewSheet::closeRequested, this, &LegacyBackupImport::clearPreview);
    connect(sheet, &OrvLegacyPreviewSheet::importRequested, this,
            [this] { m_context.backupImport->setConfirmingImport(true); });
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sheet != sheet)
            return;
        m_sheet = nullptr;
        // However the sheet closed, the preview and its bytes go with it.
        clearPreview();
    });
    sheet->open();
}

void LegacyBackupImport::closeSheet()
{
    OrvLegacyPreviewSheet *sheet = m_sheet;
    m_sheet = nullptr;
    if (sheet)
        sheet->dismiss();
}

void LegacyBackupImport::showAlert()
{
    const QString account = m_context.model->profile() ? m_context.model->profile()->account : QString();
    auto *alert = new NativeAlert(confirmTitle(account), confirmMessage, u"确认导入"_s, NativeAlert::ConfirmRole::plain,
                                  u"取消"_s, m_sheet);
    m_alert = alert;
    connect(alert, &QDialog::finished, this, [this, alert](int result) {
        if (m_alert != alert)
            return;
        m_alert = nullptr;
        m_context.backupImport->setConfirmingImport(false);
        if (result == QDialog::Accepted)
            upload();
    });
    alert->open();
}

void LegacyBackupImport::closeAlert()
{
    NativeAlert *alert = m_alert;
    m_alert = nullptr;
    if (alert)
        alert->reject();
}
