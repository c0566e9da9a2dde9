/*
 * Reads a JSON backup, checks its structure and counts what it holds, without importing anything.
 * The file overload of readBackup opens the file and passes it to the device overload, which reads
 * a bounded number of bytes and gives them to parseBackup. There the helpers validate and count in
 * one pass, and a structural error leaves by exception, so no partial preview is returned.
 * readBackupAsync runs the same path on a worker thread and carries the result or the exception
 * back to its awaiter.
 */
#include "model/legacy_migration_preview.h"

#include <QFile>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Failure = LegacyMigrationPreview::Failure;

const QString goalsKey = u"goals"_s;
const QString weeklysKey = u"weeklys"_s;
const QString dailysKey = u"dailys"_s;
const QString calendarsKey = u"scheduleCalendars"_s;
const QString specialDaysKey = u"specialDays"_s;

// Being noreturn, it lets callers write a check as a guard and go on to use the value below it.
[[noreturn]] void invalid()
{
    throw Failure(Failure::invalid);
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// An item repeats in either of two ways: a non-empty "repeatOf" text, or a "repeat" object whose
// "unit" is a non-empty text other than "none". Fields of another type count as not repeating and
// don't make the backup invalid.
bool isRecurring(const QJsonObject &item)
{
    const QJsonValue repeatOf = item.value("repeatOf"_L1);
    if (repeatOf.isString() && !repeatOf.toString().isEmpty())
        return true;
    const QJsonValue repeat = item.value("repeat"_L1);
    if (!repeat.isObject())
        return false;
    const QJsonValue unit = repeat.toObject().value("unit"_L1);
    return unit.isString() && !unit.toString().isEmpty() && unit.toString() != "none"_L1;
}

// Repeating items are also included in items, so the two must not be added together.
struct ItemCounts
{
    qint64 items = 0;
    qint64 repeating = 0;

    ItemCounts &operator+=(const ItemCounts &other)
    {
        items += other.items;
        repeating += other.repeating;
        return *this;
    }
};

// One list of items: every element a text, or an object with a text under "text".
ItemCounts taskCounts(const QJsonValue &list)
{
    if (!list.isArray())
        invalid();
    const QJsonArray array = list.toArray();
    ItemCounts counts;
    counts.items = array.size();
    for (const QJsonValue &element : array) {
        // A plain text has no fields to repeat by, so it adds to items only.
        if (element.isString())
            continue;
        if (!element.isObject())
            invalid();
        const QJsonObject item = element.toObject();
        if (!item.value("text"_L1).isString())
            invalid();
        if (isRecurring(item))
            ++counts.repeating;
    }
    return counts;
}

// Every value of a section is one list of items.
ItemCounts collectionCounts(const QJsonObject &section)
{
    ItemCounts counts;
    for (auto it = section.constBegin(); it != section.constEnd(); ++it)
        counts += taskCounts(it.value());
    return counts;
}

// A present list must be a list; an absent one counts as empty.
ItemCounts optionalTaskCounts(const QJsonObject &entry, QLatin1StringView key)
{
    const auto it = entry.constFind(key);
    return it == entry.constEnd() ? ItemCounts() : taskCounts(it.value());
}

// Absent and wrongly typed sections fail alike, because a missing key yields an undefined value,
// which is not an object.
QJsonObject requiredSection(const QJsonObject &sections, const QString &key)
{
    const QJsonValue value = sections.value(key);
    if (!value.isObject())
        invalid();
    return value.toObject();
}

// The two version keys are recognised only so that they aren't listed as unknown; their values are
// not read.
bool isKnownSection(const QString &key)
{
    return key == goalsKey || key == weeklysKey || key == dailysKey || key == calendarsKey
           || key == specialDaysKey || key == "version"_L1 || key == "clientVersion"_L1;
}

// Ascending by Unicode code point (UTF-16 order differs above the surrogate range).
bool codePointLess(const QString &a, const QString &b)
{
    // For example, U+1F600 starts with the surrogate D83D and would sort before U+FF5E in UTF-16,
    // but comes after it here.
    return a.toUcs4() < b.toUcs4();
}

struct ParsedBackup
{
    LegacyMigrationPreview preview;
    std::optional<QJsonObject> unwrapped; // the inner object of a backup wrapped in "orv"
};

ParsedBackup parseBackup(const QByteArray &data)
{
    // Checked before parsing, so an oversized input costs no JSON work. Exactly byteLimit bytes
    // still pass.
    if (data.size() > LegacyMigrationPreview::byteLimit)
        throw Failure(Failure::tooLarge);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        throw LegacyMigrationPreview::SyntaxError(error);
    if (!document.isObject())
        invalid();

    ParsedBackup parsed;
    QJsonObject sections = document.object();
    // Once a wrapper is found, only its inner object counts: keys beside "orv" are neither checked
    // nor reported as unrecognized.
    if (const auto wrapper = sections.constFind("orv"_L1); wrapper != sections.constEnd()) {
        if (!wrapper.value().isObject())
            invalid();
        sections = wrapper.value().toObject();
        parsed.unwrapped = sections;
    }

    const QJsonObject goals = requiredSection(sections, goalsKey);
    const QJsonObject weeklys = requiredSection(sections, weeklysKey);
    const QJsonObject dailys = requiredSection(sections, dailysKey);

    LegacyMigrationPreview &preview = parsed.preview;
    const ItemCounts monthly = collectionCounts(goals);
    const ItemCounts weekly = collectionCounts(weeklys);
    preview.monthly = monthly.items;
    preview.weekly = weekly.items;
    // One total across the plans: the daily loop below adds its repeating items to the same field.
    preview.recurringItems = monthly.repeating + weekly.repeating;

    for (auto it = dailys.constBegin(); it != dailys.constEnd(); ++it) {
        if (!it.value().isObject())
            invalid();
        const QJsonObject entry = it.value().toObject();
        const ItemCounts plan = optionalTaskCounts(entry, "plan"_L1);
        const ItemCounts tomorrow = optionalTaskCounts(entry, "tomorrow"_L1);
        preview.daily += plan.items;
        preview.tomorrow += tomorrow.items;
        preview.recurringItems += plan.repeating + tomorrow.repeating;
        if (const auto summary = entry.constFind("summary"_L1); summary != entry.constEnd()) {
            if (!summary.value().isString())
                invalid();
            // A blank summary is valid but not counted; one that isn't text has already refused
            // the backup.
            if (!isBlank(summary.value().toString()))
                ++preview.summaries;
        }
    }

    if (const auto calendars = sections.constFind(calendarsKey); calendars != sections.constEnd()) {
        if (!calendars.value().isObject())
            invalid();
        const QJsonObject entries = calendars.value().toObject();
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
            // Entries that don't match are skipped rather than refused, unlike the task lists, so
            // a stray key here doesn't block the preview.
            if (it.key().startsWith("cal-"_L1) && it.value().isObject()
                && it.value().toObject().value("name"_L1).isString())
                ++preview.calendars;
        }
    }

    if (const auto specialDays = sections.constFind(specialDaysKey); specialDays != sections.constEnd()) {
        if (!specialDays.value().isArray())
            invalid();
        for (const QJsonValue &element : specialDays.value().toArray()) {
            if (!element.isObject())
                invalid();
            // Each element must be an object, but one with a missing or blank name is merely left
            // out of the count.
            const QJsonValue name = element.toObject().value("name"_L1);
            if (name.isString() && !isBlank(name.toString()))
                ++preview.anniversaries;
        }
    }

    for (auto it = sections.constBegin(); it != sections.constEnd(); ++it) {
        // Unknown sections are reported to the caller and don't make the backup invalid.
        if (!isKnownSection(it.key()))
            preview.unrecognizedSections.append(it.key());
    }
    std::sort(preview.unrecognizedSections.begin(), preview.unrecognizedSections.end(), codePointLess);
    return parsed;
}

} // namespace

QString LegacyMigrationPreview::Failure::errorDescription() const
{
    switch (m_kind) {
    case tooLarge:
        return u"备份超过 10 MB，无法生成预览。没有上传或导入任何内容。"_s;
    case invalid:
        break;
    }
    return u"这不是可识别的 ORV 备份，或其中有无法读取的记录。不会导入任何内容。"_s;
}

const char *LegacyMigrationPreview::Failure::what() const noexcept
{
    // Returns fixed literals, so nothing is allocated in this noexcept method; the text for
    // display comes from errorDescription.
    return m_kind == tooLarge ? "backup larger than the limit" : "not a recognisable backup";
}

// The text is kept twice: as a std::string behind what(), and as the QString for callers that show
// it.
LegacyMigrationPreview::FileError::FileError(const QString &description)
    : std::runtime_error(description.toStdString()), description(description)
{
}

LegacyMigrationPreview::SyntaxError::SyntaxError(const QJsonParseError &error)
    : std::runtime_error(error.errorString().toStdString()), error(error)
{
}

LegacyMigrationPreview LegacyMigrationPreview::parse(const QByteArray &data)
{
    return parseBackup(data).preview;
}

LegacyMigrationPreview::Backup LegacyMigrationPreview::readBackup(QIODevice &device)
{
    QByteArray buffer;
    // A sequential device has no known size, so its buffer just grows. Otherwise the reservation
    // is capped at the most the loop can read, however large the file is.
    if (!device.isSequential())
        buffer.reserve(qBound(qint64(0), device.size() - device.pos(), byteLimit + 1));

    // Never more than byteLimit + 1 bytes: one byte past the limit is enough to refuse the file.
    while (buffer.size() <= byteLimit) {
        const qsizetype before = buffer.size();
        // The last request shrinks to the room left: with byteLimit bytes already read, it asks
        // for a single byte.
        const qint64 wanted = qMin(chunkSize, byteLimit + 1 - before);
        buffer.resize(before + wanted);
        const qint64 got = device.read(buffer.data() + before, wanted);
        if (got < 0)
            throw FileError(device.errorString());
        // Trims the part of the chunk that the read didn't fill; the size must be exact, as it
        // drives both the loop condition and the limit check in parseBackup.
        buffer.resize(before + got);
        if (got == 0)
            break;
    }

    ParsedBackup parsed = parseBackup(buffer);
    Backup backup;
    backup.preview = std::move(parsed.preview);
    // A wrapped backup is written out again as its inner object alone, so its bytes differ from
    // the file's. An unwrapped one keeps the bytes as read, and the buffer may be moved because
    // parsing is over.
    backup.bytes = parsed.unwrapped ? QJsonDocument(*parsed.unwrapped).toJson(QJsonDocument::Compact)
                                    : std::move(buffer);
    return backup;
}

LegacyMigrationPreview::Backup LegacyMigrationPreview::readBackup(const QString &file)
{
    QFile handle(file);
    if (!handle.open(QIODevice::ReadOnly))
        throw FileError(handle.errorString());
    // The handle is closed on every way out, by QFile's destructor.
    return readBackup(handle);
}

QCoro::Task<LegacyMigrationPreview::Backup> LegacyMigrationPreview::readBackupAsync(QString file)
{
    // Exactly one of the two is set. Carrying the exception as a value keeps its concrete type,
    // where QtConcurrent would replace one not derived from QException with QUnhandledException.
    struct Outcome
    {
        std::optional<Backup> backup;
        std::exception_ptr error;
    };
    // The future is made before the co_await: GCC 12 destroys a lambda temporary that lives inside
    // a co_await expression twice, and with it the captured path.
    QFuture<Outcome> reading = QtConcurrent::run([file]() {
        Outcome result;
        try {
            result.backup = readBackup(file);
        } catch (...) {
            result.error = std::current_exception();
        }
        return result;
    });
    // Suspends the coroutine rather than blocking its thread while the worker reads and parses.
    Outcome outcome = co_await reading;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    // Reached only without an error, when the worker has set the backup, so the optional is never
    // empty here.
    co_return std::move(*outcome.backup);
}
