// Fuzz entry point of the legacy backup readers: the input is one backup file, checked and
// counted as the client's preview does and read as the local service's import does.

#include "localservice/legacy_import.h"
#include "model/legacy_migration_preview.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        (void)LegacyMigrationPreview::readBackup(device);
    } catch (const LegacyMigrationPreview::Failure &) {
    } catch (const LegacyMigrationPreview::SyntaxError &) {
    } catch (const LegacyMigrationPreview::FileError &) {
    }
    (void)LegacyImport::read(bytes);
    return 0;
}
