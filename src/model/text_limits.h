#pragma once

// The lengths allowed in what users type, and how each is counted: one table for every screen
// that checks a length (their messages name the bounds from here), and the one count of
// user-perceived characters. The local service keeps limits of its own; a test holds them
// against this table, so that the service takes whatever passes these checks.

#include <QString>

#include <array>
#include <optional>

namespace TextLimits {

// What a length counts.
enum class Unit {
    characters, // user-perceived characters (grapheme clusters), as the user sees them
    scalars,    // Unicode scalars (code points)
};

// Which part of the text is counted.
enum class Trim {
    none,       // the text as typed, spaces and newlines included
    whiteSpace, // the text without white space and newlines at both ends
};

struct TextLimit
{
    Trim trim = Trim::none;
    Unit unit = Unit::characters;
    qsizetype minimum = 0;
    // None when any length is allowed.
    std::optional<qsizetype> maximum;
};

// Item titles: the day plan's add fields and title editing, and the desktop widget.
inline constexpr TextLimit taskTitle{.trim = Trim::whiteSpace, .unit = Unit::characters, .maximum = 300};
// Daily summaries.
inline constexpr TextLimit dailySummary{.trim = Trim::none, .unit = Unit::characters, .maximum = 3000};
// Names of calendar categories and of anniversaries (blank names are refused apart from this).
inline constexpr TextLimit categoryName{.trim = Trim::none, .unit = Unit::characters, .maximum = 30};
inline constexpr TextLimit anniversaryName{.trim = Trim::none, .unit = Unit::characters, .maximum = 120};
// Account settings: the display name and a new password.
inline constexpr TextLimit displayName{.trim = Trim::none, .unit = Unit::scalars, .maximum = 40};
inline constexpr TextLimit newPassword{.trim = Trim::none, .unit = Unit::scalars, .minimum = 8, .maximum = 128};
// The new password of the sign-in screen's reset form; its longest is the service's to refuse.
inline constexpr TextLimit resetPassword{.trim = Trim::none, .unit = Unit::characters, .minimum = 8};

struct NamedLimit
{
    const char *name;
    TextLimit limit;
};

// Every limit above, by the name it has here.
inline constexpr std::array all{
    NamedLimit{"taskTitle", taskTitle},         NamedLimit{"dailySummary", dailySummary},
    NamedLimit{"categoryName", categoryName},   NamedLimit{"anniversaryName", anniversaryName},
    NamedLimit{"displayName", displayName},     NamedLimit{"newPassword", newPassword},
    NamedLimit{"resetPassword", resetPassword},
};

// User-perceived characters (extended grapheme clusters by ICU's rules): "é" written as e + U+0301,
// a flag, and an emoji family joined by zero-width joiners with skin-tone modifiers each count as
// one; so does "\r\n"; a flag right after such a family is one more.
qsizetype characterCount(const QString &text);
// Unicode scalars; a lone surrogate counts as one.
qsizetype scalarCount(const QString &text);

// The text's length as the limit counts it.
qsizetype length(const TextLimit &limit, const QString &text);
bool tooLong(const TextLimit &limit, const QString &text);
bool tooShort(const TextLimit &limit, const QString &text);
bool fits(const TextLimit &limit, const QString &text);

} // namespace TextLimits
