#pragma once

// QLineEdit cuts what is typed or pasted at 32,767 UTF-16 units without a word (its default
// maximum length). Every single-line field of the app takes a text whole up to what one request
// can carry (OrvAPI::maxRequestBytes): a text longer than its field's limit is refused with that
// field's message and stays as typed, never cut.

class QLineEdit;

namespace NativeTextFieldLength {

void takeWholeText(QLineEdit *field);

} // namespace NativeTextFieldLength
