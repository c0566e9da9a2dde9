// Accounts, tokens and SMS codes, and the endpoints that start and end a session.

#include "localservice/local_service.h"

#include "localservice/local_service_support.h"

#include <QRandomGenerator>

using namespace LocalServiceSupport;

namespace {

// Issues SMS codes, checks credentials and keeps the sessions they lead to. sendCode stores a code
// under phone and purpose, and consumeCode spends it when a sign-in, registration or reset
// presents it. The endpoints check the form of their input first, so malformed input never uses up
// a stored code. Sessions live in m_tokens, which maps a token to the address of its account, so
// an account must keep its address while it has tokens. The endpoints and lastCode normalize phone
// numbers before using them as keys.
const QString invalidPhoneText = QStringLiteral("请输入有效的中国大陆手机号。");
const QString codeFormatText = QStringLiteral("请输入 6 位验证码。");
const QString wrongCodeText = QStringLiteral("验证码无效或已过期，请重新获取。");
const QString credentialsText = QStringLiteral("账号或密码不正确。");
const QString phoneTakenText = QStringLiteral("该手机号已注册，请直接登录。");
const QString accountTakenText = QStringLiteral("该账号已被使用，请换一个。");

// The line break cannot occur in a phone that passed isMainlandMobile, so two different pairs of
// such a phone and a purpose cannot share a key.
QString codeKey(const QString &phone, const QString &purpose)
{
    return phone + QLatin1Char('\n') + purpose;
}

// The new password rule of the service.
QString passwordProblem(const QString &password)
{
    // Length is counted in Unicode scalars without trimming: 7 are refused, 8 to 128 pass, 129 are
    // refused.
    if (LengthLimits::password.tooShort(password))
        return QStringLiteral("密码至少需要 %1 位。").arg(LengthLimits::password.minimum);
    if (LengthLimits::password.tooLong(password))
        return QStringLiteral("密码最多 %1 位。").arg(LengthLimits::password.maximum);
    return {};
}

} // namespace

// An existing name is updated in place, so its other fields and its tokens stay as they are. A
// caller that must not overwrite a password has to check findAccount first, as registerAccount
// does.
LocalService::Account &LocalService::createAccount(const QString &account, const QString &password,
                                                   const QString &phone)
{
    if (Account *existing = findAccount(account)) {
        existing->password = password;
        existing->phone = phone;
        return *existing;
    }
    // m_tokens holds pointers to these elements, so adding one must not move those already there.
    Account &created = m_accounts.emplace_back();
    created.account = account;
    created.password = password;
    created.phone = phone;
    return created;
}

LocalService::Account *LocalService::findAccount(const QString &account)
{
    for (Account &candidate : m_accounts) {
        if (candidate.account == account)
            return &candidate;
    }
    return nullptr;
}

// Opens a session without asking for a password or code; an unknown account gives an empty string.
QString LocalService::issueToken(const QString &account)
{
    Account *found = findAccount(account);
    return found ? newSession(*found) : QString();
}

bool LocalService::isTokenValid(const QString &token) const
{
    return m_tokens.contains(token);
}

// Reads the copy in m_lastCodes, which consumeCode leaves alone, so a code can still be read here
// after it was spent.
QString LocalService::lastCode(const QString &phone, const QString &purpose) const
{
    return m_lastCodes.value(codeKey(normalizedPhone(phone), purpose));
}

// Normalizes the stored number but not the argument. A caller passing a number with +86 in front
// finds nothing, so it must call normalizedPhone first.
LocalService::Account *LocalService::accountByPhone(const QString &phone)
{
    for (Account &candidate : m_accounts) {
        if (normalizedPhone(candidate.phone) == phone)
            return &candidate;
    }
    return nullptr;
}

LocalService::Account *LocalService::accountByToken(const QString &token) const
{
    return token.isEmpty() ? nullptr : m_tokens.value(token);
}

// Trims before testing the prefix, which must stand at the very start: +8613800001234 becomes
// 13800001234. Whether the rest is a phone number is left to isMainlandMobile.
QString LocalService::normalizedPhone(const QString &typed)
{
    QString phone = typed.trimmed();
    if (phone.startsWith(QLatin1String("+86")))
        phone.remove(0, 3);
    return phone;
}

// Expects a normalized phone. A second call for the same phone and purpose replaces the earlier
// code and its expiry.
QString LocalService::sendCode(const QString &phone, const QString &purpose)
{
    // The number lies between 0 and 999999, and the padding keeps six digits: 42 becomes 000042,
    // which passes isCodeForm.
    const QString code = QString::asprintf("%06u", QRandomGenerator::system()->bounded(1000000u));
    m_codes.insert(codeKey(phone, purpose), {code, now().addSecs(codeLifetimeSeconds)});
    m_lastCodes.insert(codeKey(phone, purpose), code);
    // Emitted after both inserts, so a directly connected receiver can already use the code.
    Q_EMIT codeIssued(phone, purpose, code);
    return code;
}

// Returns an empty string when the code matches, else the text for the reply. Missing, expired and
// wrong codes share one text, so the caller cannot tell them apart.
QString LocalService::consumeCode(const QString &phone, const QString &purpose, const QString &code)
{
    const QString key = codeKey(phone, purpose);
    auto issued = m_codes.find(key);
    if (issued == m_codes.end())
        return wrongCodeText;
    // A code whose expiry equals the current time counts as expired.
    if (issued->expires <= now()) {
        m_codes.erase(issued);
        return wrongCodeText;
    }
    if (!sameSecret(issued->code, code)) {
        // Misses are counted on the stored entry. With 2 attempts left, the first miss leaves 1
        // and the second erases the code, after which even the right digits fail.
        if (--issued->attemptsLeft <= 0)
            m_codes.erase(issued);
        return wrongCodeText;
    }
    // Erasing on success lets a code work only once.
    m_codes.erase(issued);
    return {};
}

QString LocalService::newSession(Account &account)
{
    const QByteArray random = [] {
        // Can stay uninitialized because generate() writes all 32 bytes; in hex they make a token
        // of 64 characters.
        QByteArray bytes(32, Qt::Uninitialized);
        QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
        return bytes;
    }();
    const QString token = QString::fromLatin1(random.toHex());
    m_tokens.insert(token, &account);
    return token;
}

LocalService::Reply LocalService::sessionReply(Account &account)
{
    const QString token = newSession(account);
    return json({{QStringLiteral("token"), token}, {QStringLiteral("profile"), profileJson(account)}});
}

// Compares addresses, so it needs the stored account and not a copy. Entries of m_proofs that
// point to the account go along with its tokens.
void LocalService::revokeTokens(const Account &account)
{
    m_tokens.removeIf([&](const auto &entry) { return entry.value() == &account; });
    m_proofs.removeIf([&](const auto &entry) { return entry.value().account == &account; });
}

QJsonObject LocalService::profileJson(const Account &account) const
{
    QJsonObject profile{{QStringLiteral("account"), account.account}};
    if (account.customDisplayName)
        profile.insert(QStringLiteral("customDisplayName"), *account.customDisplayName);
    // The custom name comes first, then the stored display name, and the account name when neither
    // is set.
    profile.insert(QStringLiteral("displayName"),
                   account.customDisplayName ? *account.customDisplayName
                                             : account.displayName.value_or(account.account));
    // From 7 characters on, the first 3 and the last 4 do not overlap: 13800001234 is shown as
    // 138****1234. A shorter number leaves the field out.
    if (account.phone.size() >= 7) {
        profile.insert(QStringLiteral("maskedPhone"),
                       account.phone.left(3) + QStringLiteral("****") + account.phone.right(4));
    }
    return profile;
}

LocalService::Reply LocalService::passwordLogin(Call &call)
{
    const auto name = string(call.body, QStringLiteral("account"));
    const auto password = string(call.body, QStringLiteral("password"));
    if (!name || !password || name->isEmpty() || password->isEmpty())
        return failure(400, QStringLiteral("请输入账号和密码。"));
    // The name may also be the bound phone number.
    Account *account = findAccount(*name);
    // A login name wins over a phone number: the number is tried only when no account has the
    // typed text as its name.
    if (!account && isMainlandMobile(normalizedPhone(*name)))
        account = accountByPhone(normalizedPhone(*name));
    // An unknown account and a wrong password get the same status and text.
    if (!account || !sameSecret(account->password, *password))
        return failure(403, credentialsText);
    return sessionReply(*account);
}

LocalService::Reply LocalService::codeLogin(Call &call)
{
    const QString phone = normalizedPhone(string(call.body, QStringLiteral("phone")).value_or(QString()));
    const QString code = string(call.body, QStringLiteral("code")).value_or(QString());
    if (!isMainlandMobile(phone))
        return failure(400, invalidPhoneText);
    if (!isCodeForm(code))
        return failure(400, codeFormatText);
    Account *account = accountByPhone(phone);
    // The code is consumed before the account is tested, so a number without an account is
    // answered like a wrong code.
    const QString problem = consumeCode(phone, QStringLiteral("login"), code);
    if (!problem.isEmpty() || !account)
        return failure(400, problem.isEmpty() ? wrongCodeText : problem);
    return sessionReply(*account);
}

LocalService::Reply LocalService::registerAccount(Call &call)
{
    const QString phone = normalizedPhone(string(call.body, QStringLiteral("phone")).value_or(QString()));
    const QString code = string(call.body, QStringLiteral("code")).value_or(QString());
    const QString name = string(call.body, QStringLiteral("account")).value_or(QString());
    const QString password = string(call.body, QStringLiteral("password")).value_or(QString());
    if (!isMainlandMobile(phone))
        return failure(400, invalidPhoneText);
    if (!isCodeForm(code))
        return failure(400, codeFormatText);
    if (isBlank(name) || name != name.trimmed())
        return failure(400, QStringLiteral("账号不能为空，且首尾不能有空格。"));
    if (LengthLimits::accountName.tooLong(name))
        return failure(400, QStringLiteral("账号最多 %1 个字符。").arg(LengthLimits::accountName.maximum));
    if (const QString problem = passwordProblem(password); !problem.isEmpty())
        return failure(400, problem);
    // Both conflict checks precede consumeCode, so a taken phone or name does not use up the code.
    // The name check also keeps createAccount from overwriting an existing account.
    if (accountByPhone(phone))
        return failure(409, phoneTakenText);
    if (findAccount(name))
        return failure(409, accountTakenText);
    if (const QString problem = consumeCode(phone, QStringLiteral("register"), code); !problem.isEmpty())
        return failure(400, problem);
    return sessionReply(createAccount(name, password, phone));
}

LocalService::Reply LocalService::challenge(Call &call)
{
    const QString phone = normalizedPhone(string(call.body, QStringLiteral("phone")).value_or(QString()));
    const QString purpose = string(call.body, QStringLiteral("purpose")).value_or(QString());
    // The purpose becomes part of the key, so these words must equal those the other endpoints
    // pass to consumeCode. A login code therefore cannot serve a reset.
    if (purpose != QLatin1String("login") && purpose != QLatin1String("register")
        && purpose != QLatin1String("reset"))
        return failure(400, QStringLiteral("不支持的验证码用途。"));
    if (!isMainlandMobile(phone))
        return failure(400, invalidPhoneText);
    const bool bound = accountByPhone(phone) != nullptr;
    if (purpose == QLatin1String("register") && bound)
        return failure(409, phoneTakenText);
    // Sign-in and reset codes go only to bound numbers; the reply does not tell which numbers
    // are bound.
    if (purpose == QLatin1String("register") || bound)
        sendCode(phone, purpose);
    return ok();
}

LocalService::Reply LocalService::resetPassword(Call &call)
{
    const QString phone = normalizedPhone(string(call.body, QStringLiteral("phone")).value_or(QString()));
    const QString code = string(call.body, QStringLiteral("code")).value_or(QString());
    const QString password = string(call.body, QStringLiteral("password")).value_or(QString());
    if (!isMainlandMobile(phone))
        return failure(400, invalidPhoneText);
    if (!isCodeForm(code))
        return failure(400, codeFormatText);
    // Checked before consumeCode, so a password of the wrong length leaves the code for another
    // try.
    if (const QString problem = passwordProblem(password); !problem.isEmpty())
        return failure(400, problem);
    Account *account = accountByPhone(phone);
    const QString problem = consumeCode(phone, QStringLiteral("reset"), code);
    if (!problem.isEmpty() || !account)
        return failure(400, problem.isEmpty() ? wrongCodeText : problem);
    account->password = password;
    // Sessions opened before the reset end here. The reply carries no new token, so the user has
    // to sign in again.
    revokeTokens(*account);
    return ok();
}

LocalService::Reply LocalService::logout(Call &call)
{
    // Ends this session only; other tokens of the account stay. An unknown token removes nothing
    // and still gets an ok reply.
    m_tokens.remove(call.token);
    return ok();
}
