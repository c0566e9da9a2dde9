#include "localservice/local_service_support.h"

#include <unicode/ubrk.h>

#include <limits>
#include <memory>

namespace LocalServiceSupport {

qsizetype characterCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // A request body holds far less than ICU's 32-bit lengths; a longer text counts every unit.
    if (text.size() > std::numeric_limits<int32_t>::max())
        return text.size();
    // One iterator per thread (the service may answer on several), given each text in turn.
    using Iterator = std::unique_ptr<UBreakIterator, decltype(&ubrk_close)>;
    thread_local const Iterator breaks = [] {
        UErrorCode status = U_ZERO_ERROR;
        Iterator opened(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status), &ubrk_close);
        if (U_FAILURE(status))
            qFatal("The local service cannot count characters without ICU's break rules.");
        return opened;
    }();
    UErrorCode status = U_ZERO_ERROR;
    ubrk_setText(breaks.get(), reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        qFatal("The local service cannot count characters without ICU's break rules.");
    qsizetype count = 0;
    for (ubrk_first(breaks.get()); ubrk_next(breaks.get()) != UBRK_DONE;)
        ++count;
    return count;
}

} // namespace LocalServiceSupport
