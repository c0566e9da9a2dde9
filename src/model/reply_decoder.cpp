#include "model/reply_decoder.h"

ReplyDecoder::ReplyDecoder(std::chrono::milliseconds keepFor)
{
    // One thread: decodes run one after the other into the same buffers. The thread ends, and
    // its buffers with it, once it has had no job for keepFor.
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(int(keepFor.count()));
    m_pool.setObjectName(QStringLiteral("ReplyDecoder"));
}

ReplyDecoder::~ReplyDecoder()
{
    m_pool.waitForDone();
}

ReplyDecoder &ReplyDecoder::shared()
{
    static ReplyDecoder decoder;
    return decoder;
}

orv::DecodeBuffers &ReplyDecoder::threadBuffers()
{
    thread_local orv::DecodeBuffers buffers;
    return buffers;
}
