#include "model/saved_session_store.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QStringDecoder>
#include <QThread>

#include <QCoroFuture>

#include <qt6keychain/keychain.h>

#include <memory>

const QString KeychainSessionStore::service = QStringLiteral("com.velnor.orv.publicpreview.mac.session");
const QString KeychainSessionStore::key = QStringLiteral("active");

namespace {

// Every keyring job of the process runs on this one thread, whatever store asked for it. The
// Secret Service's exchanges (loading its library, opening a session, the key agreement) then
// go on while the main thread builds and paints the window, instead of waiting for its turns.
// One thread for the life of the process, because the job queue that keeps jobs in the order
// they were asked belongs to the thread of its first job.
class KeychainThread
{
public:
    // Runs `work` on the keyring thread, after everything asked before it.
    template <typename Work>
    static void run(Work work)
    {
        QMetaObject::invokeMethod(instance().m_context, std::move(work), Qt::QueuedConnection);
    }

private:
    KeychainThread()
    {
        m_thread.setObjectName(QStringLiteral("Keychain"));
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }

    static KeychainThread &instance()
    {
        static KeychainThread *const thread = [] {
            // Stopped with the application, before the statics it uses go away.
            qAddPostRoutine([] {
                thread->m_thread.quit();
                thread->m_thread.wait();
            });
            return new KeychainThread;
        }();
        return *thread;
    }

    QThread m_thread;
    QObject *const m_context = new QObject;
};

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

struct ReadOutcome
{
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

} // namespace

QCoro::Task<std::optional<QString>> KeychainSessionStore::read()
{
    if (m_readRefused)
        co_return std::nullopt;
    auto promise = std::make_shared<QPromise<ReadOutcome>>();
    promise->start();
    const QFuture<ReadOutcome> reading = promise->future();
    KeychainThread::run([promise] {
        auto *job = makeJob<QKeychain::ReadPasswordJob>();
        QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job *done) {
            promise->addResult(ReadOutcome{done->error(), static_cast<QKeychain::ReadPasswordJob *>(done)->binaryData()});
            promise->finish();
        });
        job->start();
    });
    const ReadOutcome outcome = co_await reading;
    switch (outcome.error) {
    case QKeychain::NoError:
        co_return strictUtf8(outcome.data);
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
    KeychainThread::run([data = token.toUtf8()] {
        auto *job = makeJob<QKeychain::WritePasswordJob>();
        job->setBinaryData(data);
        job->start();
    });
}

void KeychainSessionStore::remove()
{
    KeychainThread::run([] { makeJob<QKeychain::DeletePasswordJob>()->start(); });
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
