#include "model/saved_session_store.h"

#include <QStringDecoder>

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

const QString KeychainSessionStore::service = QStringLiteral("com.velnor.orv.publicpreview.mac.session");
const QString KeychainSessionStore::key = QStringLiteral("active");

namespace {

template <typename Job>
Job *makeJob()
{
    auto *job = new Job(KeychainSessionStore::service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(KeychainSessionStore::key);
    return job;
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainSessionStore::read()
{
    if (m_readRefused)
        co_return std::nullopt;
    std::unique_ptr<QKeychain::ReadPasswordJob, void (*)(QObject *)> job(
        makeJob<QKeychain::ReadPasswordJob>(), [](QObject *o) { o->deleteLater(); });
    job->setAutoDelete(false);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    switch (job->error()) {
    case QKeychain::NoError:
        co_return strictUtf8(job->binaryData());
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        m_readRefused = true;
        break;
    default:
        break;
    }
    co_return std::nullopt;
}

void KeychainSessionStore::store(const QString &token)
{
    m_readRefused = false;
    auto *job = makeJob<QKeychain::WritePasswordJob>();
    job->setBinaryData(token.toUtf8());
    job->start();
}

void KeychainSessionStore::remove()
{
    makeJob<QKeychain::DeletePasswordJob>()->start();
}

QCoro::Task<std::optional<QString>> MemorySessionStore::read()
{
    ++reads;
    // A copy: QCoro moves from an lvalue handed to co_return, which would empty the store.
    std::optional<QString> saved = token;
    co_return saved;
}

void MemorySessionStore::store(const QString &value)
{
    token = value;
}

void MemorySessionStore::remove()
{
    token.reset();
}
