#pragma once

// The legacy backup flow of the main screen: the file importer shown, the picked file being read,
// the preview and the bytes of the picked backup, and the import confirmation. These belong to the signed-in account: the
// main screen resets them when the profile goes.

#include "main/state/state_group.h"
#include "model/legacy_migration_preview.h"

#include <QByteArray>

#include <optional>

class BackupImportState final : public StateGroup
{
    Q_OBJECT
public:
    using StateGroup::StateGroup;

    // The backup file importer is shown.
    bool pickingLegacyBackup() const { return m_pickingLegacyBackup; }
    void setPickingLegacyBackup(bool picking) { set(m_pickingLegacyBackup, picking); }

    // A picked file is being read (after the importer closed, until the preview or a message).
    bool readingLegacyBackup() const { return m_readingLegacyBackup; }
    void setReadingLegacyBackup(bool reading) { set(m_readingLegacyBackup, reading); }

    // The backup preview on screen, and the file to upload.
    const std::optional<LegacyMigrationPreview> &legacyPreview() const { return m_legacyPreview; }
    void setLegacyPreview(std::optional<LegacyMigrationPreview> preview) { set(m_legacyPreview, std::move(preview)); }
    const std::optional<QByteArray> &legacyBytes() const { return m_legacyBytes; }
    void setLegacyBytes(std::optional<QByteArray> bytes) { set(m_legacyBytes, std::move(bytes)); }

    // The import confirmation is shown.
    bool confirmingImport() const { return m_confirmingImport; }
    void setConfirmingImport(bool confirming) { set(m_confirmingImport, confirming); }

private:
    bool m_pickingLegacyBackup = false;
    bool m_readingLegacyBackup = false;
    std::optional<LegacyMigrationPreview> m_legacyPreview;
    std::optional<QByteArray> m_legacyBytes;
    bool m_confirmingImport = false;
};
