#pragma once

// Text rules shared by the schedule settings editors: names that are only white space, and strict
// decimal integers.

#include <QString>

#include <optional>

namespace NativeSettingsText {

// True when nothing but white space and line breaks is left after trimming both ends.
bool isBlank(const QString &text);

// A decimal integer written as an optional "+" or "-" followed by ASCII digits and nothing else
// (no spaces, no "0x"); none for any other text or on overflow.
std::optional<qint64> strictInteger(const QString &text);

} // namespace NativeSettingsText
