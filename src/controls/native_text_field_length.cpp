#include "controls/native_text_field_length.h"

#include "model/orv_api.h"

#include <QLineEdit>

namespace NativeTextFieldLength {

void takeWholeText(QLineEdit *field)
{
    // A UTF-16 unit is at least one byte of the request's UTF-8 body: a text this long is already
    // more than the service takes, which the request refuses with its own message.
    field->setMaxLength(int(OrvAPI::maxRequestBytes));
}

} // namespace NativeTextFieldLength
