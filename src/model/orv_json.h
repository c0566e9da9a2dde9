#pragma once

// The strict reader of the service's reply bodies.
//
// A required field must be present with a value of its type; an optional one may be missing or
// null. Anything else — a wrong type, a number whose literal is not a whole number within 64 bits
// where an integer is expected (1.0 and 1e2 are whole, 1e-400 is not), a key given twice in one
// object, an empty body, one bad element deep inside a list — fails the whole reply with
// DecodeError.

#include "model/orv_records.h"

#include <QByteArrayView>

#include <optional>

namespace orv {

// Decodes a reply body as T. Defined for OrvOK, OrvFailure, OrvSession, OrvProfile,
// OrvTaskReply, OrvTaskList, NativeImportReceipt, OrvPhoneProof and std::optional<OrvPhoneProof>
// (for which a bare JSON null gives none). Safe to call from any thread.
template <typename T>
T decodeReply(QByteArrayView body);

} // namespace orv
