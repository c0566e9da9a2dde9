#pragma once

// The reader of a schedule backup written by the planner's older versions: it checks the file's
// shape, counts what an import would bring for a preview, and works out the bytes to upload.
//
// A backup is one JSON object. Its sections ("goals", "weeklys", "dailys" and the optional
// "scheduleCalendars" and "specialDays") sit either at the top level or inside an object under
// "orv". Reading is a pure function of the file: it may run on any thread.

#include <QByteArray>
#include <QHashFunctions>
#include <QJsonParseError>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <exception>
#include <stdexcept>

class QIODevice;

class LegacyMigrationPreview
{
public:
    // The largest backup that is read: 10 MiB.
    static constexpr qint64 byteLimit = 10'485'760;
    // Reads are made in chunks of at most this many bytes.
    static constexpr qint64 chunkSize = 262'144;

    // A backup that is too large or not of the expected shape.
    class Failure final : public std::exception
    {
    public:
        enum Case { tooLarge, invalid };

        explicit Failure(Case kind) : m_kind(kind) {}
        Case kind() const { return m_kind; }
        // The sentence the preview shows for this failure.
        QString errorDescription() const;
        const char *what() const noexcept override;

        bool operator==(const Failure &other) const { return m_kind == other.m_kind; }

    private:
        Case m_kind;
    };

    // The file could not be opened or read.
    class FileError final : public std::runtime_error
    {
    public:
        explicit FileError(const QString &description);
        QString description;
    };

    // The file is not JSON text (empty, a syntax error, a bare number or string).
    class SyntaxError final : public std::runtime_error
    {
    public:
        explicit SyntaxError(const QJsonParseError &error);
        QJsonParseError error;
    };

    // A checked backup: its counts and the bytes to upload.
    struct Backup;

    qint64 monthly = 0;        // items of all month plans ("goals")
    qint64 weekly = 0;         // items of all week plans ("weeklys")
    qint64 daily = 0;          // items of all day plans ("plan" of each "dailys" entry)
    qint64 tomorrow = 0;       // items of all "tomorrow" lists of the "dailys" entries
    qint64 summaries = 0;      // "dailys" entries with a summary that is not blank
    qint64 calendars = 0;      // "cal-" entries of "scheduleCalendars" with a name
    qint64 recurringItems = 0; // repeating items among all the items counted above
    qint64 anniversaries = 0;  // "specialDays" entries with a name that is not blank
    QStringList unrecognizedSections; // section keys the reader does not know, sorted

    bool operator==(const LegacyMigrationPreview &other) const = default;

    // Checks and counts a backup held in memory. Throws Failure or SyntaxError.
    static LegacyMigrationPreview parse(const QByteArray &data);

    // Reads the backup file, at most byteLimit + 1 bytes of it, checks and counts it, and works out
    // the bytes to upload: the inner object, serialised anew, of a backup wrapped in "orv", else
    // the file's bytes unchanged. Throws Failure, FileError or SyntaxError.
    static Backup readBackup(const QString &file);
    // The same over a device already open for reading.
    static Backup readBackup(QIODevice &device);

    // readBackup(file) on a worker thread; the result, or its error, comes back to the caller's
    // thread.
    static QCoro::Task<Backup> readBackupAsync(QString file);
};

struct LegacyMigrationPreview::Backup
{
    LegacyMigrationPreview preview;
    QByteArray bytes;
};

inline size_t qHash(const LegacyMigrationPreview::Failure &failure, size_t seed = 0) noexcept
{
    return ::qHash(int(failure.kind()), seed);
}
