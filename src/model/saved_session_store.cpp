#include "model/saved_session_store.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPromise>
#include <QStringDecoder>
#include <QThread>

#include <QCoroFuture>

#include <qt6keychain/keychain.h>

#include <memory>

const QString KeychainSessionStore::service = QStringLiteral("com.velnor.orv.publicpreview.mac.session");
const QString KeychainSessionStore::key = QStringLiteral("active");
const QString KeychainSessionStore::askedEndKey = QStringLiteral("active.asked-end");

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
Job *makeJob(const QString &key = KeychainSessionStore::key)
{
    auto *job = new Job(KeychainSessionStore::service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

const QString tokenField = QStringLiteral("token");
const QString endField = QStringLiteral("end");
const QString accountField = QStringLiteral("account");
const QString phoneField = QStringLiteral("maskedPhone");
const QString signOutText = QStringLiteral("signOut");
const QString accountDeletionText = QStringLiteral("accountDeletion");

// What the end's item holds in place of the token: its SHA-256 in hex.
QString tokenDigest(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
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
    const std::optional<QByteArray> data = co_await readItem(key);
    co_return data ? strictUtf8(*data) : std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> KeychainSessionStore::readItem(QString itemKey)
{
    if (m_readRefused)
        co_return std::nullopt;
    auto promise = std::make_shared<QPromise<ReadOutcome>>();
    promise->start();
    const QFuture<ReadOutcome> reading = promise->future();
    KeychainThread::run([promise, itemKey] {
        auto *job = makeJob<QKeychain::ReadPasswordJob>(itemKey);
        QObject::connect(job, &QKeychain::Job::finished, job, [promise](QKeychain::Job *done) {
            promise->addResult(ReadOutcome{done->error(), static_cast<QKeychain::ReadPasswordJob *>(done)->binaryData()});
            promise->finish();
        });
        job->start();
    });
    const ReadOutcome outcome = co_await reading;
    switch (outcome.error) {
    case QKeychain::NoError:
        co_return outcome.data;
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
    removeAskedEnd();
}

QCoro::Task<std::optional<SavedSessionStore::AskedEnd>> KeychainSessionStore::readAskedEnd(QString token)
{
    const std::optional<QByteArray> data = co_await readItem(askedEndKey);
    if (!data)
        co_return std::nullopt;
    const QJsonObject kept = QJsonDocument::fromJson(*data).object();
    const QString end = kept.value(endField).toString();
    if (kept.value(tokenField).toString() != tokenDigest(token) || (end != accountDeletionText && end != signOutText))
        co_return std::nullopt;
    AskedEnd asked;
    asked.accountDeletion = end == accountDeletionText;
    if (const QJsonValue account = kept.value(accountField); account.isString()) {
        const QJsonValue phone = kept.value(phoneField);
        asked.account = OrvAccountIdentity{account.toString(),
                                           phone.isString() ? std::optional(phone.toString()) : std::nullopt};
    }
    co_return asked;
}

void KeychainSessionStore::storeAskedEnd(const QString &token, const AskedEnd &end)
{
    QJsonObject kept{{tokenField, tokenDigest(token)},
                     {endField, end.accountDeletion ? accountDeletionText : signOutText}};
    if (end.account) {
        kept.insert(accountField, end.account->account);
        if (end.account->maskedPhone)
            kept.insert(phoneField, *end.account->maskedPhone);
    }
    KeychainThread::run([data = QJsonDocument(kept).toJson(QJsonDocument::Compact)] {
        auto *job = makeJob<QKeychain::WritePasswordJob>(askedEndKey);
        job->setBinaryData(data);
        job->start();
    });
}

void KeychainSessionStore::removeAskedEnd()
{
    KeychainThread::run([] { makeJob<QKeychain::DeletePasswordJob>(askedEndKey)->start(); });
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
    askedEnd.reset();
}

QCoro::Task<std::optional<SavedSessionStore::AskedEnd>> MemorySessionStore::readAskedEnd(QString forToken)
{
    std::optional<AskedEnd> end;
    if (askedEnd && askedEnd->first == forToken)
        end = askedEnd->second;
    co_return end;
}

void MemorySessionStore::storeAskedEnd(const QString &forToken, const AskedEnd &end)
{
    askedEnd = std::pair(forToken, end);
}

void MemorySessionStore::removeAskedEnd()
{
    askedEnd.reset();
}
