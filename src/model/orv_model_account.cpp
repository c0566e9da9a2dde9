#include "model/orv_model.h"

using namespace Qt::StringLiterals;

// Every operation here first waits until the model is idle (a stopped wait sends nothing), then
// runs its request through the reporting gate. Without a token nothing is sent. The result is set
// only once the reply has been applied in full, and it is returned after the gate has let go, so
// that `busy` is clear and `message` final when the caller resumes. Passwords, codes and proofs
// travel only in request bodies; nothing here logs them.
//
// Gate bodies are named before they are awaited and awaited results are named before they are
// tested: GCC 12 destroys a lambda temporary inside a co_await expression twice, and miscompiles
// a negated co_await in a condition.

namespace {

const QString sequentialFlow = u"sequential"_s;

} // namespace

QCoro::Task<bool> OrvModel::updateDisplayName(QString name, std::stop_token stop)
{
    const bool idle = co_await waitUntilIdle(stop);
    if (!idle)
        co_return false;
    QJsonObject body;
    body.insert(u"displayName"_s, name);
    bool updated = false;
    Body exchange = [this, &updated, body]() -> QCoro::Task<> {
        if (!m_token)
            co_return;
        const OrvProfile profile =
            co_await request<OrvProfile>(u"v1/schedule/display-name"_s, u"POST"_s, m_token, body);
        setProfile(profile);
        setMessage(std::nullopt);
        updated = true;
    };
    co_await perform(true, std::move(exchange), stop);
    co_return updated;
}

QCoro::Task<bool> OrvModel::updateLogin(QString account, QString current, QString password, std::stop_token stop)
{
    const bool idle = co_await waitUntilIdle(stop);
    if (!idle)
        co_return false;
    QJsonObject body;
    body.insert(u"currentPassword"_s, current);
    if (!account.isEmpty())
        body.insert(u"account"_s, account);
    if (!password.isEmpty())
        body.insert(u"newPassword"_s, password);
    bool updated = false;
    Body exchange = [this, &updated, body]() -> QCoro::Task<> {
        if (!m_token)
            co_return;
        const OrvSession session =
            co_await request<OrvSession>(u"v1/schedule/account"_s, u"POST"_s, m_token, body);
        adoptSession(session);
        setMessage(u"账号信息已更新"_s);
        updated = true;
    };
    co_await perform(true, std::move(exchange), stop);
    co_return updated;
}

QCoro::Task<bool> OrvModel::sendPhoneChangeCode(QString side, std::optional<QString> newPhone,
                                                std::optional<QString> proof, std::stop_token stop)
{
    const bool idle = co_await waitUntilIdle(stop);
    if (!idle)
        co_return false;
    QJsonObject body;
    body.insert(u"flow"_s, sequentialFlow);
    body.insert(u"side"_s, side);
    if (newPhone)
        body.insert(u"newPhone"_s, *newPhone);
    if (proof)
        body.insert(u"proof"_s, *proof);
    bool sent = false;
    Body exchange = [this, &sent, body]() -> QCoro::Task<> {
        if (!m_token)
            co_return;
        const OrvOK reply =
            co_await m_api.send<OrvOK>(u"v1/schedule/phone-change/challenge"_s, u"POST"_s, m_token, body);
        setMessage(reply.ok ? u"验证码已发送，有效期 5 分钟。"_s : u"验证码未能发送，请重试。"_s);
        sent = reply.ok;
    };
    co_await perform(true, std::move(exchange), stop);
    co_return sent;
}

QCoro::Task<std::optional<OrvPhoneProof>> OrvModel::verifyOriginalPhone(QString code, std::stop_token stop)
{
    const bool idle = co_await waitUntilIdle(stop);
    if (!idle)
        co_return std::nullopt;
    QJsonObject body;
    body.insert(u"flow"_s, sequentialFlow);
    body.insert(u"step"_s, u"verify-old"_s);
    body.insert(u"code"_s, code);
    std::optional<OrvPhoneProof> verified;
    Body exchange = [this, &verified, body]() -> QCoro::Task<> {
        if (!m_token)
            co_return;
        // A bare JSON null is a valid answer that carries no proof.
        const std::optional<OrvPhoneProof> reply = co_await m_api.send<std::optional<OrvPhoneProof>>(
            u"v1/schedule/phone-change"_s, u"POST"_s, m_token, body);
        setMessage(std::nullopt);
        verified = reply;
    };
    co_await perform(true, std::move(exchange), stop);
    co_return verified;
}

QCoro::Task<bool> OrvModel::changeBoundPhone(QString newPhone, QString proof, QString newCode, std::stop_token stop)
{
    const bool idle = co_await waitUntilIdle(stop);
    if (!idle)
        co_return false;
    QJsonObject body;
    body.insert(u"flow"_s, sequentialFlow);
    body.insert(u"step"_s, u"finish"_s);
    body.insert(u"newPhone"_s, newPhone);
    body.insert(u"proof"_s, proof);
    body.insert(u"code"_s, newCode);
    bool changed = false;
    Body exchange = [this, &changed, body]() -> QCoro::Task<> {
        if (!m_token)
            co_return;
        const OrvSession session =
            co_await request<OrvSession>(u"v1/schedule/phone-change"_s, u"POST"_s, m_token, body);
        adoptSession(session);
        setMessage(u"手机号已更换。其他设备需要重新登录。"_s);
        changed = true;
    };
    co_await perform(true, std::move(exchange), stop);
    co_return changed;
}

QCoro::Task<bool> OrvModel::deleteAccount(QString password, QString account, std::stop_token stop)
{
    const bool idle = co_await waitUntilIdle(stop);
    if (!idle)
        co_return false;
    // Only the account the caller expects to be signed in may be deleted; the name is not sent.
    const auto signedInAs = [this](const QString &expected) { return m_profile && m_profile->account == expected; };
    if (!signedInAs(account))
        co_return false;
    QJsonObject body;
    body.insert(u"currentPassword"_s, password);
    bool deleted = false;
    Body exchange = [this, &deleted, body, account, signedInAs]() -> QCoro::Task<> {
        if (!m_token || !signedInAs(account))
            co_return;
        const OrvOK reply =
            co_await m_api.send<OrvOK>(u"v1/schedule/account/delete"_s, u"POST"_s, m_token, body);
        if (!reply.ok)
            co_return;
        clearSession(SessionEnd::accountDeleted);
        setMessage(u"账号已删除。"_s);
        deleted = true;
    };
    co_await perform(true, std::move(exchange), stop);
    co_return deleted;
}
