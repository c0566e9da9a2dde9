// Account settings: display name, login name and password, the two-step phone change and the
// deletion of the account. A wrong current password is refused with 403, never with 401, so a
// client keeps its session.

#include "localservice/local_service.h"

#include "localservice/local_service_support.h"

#include <QRandomGenerator>

using namespace LocalServiceSupport;

namespace {

const QString wrongPasswordText = QStringLiteral("当前密码不正确。");
const QString proofText = QStringLiteral("原手机号验证已失效，请重新验证。");
const QString phoneUsedText = QStringLiteral("该手机号已被其他账号使用。");

} // namespace

LocalService::Reply LocalService::changeDisplayName(Call &call)
{
    const auto name = string(call.body, QStringLiteral("displayName"));
    if (!name)
        return failure(400, badRequestText);
    const QString trimmed = name->trimmed();
    if (LengthLimits::displayName.tooLong(trimmed))
        return failure(400, QStringLiteral("显示名称最多 %1 个字符。").arg(LengthLimits::displayName.maximum));
    // An empty name goes back to showing the account name.
    call.account->customDisplayName = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    return json(profileJson(*call.account));
}

// Changes the name, the password or both once the current password matches. All checks run before
// the first assignment, so a free new name sent with a too short password changes neither. A body
// with only the current password passes too and just renews the sessions.
LocalService::Reply LocalService::changeLogin(Call &call)
{
    Account &account = *call.account;
    const auto current = string(call.body, QStringLiteral("currentPassword"));
    if (!current || hasOtherThan(call.body, QStringLiteral("account"), QJsonValue::String)
        || hasOtherThan(call.body, QStringLiteral("newPassword"), QJsonValue::String))
        return failure(400, badRequestText);
    if (current->isEmpty() || !sameSecret(account.password, *current))
        return failure(403, wrongPasswordText);

    const auto name = string(call.body, QStringLiteral("account"));
    const auto password = string(call.body, QStringLiteral("newPassword"));
    if (name) {
        if (isBlank(*name) || *name != name->trimmed())
            return failure(400, QStringLiteral("账号不能为空，且首尾不能有空格。"));
        if (LengthLimits::accountName.tooLong(*name))
            return failure(400, QStringLiteral("账号最多 %1 个字符。").arg(LengthLimits::accountName.maximum));
        const Account *owner = findAccount(*name);
        if (owner && owner != &account)
            return failure(409, QStringLiteral("该账号已被使用，请换一个。"));
    }
    if (password && (LengthLimits::password.tooShort(*password) || LengthLimits::password.tooLong(*password)))
        return failure(400, QStringLiteral("新密码需要 %1 到 %2 个字符。")
                                .arg(LengthLimits::password.minimum)
                                .arg(LengthLimits::password.maximum));

    if (name)
        account.account = *name;
    if (password)
        account.password = *password;
    // Every other session of the account ends; the caller gets a fresh one.
    revokeTokens(account);
    // The order matters: the revocation covers the whole account, so a session made before it
    // would end with the others.
    return sessionReply(account);
}

// Sends the codes for the phone change in two rounds: first side "old", then side "new", which
// needs the proof that phoneChange gives out for the old number's code. The proof is only read
// here, so the same one can ask for another code and then finish the change.
LocalService::Reply LocalService::phoneChangeChallenge(Call &call)
{
    Account &account = *call.account;
    if (string(call.body, QStringLiteral("flow")) != QStringLiteral("sequential"))
        return failure(400, badRequestText);
    const QString side = string(call.body, QStringLiteral("side")).value_or(QString());
    if (side == QLatin1String("old")) {
        sendCode(normalizedPhone(account.phone), QStringLiteral("phone-old"));
        return ok();
    }
    if (side != QLatin1String("new"))
        return failure(400, badRequestText);

    const QString phone = normalizedPhone(string(call.body, QStringLiteral("newPhone")).value_or(QString()));
    if (!isMainlandMobile(phone))
        return failure(400, QStringLiteral("请输入有效的中国大陆手机号。"));
    // An unknown key yields a default Proof whose null account never equals the caller's, so it is
    // refused like a proof of another account. With a lifetime of 300 seconds, a proof is already
    // expired at exactly 300.
    const Proof proof = m_proofs.value(string(call.body, QStringLiteral("proof")).value_or(QString()));
    if (proof.account != &account || proof.expires <= now())
        return failure(403, proofText);
    // This test precedes the search by phone, which would find the caller's own account and answer
    // 409 for a number that is merely unchanged.
    if (phone == normalizedPhone(account.phone))
        return failure(400, QStringLiteral("新手机号与当前手机号相同。"));
    if (accountByPhone(phone))
        return failure(409, phoneUsedText);
    sendCode(phone, QStringLiteral("phone-new"));
    return ok();
}

LocalService::Reply LocalService::phoneChange(Call &call)
{
    Account &account = *call.account;
    if (string(call.body, QStringLiteral("flow")) != QStringLiteral("sequential"))
        return failure(400, badRequestText);
    const QString step = string(call.body, QStringLiteral("step")).value_or(QString());
    const QString code = string(call.body, QStringLiteral("code")).value_or(QString());

    if (step == QLatin1String("verify-old")) {
        // A malformed code is turned away before consumeCode, so it does not reach the count of
        // wrong entries.
        if (!isCodeForm(code))
            return failure(400, QStringLiteral("请输入 6 位验证码。"));
        if (const QString problem = consumeCode(normalizedPhone(account.phone), QStringLiteral("phone-old"), code);
            !problem.isEmpty())
            return failure(400, problem);
        if (m_verifyOldRepliesNull) {
            Reply nothing;
            nothing.body = "null";
            return nothing;
        }
        QByteArray random(24, Qt::Uninitialized);
        QRandomGenerator::system()->generate(random.begin(), random.end());
        const QString proof = QString::fromLatin1(random.toHex());
        m_proofs.insert(proof, {&account, now().addSecs(proofLifetimeSeconds)});
        return json({{QStringLiteral("proof"), proof}, {QStringLiteral("expiresIn"), proofLifetimeSeconds}});
    }
    if (step != QLatin1String("finish"))
        return failure(400, badRequestText);

    const QString phone = normalizedPhone(string(call.body, QStringLiteral("newPhone")).value_or(QString()));
    const QString proofKey = string(call.body, QStringLiteral("proof")).value_or(QString());
    if (!isMainlandMobile(phone))
        return failure(400, QStringLiteral("请输入有效的中国大陆手机号。"));
    // The proof and the owner of the number are checked again, as both may have changed since the
    // challenge, which was a separate request.
    const Proof proof = m_proofs.value(proofKey);
    if (proof.account != &account || proof.expires <= now())
        return failure(403, proofText);
    if (!isCodeForm(code))
        return failure(400, QStringLiteral("请输入 6 位验证码。"));
    if (accountByPhone(phone) && accountByPhone(phone) != &account)
        return failure(409, phoneUsedText);
    // This comes last because a correct code is used up: a refusal further up leaves it valid for
    // another try. The phone is part of the key, so a code sent to one number does not confirm
    // another.
    if (const QString problem = consumeCode(phone, QStringLiteral("phone-new"), code); !problem.isEmpty())
        return failure(400, problem);

    account.phone = phone;
    // The proof goes only once the change has succeeded, so a mistyped code does not force the
    // user back to the old number.
    m_proofs.remove(proofKey);
    revokeTokens(account);
    return sessionReply(account);
}

LocalService::Reply LocalService::deleteAccount(Call &call)
{
    const auto current = string(call.body, QStringLiteral("currentPassword"));
    if (!current)
        return failure(400, badRequestText);
    const Account *account = call.account;
    if (current->isEmpty() || !sameSecret(account->password, *current))
        return failure(403, wrongPasswordText);
    // m_tokens holds pointers to accounts, so the tokens have to go before remove_if destroys the
    // one they point to.
    revokeTokens(*account);
    // The account is matched by address. Removing a list node leaves the addresses of the other
    // accounts, and so their tokens, valid.
    m_accounts.remove_if([account](const Account &candidate) { return &candidate == account; });
    call.account = nullptr;
    return ok();
}
