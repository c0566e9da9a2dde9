/*
 * Turns the JSON body of a service reply into typed records, or throws DecodeError. decodeReply
 * picks the Reader for the requested type, parses the body with either the caller's DecodeBuffers
 * or a parser kept per thread, and lets small field readers copy values out of simdjson's tree.
 * That tree belongs to the parser, so records must be complete before the parser is used again or
 * released. When an integer field holds a number with a fraction or an exponent, the first reading
 * is abandoned, such literals are rewritten exactly in the text, and the body is parsed and read
 * once more.
 */
#include "model/orv_json.h"

#include "model/scheduled_task_index.h"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <type_traits>
#include <string>
#include <string_view>
#include <vector>

namespace orv {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

// Every refusal by a reader passes through here, so messages share one form: a text in an integer
// field gives "version: not an integer". The noreturn mark lets callers end a branch with it and
// return nothing.
[[noreturn]] void fail(const char *key, const char *why)
{
    throw DecodeError(std::string(key) + ": " + why);
}

// The view points into the parser's own storage, so the text is copied into a QString that
// outlives the next parse.
QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// One field reader per JSON type. `present` is false for a missing key or a null.
struct Field
{
    element value;
    bool present = false;
};

// Folds a missing key and an explicit null into one answer, so no caller can tell them apart. The
// lookup takes the first match, which is unambiguous because readObject has already refused
// repeated keys.
Field field(const object &record, const char *key)
{
    element value;
    if (record.at_key(key).get(value) != simdjson::SUCCESS || value.is_null())
        return {};
    return {value, true};
}

QString readString(const element &value, const char *key)
{
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS)
        fail(key, "not a string");
    return toQString(text);
}

// Set while a body is read a second time with every whole-number literal rewritten as an integer
// literal (see exactIntegers): a number that is still a double is then no integer.
thread_local bool integersRewritten = false;

// The first reading met a number written with a fraction or an exponent where an integer belongs.
struct NeedsExactIntegers
{
};

// Accepts what simdjson typed as a signed 64-bit integer. The first reading answers a double by
// throwing NeedsExactIntegers, which is no DecodeError and is caught in decodeWith alone; the
// second reading refuses it outright.
qint64 readInt(const element &value, const char *key)
{
    switch (value.type()) {
    case element_type::INT64:
        return value.get_int64().value_unsafe();
    case element_type::DOUBLE:
        // A double cannot tell 1e-400 from 0 or 1.00000000000000001 from 1: the literal decides.
        if (!integersRewritten)
            throw NeedsExactIntegers{};
        fail(key, "not a whole number in range");
    // Texts, booleans and containers end here, and so do plain integers above 9223372036854775807,
    // which simdjson types as unsigned.
    default:
        fail(key, "not an integer");
    }
}

bool readBool(const element &value, const char *key)
{
    bool flag = false;
    if (value.get_bool().get(flag) != simdjson::SUCCESS)
        fail(key, "not a boolean");
    return flag;
}

// A key given twice would leave it to the reader which copy counts: the reply is refused.
void requireUniqueKeys(const object &record, const char *key)
{
    const size_t count = record.size();
    if (count < 2)
        return;
    // Small objects are compared pairwise in a fixed array without allocating. The array cannot
    // overflow, since n grows by one per field and the field count is at most 16 in this branch.
    if (count <= 16) {
        std::array<std::string_view, 16> keys;
        size_t n = 0;
        for (const auto field : record) {
            for (size_t i = 0; i < n; ++i) {
                if (keys[i] == field.key)
                    fail(key, "a key appears twice");
            }
            keys[n++] = field.key;
        }
        return;
    }
    std::vector<std::string_view> keys;
    keys.reserve(count);
    for (const auto field : record)
        keys.push_back(field.key);
    // Sorting brings equal keys next to each other, so one pass over neighbours finds a repeat and
    // a large object does not cost a comparison of every pair.
    std::sort(keys.begin(), keys.end());
    if (std::adjacent_find(keys.begin(), keys.end()) != keys.end())
        fail(key, "a key appears twice");
}

// The records read through this function have their keys checked here, unknown ones included, so a
// repeat of a key that no reader asks for still refuses the reply. readTask does its own check
// instead.
object readObject(const element &value, const char *key)
{
    object record;
    if (value.get_object().get(record) != simdjson::SUCCESS)
        fail(key, "not an object");
    requireUniqueKeys(record, key);
    return record;
}

// Null counts as missing: both {} and {"day": null} fail with "day: missing". The value reader is
// given the same key, so its own errors name the field as well.
template <typename T, typename Read>
T required(const object &record, const char *key, Read read)
{
    const Field f = field(record, key);
    if (!f.present)
        fail(key, "missing");
    return read(f.value, key);
}

// Only absence or null gives an empty result. A value of the wrong type still throws, so a
// malformed optional field refuses the whole reply instead of being dropped.
template <typename T, typename Read>
std::optional<T> optional(const object &record, const char *key, Read read)
{
    const Field f = field(record, key);
    if (!f.present)
        return std::nullopt;
    return read(f.value, key);
}

// One bad element fails the whole list. Elements get the list's key, so a text inside "advances"
// is reported as "advances: not an integer", without its position.
template <typename T, typename ReadElement>
QList<T> readList(const element &value, const char *key, ReadElement readElement)
{
    simdjson::dom::array array;
    if (value.get_array().get(array) != simdjson::SUCCESS)
        fail(key, "not an array");
    QList<T> list;
    list.reserve(qsizetype(array.size()));
    for (element item : array)
        list.append(readElement(item, key));
    return list;
}

constexpr auto asString = [](const element &v, const char *k) { return readString(v, k); };
constexpr auto asInt = [](const element &v, const char *k) { return readInt(v, k); };
constexpr auto asBool = [](const element &v, const char *k) { return readBool(v, k); };

OrvProfile readProfile(const element &value, const char *key)
{
    const object o = readObject(value, key);
    // The fields are filled by position, and the last three have the same type: swapping two of
    // these lines would still compile and put the texts in the wrong members.
    return OrvProfile{
        required<QString>(o, "account", asString),
        optional<QString>(o, "displayName", asString),
        optional<QString>(o, "customDisplayName", asString),
        optional<QString>(o, "maskedPhone", asString),
    };
}

NativeRepeatRule readRepeatRule(const element &value, const char *key)
{
    const object o = readObject(value, key);
    return NativeRepeatRule{required<QString>(o, "unit", asString), required<qint64>(o, "interval", asInt)};
}

// The match is exact and case-sensitive, and an unknown scope throws. A new scope on the service
// therefore fails every snapshot that contains it until it is added here.
PlanScope readScope(const element &value, const char *key)
{
    std::string_view text;
    if (value.get_string().get(text) != simdjson::SUCCESS)
        fail(key, "not a string");
    if (text == "month")
        return PlanScope::month;
    if (text == "week")
        return PlanScope::week;
    if (text == "daily")
        return PlanScope::daily;
    fail(key, "unknown plan scope");
}

// Tasks are most of every snapshot: their fields are read, and their keys checked for
// repeats, in one pass over the object. A known key seen twice is caught by its bit; the other
// keys are compared among themselves only.
OrvTask readTask(const element &value, const char *key)
{
    object o;
    if (value.get_object().get(o) != simdjson::SUCCESS)
        fail(key, "not an object");
    // The position in this array is the field's bit number and its case in the switch below. The
    // required fields must stay in the first six places to match the mask, and a new name needs a
    // case of its own, as the default branch belongs to index 11.
    static constexpr std::array<std::string_view, 12> known = {
        "id",       "day",        "title",      "done",       "version",      "scope",
        "hidden",   "calendarID", "recurrence", "occurrence", "seriesActive", "legacyReminderID"};
    constexpr unsigned required = 0b111111; // id to scope
    // Two masks are kept because null counts differently in each: keys marks every known key met,
    // present only those with a value. With "day": null followed by "day": "x", the second is thus
    // refused as a repeat, while a lone null leaves day missing.
    unsigned keys = 0;
    unsigned present = 0;
    std::array<std::string_view, 8> others;
    size_t otherCount = 0;
    bool manyOthers = false;
    OrvTask task;
    for (const auto field : o) {
        const std::string_view name = field.key;
        const auto found = std::find(known.begin(), known.end(), name);
        if (found == known.end()) {
            // The search stops at otherCount, as the later slots are still empty views that an
            // empty key would match.
            if (std::find(others.begin(), others.begin() + otherCount, name) != others.begin() + otherCount)
                fail(key, "a key appears twice");
            // The ninth distinct unknown key no longer fits, so the flag is set and the loop goes
            // on. Repeats among keys that were not stored are found by the full check after the
            // loop.
            if (otherCount < others.size())
                others[otherCount++] = name;
            else
                manyOthers = true;
            continue;
        }
        const unsigned index = unsigned(found - known.begin());
        if (keys & (1u << index))
            fail(key, "a key appears twice");
        keys |= 1u << index;
        const element &v = field.value;
        if (v.is_null())
            continue; // absent; a required field is reported missing below
        present |= 1u << index;
        switch (index) {
        case 0:
            task.id = readString(v, "id");
            break;
        case 1:
            task.day = readString(v, "day");
            break;
        case 2:
            task.title = readString(v, "title");
            break;
        case 3:
            task.done = readBool(v, "done");
            break;
        case 4:
            task.version = readInt(v, "version");
            break;
        case 5:
            task.scope = readScope(v, "scope");
            break;
        case 6:
            task.hidden = readBool(v, "hidden");
            break;
        case 7:
            task.calendarID = readString(v, "calendarID");
            break;
        case 8:
            task.recurrence = readRepeatRule(v, "recurrence");
            break;
        case 9:
            task.occurrence = readBool(v, "occurrence");
            break;
        case 10:
            task.seriesActive = readBool(v, "seriesActive");
            break;
        default:
            task.legacyReminderID = readString(v, "legacyReminderID");
            break;
        }
    }
    // More unknown keys than the list holds: compared all together.
    if (manyOthers)
        requireUniqueKeys(o, key);
    // The bits of id to scope must all be set. Without a scope, for example, present & 0b111111 is
    // 0b011111 and the task is refused; the message does not say which field is absent.
    if ((present & required) != required)
        fail(key, "a required task field is missing");
    return task;
}

NativeSummary readSummary(const element &value, const char *key)
{
    const object o = readObject(value, key);
    return NativeSummary{required<QString>(o, "id", asString), required<QString>(o, "text", asString),
                         required<qint64>(o, "version", asInt)};
}

NativeCalendar readCalendar(const element &value, const char *key)
{
    const object o = readObject(value, key);
    return NativeCalendar{required<QString>(o, "id", asString), required<QString>(o, "name", asString),
                          required<QString>(o, "color", asString), required<qint64>(o, "version", asInt)};
}

NativeAnniversary readAnniversary(const element &value, const char *key)
{
    const object o = readObject(value, key);
    NativeAnniversary a;
    a.id = required<QString>(o, "id", asString);
    a.version = required<qint64>(o, "version", asInt);
    a.name = required<QString>(o, "name", asString);
    a.calendar = required<QString>(o, "calendar", asString);
    a.year = optional<qint64>(o, "year", asInt);
    a.month = required<qint64>(o, "month", asInt);
    a.day = required<qint64>(o, "day", asInt);
    // The list itself is required but may be empty: [] gives an empty list, while null or no key
    // at all fails.
    a.advances = required<QList<qint64>>(o, "advances", [](const element &v, const char *k) {
        return readList<qint64>(v, k, asInt);
    });
    a.visible = required<bool>(o, "visible", asBool);
    a.startDate = optional<QString>(o, "startDate", asString);
    a.legacyID = optional<QString>(o, "legacyID", asString);
    return a;
}

NativeAnniversaryOccurrence readOccurrence(const element &value, const char *key)
{
    const object o = readObject(value, key);
    return NativeAnniversaryOccurrence{
        required<QString>(o, "id", asString),
        required<qint64>(o, "version", asInt),
        optional<bool>(o, "done", asBool),
        optional<bool>(o, "deleted", asBool),
        optional<bool>(o, "hidden", asBool),
        optional<QString>(o, "calendarID", asString),
    };
}

NativeSchedulePreferences readPreferences(const element &value, const char *key)
{
    const object o = readObject(value, key);
    return NativeSchedulePreferences{
        required<qint64>(o, "version", asInt),
        optional<QString>(o, "defaultCalendarID", asString),
        optional<QString>(o, "repeatColor", asString),
        optional<QString>(o, "anniversaryColor", asString),
    };
}

// The element reader is a template argument, so the lambda captures nothing and fits the same
// reader parameter as asString and the others.
template <typename T, auto ReadElement>
constexpr auto listOf = [](const element &v, const char *k) { return readList<T>(v, k, ReadElement); };

OrvTaskList readTaskList(const element &value, const char *key)
{
    const object o = readObject(value, key);
    OrvTaskList list;
    // The tasks have to be read before the positions, which are computed from the finished list.
    list.tasks = required<QList<OrvTask>>(o, "tasks", listOf<OrvTask, readTask>);
    // Here, off the UI thread, rather than where the model's index is first read.
    list.positions = std::make_shared<const ScheduledTaskPositions>(ScheduledTaskPositions::of(list.tasks));
    list.profile = required<OrvProfile>(o, "profile", readProfile);
    // The optional lists keep "not sent" apart from "sent empty": no key or null leaves the member
    // without a value, and [] gives an empty list.
    list.summaries = optional<QList<NativeSummary>>(o, "summaries", listOf<NativeSummary, readSummary>);
    list.calendars = optional<QList<NativeCalendar>>(o, "calendars", listOf<NativeCalendar, readCalendar>);
    list.anniversaries =
        optional<QList<NativeAnniversary>>(o, "anniversaries", listOf<NativeAnniversary, readAnniversary>);
    list.anniversaryOccurrences = optional<QList<NativeAnniversaryOccurrence>>(
        o, "anniversaryOccurrences", listOf<NativeAnniversaryOccurrence, readOccurrence>);
    list.preferences = optional<NativeSchedulePreferences>(o, "preferences", readPreferences);
    return list;
}

OrvPhoneProof readPhoneProof(const element &value, const char *key)
{
    const object o = readObject(value, key);
    return OrvPhoneProof{required<QString>(o, "proof", asString), required<qint64>(o, "expiresIn", asInt)};
}

// The parser of this thread. Its buffers are kept for the next reply while they are small; a
// parser grows to about a dozen bytes per byte of the largest document it has read, so after a
// large snapshot (a few MB of JSON at tens of thousands of tasks) every worker thread that ever
// decoded one would keep tens of MB for good.
simdjson::dom::parser &threadParser()
{
    // One parser per thread needs no lock, but each parse overwrites the document of the one
    // before. An element obtained from it must not be kept past the next parse on the same thread.
    thread_local simdjson::dom::parser parser;
    return parser;
}

constexpr size_t keptParserCapacity = 64 * 1024;

// Lets go of the thread parser's buffers, once the values read from them are copied, when they
// were grown for a large document.
struct LargeParserRelease
{
    // Runs when decodeWith is left, by return or by exception. Assigning a fresh parser frees the
    // buffers, which invalidates every element read from the old one.
    ~LargeParserRelease()
    {
        simdjson::dom::parser &parser = threadParser();
        if (parser.capacity() > keptParserCapacity)
            parser = simdjson::dom::parser();
    }
};

} // namespace

// Buffers sized for the body, with an eighth to spare, so that the next body of about the same
// size fits too; a large body much smaller than the buffers shrinks them.
struct DecodeBuffers::ParserAndPaddedBody
{
    static constexpr size_t smallBody = 64 * 1024;

    void fit(size_t length)
    {
        // A body of 1,000 bytes gets the 65,536 minimum; one of 800,000 bytes gets 900,000, so a
        // following body of up to 900,000 bytes needs no new allocation.
        const size_t target = std::max(length + length / 8, smallBody);
        const bool fits = capacity >= length;
        // Only a body of at least 64 KiB can shrink the buffers, so short replies between two
        // snapshots leave them in place. With 800,000 bytes the target is 900,000, and only a
        // capacity above 1,800,000 is given up.
        const bool oversized = length >= smallBody && capacity > 2 * target;
        if (fits && !oversized)
            return;
        // The old buffers go first, so that the old and the new are never held together.
        parser = simdjson::dom::parser();
        input.reset();
        // Zero until all allocations have succeeded: if one fails, the next call sees buffers that
        // do not fit and starts again instead of writing through the null input pointer.
        capacity = 0;
        if (parser.allocate(target) != simdjson::SUCCESS || parser.doc.allocate(target) != simdjson::SUCCESS)
            throw DecodeError("body: out of memory");
        // simdjson may read up to SIMDJSON_PADDING bytes past the end of a document, so the block
        // is that much larger than the capacity it is recorded with.
        input.reset(new char[target + simdjson::SIMDJSON_PADDING]);
        capacity = target;
    }

    // The result points into this parser and stays valid only until the next parse or fit on the
    // same buffers. The caller's body is copied first and is not referred to afterwards.
    element parse(QByteArrayView body)
    {
        const size_t length = size_t(body.size());
        fit(length);
        std::memcpy(input.get(), body.data(), length);
        std::memset(input.get() + length, 0, simdjson::SIMDJSON_PADDING);
        element root;
        // The false tells simdjson that the input is already padded, which saves a second copy. It
        // holds only because fit allocated the padding and the line above cleared it.
        const auto error = parser.parse(input.get(), length, false).get(root);
        if (error != simdjson::SUCCESS)
            throw DecodeError(std::string("body: ") + simdjson::error_message(error));
        return root;
    }

    simdjson::dom::parser parser;
    std::unique_ptr<char[]> input;
    size_t capacity = 0;
};

// The parser and the input block start out empty with capacity 0, so nothing is allocated for a
// body until the first parse calls fit.
DecodeBuffers::DecodeBuffers() : m_parserAndBody(std::make_unique<ParserAndPaddedBody>()) {}

DecodeBuffers::~DecodeBuffers() = default;

size_t DecodeBuffers::capacity() const
{
    return m_parserAndBody->capacity;
}

struct DecodeBuffersAccess
{
    // Returns a reference only: the DecodeBuffers keeps ownership and has to outlive the decoding
    // that uses it.
    static DecodeBuffers::ParserAndPaddedBody &parserAndBody(DecodeBuffers &buffers) { return *buffers.m_parserAndBody; }
};

namespace {

// Reads into the caller's buffers, or into the thread's parser when there are none.
element parseDocument(QByteArrayView body, DecodeBuffers::ParserAndPaddedBody *kept)
{
    // An empty body has no data pointer at all; the parser must not see it.
    if (body.isEmpty())
        throw DecodeError("body: empty");
    if (kept)
        return kept->parse(body);
    element root;
    // With its default arguments simdjson sees to the padding itself, copying the body when
    // needed, so any byte view can be passed here.
    const auto error = threadParser().parse(body.data(), size_t(body.size())).get(root);
    if (error != simdjson::SUCCESS)
        throw DecodeError(std::string("body: ") + simdjson::error_message(error));
    return root;
}

// The integer a number literal denotes, as an integer literal, when it is a whole number within
// 64 bits ("1.0" -> "1", "-25e-1" -> nothing, "1e-400" -> nothing, "1.5e1" -> "15").
std::optional<std::string> exactInteger(std::string_view literal)
{
    size_t at = 0;
    const bool negative = !literal.empty() && literal[0] == '-';
    if (negative)
        ++at;
    const auto digitsFrom = [&literal](size_t &from) {
        const size_t start = from;
        while (from < literal.size() && literal[from] >= '0' && literal[from] <= '9')
            ++from;
        return literal.substr(start, from - start);
    };
    // Digits before and after the point are joined into one number, and scale holds the power of
    // ten that goes with it. For "120.50e1" the digits are 12050 and the scale is -2 + 1 = -1.
    std::string digits(digitsFrom(at));
    qint64 scale = 0;
    if (at < literal.size() && literal[at] == '.') {
        ++at;
        const std::string_view fraction = digitsFrom(at);
        digits += fraction;
        scale -= qint64(fraction.size());
    }
    if (at < literal.size() && (literal[at] == 'e' || literal[at] == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < literal.size() && (literal[at] == '+' || literal[at] == '-'))
            negativeExponent = literal[at++] == '-';
        qint64 exponent = 0;
        // The cap keeps an exponent with very many digits from overflowing qint64. The capped
        // value is still far beyond what the 19-digit test below accepts for ordinary literals.
        for (const char digit : digitsFrom(at))
            exponent = std::min<qint64>(exponent * 10 + (digit - '0'), 1'000'000'000'000LL);
        scale += negativeExponent ? -exponent : exponent;
    }
    const size_t first = digits.find_first_not_of('0');
    // Zero has no significant digit to work on and is settled here, whatever its exponent; the
    // sign is dropped, so "-0.0" becomes "0".
    if (first == std::string::npos)
        return std::string("0");
    digits.erase(0, first);
    // Trailing zeros move from the digits into the scale, so a negative scale afterwards means a
    // real fraction. "120.50e1" goes from 12050 with scale -1 to 1205 with scale 0 and is whole;
    // "2.5" stays 25 with scale -1 and is not.
    const size_t last = digits.find_last_not_of('0');
    scale += qint64(digits.size() - last - 1);
    digits.erase(last + 1);
    // Tested before the zeros are appended, so a huge exponent never builds a huge string.
    // Nineteen digits are the most a signed 64-bit integer can have: "1e18" passes, "1e19" does
    // not.
    if (scale < 0 || qint64(digits.size()) + scale > 19)
        return std::nullopt;
    digits.append(size_t(scale), '0');
    const std::string_view limit = negative ? "9223372036854775808" : "9223372036854775807";
    // Two digit strings of equal length and without leading zeros compare as text just as they do
    // as numbers, so no conversion that could overflow is needed. The negative limit is one
    // larger.
    if (digits.size() == limit.size() && std::string_view(digits) > limit)
        return std::nullopt;
    return negative ? "-" + digits : digits;
}

// The body with every number literal written with a fraction or an exponent that denotes a whole
// number within 64 bits rewritten as an integer literal; other numbers stay as they are. The
// body is valid JSON: strings are skipped by their quotes.
std::string exactIntegers(QByteArrayView body)
{
    const std::string_view text(body.data(), size_t(body.size()));
    std::string out;
    // Only a first estimate, as the text can grow: "1e18" takes 4 characters and its integer form
    // 19.
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"') {
            size_t end = at + 1;
            // A backslash skips the character after it too, so an escaped quote does not end the
            // string. Otherwise digits inside a title could be taken for a number and rewritten.
            while (end < text.size() && text[end] != '"')
                end += text[end] == '\\' ? 2 : 1;
            end = std::min(end + 1, text.size());
            out.append(text.substr(at, end - at));
            at = end;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            // A number is recognised by its first character, a minus sign or a digit. The letter e
            // in true or false is therefore copied as it is and never starts a literal.
            size_t end = at + 1;
            while (end < text.size() && std::string_view("0123456789+-.eE").find(text[end]) != std::string_view::npos)
                ++end;
            const std::string_view literal = text.substr(at, end - at);
            const bool plain = literal.find_first_of(".eE") == std::string_view::npos;
            // Plain integers are passed through without conversion. A literal such as 1.5 is kept
            // too: it fails only if an integer field reads it, and does no harm under a key that
            // is ignored.
            const std::optional<std::string> integer = plain ? std::nullopt : exactInteger(literal);
            out.append(integer ? std::string_view(*integer) : literal);
            at = end;
        } else {
            out.push_back(c);
            ++at;
        }
    }
    return out;
}

template <typename T, typename Read>
T decodeWith(QByteArrayView body, DecodeBuffers::ParserAndPaddedBody *kept, Read read)
{
    // Declared before the reading, so it is destroyed after the returned value has been built and
    // its texts copied. The caller's own buffers are left alone here; their size is governed by
    // fit.
    const std::optional<LargeParserRelease> release =
        kept ? std::nullopt : std::make_optional<LargeParserRelease>();
    // The usual reply is done after this one reading. If it stops at a double, the partly built
    // value is discarded and the second reading starts from the beginning of the body.
    try {
        return read(parseDocument(body, kept), "body");
    } catch (const NeedsExactIntegers &) {
    }
    const std::string rewritten = exactIntegers(body);
    // The flag belongs to the thread and must be cleared on both ways out. Left set, it would make
    // the next reply on this thread fail at "version": 1.0 instead of having it rewritten to 1.
    integersRewritten = true;
    try {
        T value = read(parseDocument(QByteArrayView(rewritten.data(), qsizetype(rewritten.size())), kept), "body");
        integersRewritten = false;
        return value;
    } catch (...) {
        integersRewritten = false;
        throw;
    }
}

// The reader of each reply type.
template <typename T>
struct Reader;

// A Reader only checks and copies the root element. It may run twice for one body, so it must have
// no side effects.
template <>
struct Reader<OrvOK>
{
    static OrvOK read(const element &v, const char *k) { return OrvOK{required<bool>(readObject(v, k), "ok", asBool)}; }
};

template <>
struct Reader<OrvFailure>
{
    static OrvFailure read(const element &v, const char *k)
    {
        return OrvFailure{required<QString>(readObject(v, k), "error", asString)};
    }
};

template <>
struct Reader<OrvSession>
{
    static OrvSession read(const element &v, const char *k)
    {
        const object o = readObject(v, k);
        return OrvSession{required<QString>(o, "token", asString), required<OrvProfile>(o, "profile", readProfile)};
    }
};

template <>
struct Reader<OrvProfile>
{
    static OrvProfile read(const element &v, const char *k) { return readProfile(v, k); }
};

template <>
struct Reader<OrvTaskReply>
{
    static OrvTaskReply read(const element &v, const char *k)
    {
        return OrvTaskReply{required<OrvTask>(readObject(v, k), "task", readTask)};
    }
};

// Shared by all decoding threads. It is a bare count that orders no other data, so relaxed atomic
// access is enough.
std::atomic<qint64> snapshotDecodeCount{0};

template <>
struct Reader<OrvTaskList>
{
    static OrvTaskList read(const element &v, const char *k) { return readTaskList(v, k); }
};

template <>
struct Reader<NativeImportReceipt>
{
    static NativeImportReceipt read(const element &v, const char *k)
    {
        const object o = readObject(v, k);
        return NativeImportReceipt{
            required<qint64>(o, "tasks", asInt),         required<qint64>(o, "summaries", asInt),
            required<qint64>(o, "calendars", asInt),     required<qint64>(o, "anniversaries", asInt),
            required<qint64>(o, "skipped", asInt),
        };
    }
};

template <>
struct Reader<OrvPhoneProof>
{
    static OrvPhoneProof read(const element &v, const char *k) { return readPhoneProof(v, k); }
};

template <>
struct Reader<std::optional<OrvPhoneProof>>
{
    static std::optional<OrvPhoneProof> read(const element &v, const char *k)
    {
        // Here the body null is a valid reply meaning no proof, whereas Reader<OrvPhoneProof>
        // refuses it as not an object. An empty body is still an error, raised in parseDocument.
        if (v.is_null())
            return std::nullopt;
        return readPhoneProof(v, k);
    }
};

template <typename T>
T decode(QByteArrayView body, DecodeBuffers::ParserAndPaddedBody *kept)
{
    // Counted before parsing, so a snapshot that fails to decode counts too, and one that needs
    // the second reading counts once.
    if constexpr (std::is_same_v<T, OrvTaskList>)
        snapshotDecodeCount.fetch_add(1, std::memory_order_relaxed);
    return decodeWith<T>(body, kept, Reader<T>::read);
}

} // namespace

// For callers without buffers of their own: the thread's parser is used, and it is released
// afterwards if it has grown past keptParserCapacity.
template <typename T>
T decodeReply(QByteArrayView body)
{
    return decode<T>(body, nullptr);
}

// The buffers are reused from call to call and are not locked, so two threads must not decode with
// the same ones at the same time.
template <typename T>
T decodeReply(QByteArrayView body, DecodeBuffers &buffers)
{
    return decode<T>(body, &DecodeBuffersAccess::parserAndBody(buffers));
}

qint64 snapshotDecodes()
{
    return snapshotDecodeCount.load(std::memory_order_relaxed);
}

// The template bodies are visible only in this source file, so each reply type has to be
// instantiated here in both forms. A new type needs a Reader above and a line below, or its
// callers fail to link.
#define ORV_DECODE_REPLY(T)                                                                                            \
    template T decodeReply<T>(QByteArrayView);                                                                         \
    template T decodeReply<T>(QByteArrayView, DecodeBuffers &);

ORV_DECODE_REPLY(OrvOK)
ORV_DECODE_REPLY(OrvFailure)
ORV_DECODE_REPLY(OrvSession)
ORV_DECODE_REPLY(OrvProfile)
ORV_DECODE_REPLY(OrvTaskReply)
ORV_DECODE_REPLY(OrvTaskList)
ORV_DECODE_REPLY(NativeImportReceipt)
ORV_DECODE_REPLY(OrvPhoneProof)
ORV_DECODE_REPLY(std::optional<OrvPhoneProof>)

#undef ORV_DECODE_REPLY

} // namespace orv
