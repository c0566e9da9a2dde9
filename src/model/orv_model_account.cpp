#include "model/orv_model.h"

using namespace Qt::StringLiterals;

// Every operation here waits until the model is idle and then runs its exchange through the
// reporting gate (see reported()). Passwords, codes and proofs travel only in request bodies;
// nothing here logs them.
//
// Exchanges are named before they are handed on and awaited results are named before they are
// tested: GCC 12 destroys a lambda temporary inside a co_await expression twice, and miscompiles
// a negated co_await in a condition.

namespace {

const QString sequentialFlow = u"sequential"_s;

} // namespace

QCoro::Task<bool> OrvModel::updateDisplayName(QString name, std::stop_token stop)
{
    QJsonObject body;
    body.insert(u"displayName"_s, name);
    Exchange<bool> exchange = [this, body](bool &updated) -> QCoro::Task<> {
        const OrvProfile profile =
            co_await request<OrvProfile>(u"v1/schedule/display-name"_s, u"POST"_s, m_token, body);
        setProfile(profile);
        setMessage(std::nullopt);
        updated = true;
    };
    co_return co_await reported(Wait::idle, std::move(exchange), stop);
}

QCoro::Task<bool> OrvModel::updateLogin(QString account, QString current, QString password, std::stop_token stop)
{
    QJsonObject body;
    body.insert(u"currentPassword"_s, current);
    if (!account.isEmpty())
        body.insert(u"account"_s, account);
    if (!password.isEmpty())
        body.insert(u"newPassword"_s, password);
    Exchange<bool> exchange = [this, body](bool &updated) -> QCoro::Task<> {
        const OrvSession session =
            co_await request<OrvSession>(u"v1/schedule/account"_s, u"POST"_s, m_token, body);
        adoptSession(session);
        setMessage(u"账号信息已更新"_s);
        updated = true;
    };
    co_return co_await reported(Wait::idle, std::move(exchange), stop);
}

QCoro::Task<bool> OrvModel::sendPhoneChangeCode(QString side, std::optional<QString> newPhone,
                                                std::optional<QString> proof, std::stop_token stop)
{
    QJsonObject body;
    body.insert(u"flow"_s, sequentialFlow);
    body.insert(u"side"_s, side);
    if (newPhone)
        body.insert(u"newPhone"_s, *newPhone);
    if (proof)
        body.insert(u"proof"_s, *proof);
    Exchange<bool> exchange = [this, body](bool &sent) -> QCoro::Task<> {
        const OrvOK reply = co_await acknowledged<OrvOK>(u"v1/schedule/phone-change/challenge"_s, m_token, body);
        setMessage(reply.ok ? u"验证码已发送，有效期 5 分钟。"_s : u"验证码未能发送，请重试。"_s);
        sent = reply.ok;
    };
    co_return co_await reported(Wait::idle, std::move(exchange), stop);
}

QCoro::Task<std::optional<OrvPhoneProof>> OrvModel::verifyOriginalPhone(QString code, std::stop_token stop)
{
    QJsonObject body;
    body.insert(u"flow"_s, sequentialFlow);
    body.insert(u"step"_s, u"verify-old"_s);
    body.insert(u"code"_s, code);
    Exchange<std::optional<OrvPhoneProof>> exchange = [this, body](std::optional<OrvPhoneProof> &verified)
        -> QCoro::Task<> {
        // A bare JSON null is a valid answer that carries no proof.
        const std::optional<OrvPhoneProof> reply =
            co_await acknowledged<std::optional<OrvPhoneProof>>(u"v1/schedule/phone-change"_s, m_token, body);
        setMessage(std::nullopt);
        verified = reply;
    };
    co_return co_await reported(Wait::idle, std::move(exchange), stop);
}

QCoro::Task<bool> OrvModel::changeBoundPhone(QString newPhone, QString proof, QString newCode, std::stop_token stop)
{
    QJsonObject body;
    body.insert(u"flow"_s, sequentialFlow);
    body.insert(u"step"_s, u"finish"_s);
    body.insert(u"newPhone"_s, newPhone);
    body.insert(u"proof"_s, proof);
    body.insert(u"code"_s, newCode);
    Exchange<bool> exchange = [this, body](bool &changed) -> QCoro::Task<> {
        const OrvSession session =
            co_await request<OrvSession>(u"v1/schedule/phone-change"_s, u"POST"_s, m_token, body);
        adoptSession(session);
        setMessage(u"手机号已更换。其他设备需要重新登录。"_s);
        changed = true;
    };
    co_return co_await reported(Wait::idle, std::move(exchange), stop);
}

QCoro::Task<bool> OrvModel::deleteAccount(QString password, QString account, std::stop_token stop)
{
    QJsonObject body;
    body.insert(u"currentPassword"_s, password);
    Exchange<bool> exchange = [this, body](bool &deleted) -> QCoro::Task<> {
        // A deletion asked before may have been carried out with its reply lost: a refusal of
        // the session now is its outcome, and this one is done.
        const bool askedBefore = endOnRefusal() == SessionEnd::accountDeleted;
        std::optional<OrvOK> reply;
        try {
            reply = co_await acknowledged<OrvOK>(u"v1/schedule/account/delete"_s, m_token, body);
        } catch (const OrvError &error) {
            if (error.status != 401 || !askedBefore) {
                rememberAskedEndAfter(std::current_exception(), SessionEnd::accountDeleted);
                throw;
            }
        } catch (...) {
            rememberAskedEndAfter(std::current_exception(), SessionEnd::accountDeleted);
            throw;
        }
        if (reply && !reply->ok)
            co_return;
        clearSession(SessionEnd::accountDeleted);
        setMessage(u"账号已删除。"_s);
        deleted = true;
    };
    // Only the account the caller expects to be signed in may be deleted; the name is not sent.
    const auto signedInAs = [this, account] { return m_profile && m_profile->account == account; };
    co_return co_await reported(Wait::idle, std::move(exchange), stop, signedInAs);
}
