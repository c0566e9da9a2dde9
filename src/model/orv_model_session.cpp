#include "model/orv_model.h"
#include "model/startup_trace.h"

#include <QCoroSignal>

using namespace Qt::StringLiterals;

namespace {

const QString registrationPath = u"v1/register"_s;

QJsonObject stringFields(std::initializer_list<std::pair<QString, QString>> fields)
{
    QJsonObject object;
    for (const auto &[key, value] : fields)
        object.insert(key, value);
    return object;
}

} // namespace

QCoro::Task<> OrvModel::restoreSavedSession()
{
    if (m_restoreRunning) {
        co_await qCoro(this, &OrvModel::sessionRestoreFinished);
        co_return;
    }
    if (m_profile || m_busy)
        co_return;
    m_restoreRunning = true;
    co_await loadSavedSession();
    m_restoreRunning = false;
    Q_EMIT sessionRestoreFinished();
}

QCoro::Task<> OrvModel::loadSavedSession()
{
    std::optional<QString> token = m_token;
    const bool saved = !token;
    std::optional<SavedSessionStore::AskedEnd> askedEnd;
    if (saved) {
        token = co_await m_store->read();
        // An end the user asked for in an earlier launch whose outcome is still unknown.
        if (token)
            askedEnd = co_await m_store->readAskedEnd(*token);
    }
    StartupTrace::step("session read");
    if (m_profile || m_busy)
        co_return;
    if (!token) {
        setRestoringSession(false);
        co_return;
    }
    setRestoringSession(true);
    setMessage(std::nullopt);
    // Gate bodies are named first: GCC 12 destroys a capturing lambda temporary of a co_await
    // expression twice, which would release the captured strings and objects early.
    const auto body = [this, token, saved, askedEnd]() -> QCoro::Task<> {
        if (saved) {
            m_sessionStart = SessionStart::restored;
            if (askedEnd) {
                const SessionEnd reason = askedEnd->accountDeletion ? SessionEnd::accountDeleted : SessionEnd::signedOut;
                m_askedEnd = AskedEnd{*token, reason, askedEnd->account};
            }
        }
        m_token = token;
        co_await readTasks();
    };
    co_await perform(true, body);
    if (!m_profile && m_token)
        co_return; // the restore failed; the token is kept for a retry
    setRestoringSession(false);
}

QCoro::Task<> OrvModel::authenticate(QString path, QJsonObject data)
{
    const auto body = [this, path, data]() -> QCoro::Task<> {
        const OrvSession session = co_await request<OrvSession>(path, u"POST"_s, std::nullopt, data);
        m_sessionStart = path == registrationPath ? SessionStart::registered : SessionStart::signedIn;
        m_token = session.token;
        setMessage(std::nullopt);
        m_store->store(session.token);
        setRestoringSession(true);
        co_await readTasks();
        setRestoringSession(false);
    };
    co_await perform(true, body);
}

QCoro::Task<bool> OrvModel::sendCode(QString phone, QString purpose)
{
    const QJsonObject body = stringFields({{u"phone"_s, phone}, {u"purpose"_s, purpose}});
    co_return co_await postAcknowledged(u"v1/challenges"_s, body, u"验证码请求已提交，请以手机实际收到的短信为准。"_s);
}

QCoro::Task<bool> OrvModel::resetPassword(QString phone, QString code, QString password)
{
    const QJsonObject body = stringFields({{u"phone"_s, phone}, {u"code"_s, code}, {u"password"_s, password}});
    co_return co_await postAcknowledged(u"v1/password/reset"_s, body,
                                        u"密码已重设，请用原账号和新密码登录。其他设备需要重新登录。"_s);
}

QCoro::Task<bool> OrvModel::postAcknowledged(QString path, QJsonObject body, QString acceptedText)
{
    bool accepted = false;
    const auto send = [this, &accepted, path, body, acceptedText]() -> QCoro::Task<> {
        const OrvOK reply = co_await acknowledged<OrvOK>(path, std::nullopt, body);
        accepted = reply.ok;
        if (reply.ok)
            setMessage(acceptedText);
    };
    co_await perform(true, send);
    co_return accepted;
}

QCoro::Task<> OrvModel::logOut()
{
    auto body = [this]() -> QCoro::Task<> {
        if (!m_token)
            co_return;
        // Any readable acknowledgement ends the session, whatever its `ok` says.
        try {
            co_await acknowledged<OrvOK>(u"v1/logout"_s, m_token);
        } catch (...) {
            // A refused token ends the session too, but still as the user's choice: nothing of
            // the account is kept for it; the gate ends it so and shows the service's text. When
            // the service may have ended the session without the client learning of it, its
            // refusal later ends it so.
            rememberAskedEndAfter(std::current_exception(), SessionEnd::signedOut);
            throw;
        }
        clearSession(SessionEnd::signedOut);
        setMessage(std::nullopt);
    };
    co_await perform(true, std::move(body));
}

void OrvModel::adoptSession(const OrvSession &session)
{
    m_token = session.token;
    m_store->store(session.token);
    setProfile(session.profile);
}
