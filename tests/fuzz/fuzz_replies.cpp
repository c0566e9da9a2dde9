// Fuzz entry point of the reply decoders: the input is one reply body, read as every record a
// reply can be. A decoder may refuse the body (DecodeError) and must do nothing else.

#include "model/orv_json.h"

#include <cstddef>
#include <cstdint>

namespace {

template <typename T>
void tryDecode(QByteArrayView body)
{
    try {
        (void)orv::decodeReply<T>(body);
    } catch (const DecodeError &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView body(reinterpret_cast<const char *>(data), qsizetype(size));
    tryDecode<OrvOK>(body);
    tryDecode<OrvFailure>(body);
    tryDecode<OrvSession>(body);
    tryDecode<OrvProfile>(body);
    tryDecode<OrvTaskReply>(body);
    tryDecode<OrvTaskList>(body);
    tryDecode<NativeImportReceipt>(body);
    tryDecode<OrvPhoneProof>(body);
    tryDecode<std::optional<OrvPhoneProof>>(body);
    return 0;
}
