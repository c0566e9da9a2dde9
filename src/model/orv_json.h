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
#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <optional>

namespace orv {

// What a decode reads a body into: the parser's buffers (about a dozen bytes for each byte of
// the body) and a padded copy of the body. Kept from one decode to the next, they spare each
// decode of a large reply a walk through freshly mapped memory, page fault by page fault. They
// fit the last body of 64 KB or more, with an eighth to spare; smaller bodies use them as they
// are. Use on one thread at a time.
class DecodeBuffers
{
public:
    DecodeBuffers();
    ~DecodeBuffers();
    DecodeBuffers(const DecodeBuffers &) = delete;
    DecodeBuffers &operator=(const DecodeBuffers &) = delete;

    // The largest body the buffers take without growing; 0 before the first decode.
    std::size_t capacity() const;

    struct ParserAndPaddedBody;

private:
    friend struct DecodeBuffersAccess;
    std::unique_ptr<ParserAndPaddedBody> m_parserAndBody;
};

// Decodes a reply body as T. Defined for OrvOK, OrvFailure, OrvSession, OrvProfile,
// OrvTaskReply, OrvTaskList, NativeImportReceipt, OrvPhoneProof and std::optional<OrvPhoneProof>
// (for which a bare JSON null gives none). Safe to call from any thread. This one uses buffers
// of the calling thread that it lets go of after a large body.
template <typename T>
T decodeReply(QByteArrayView body);

// The same into the caller's buffers, which it keeps.
template <typename T>
T decodeReply(QByteArrayView body, DecodeBuffers &buffers);

// How many snapshot bodies (OrvTaskList) this process has decoded, failed decodes included.
qint64 snapshotDecodes();

} // namespace orv
