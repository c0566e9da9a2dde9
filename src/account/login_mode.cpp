/*
 * Gives each mode its on-screen name and its SMS purpose, and finds a mode from text by comparing
 * it with those same names.
 */
#include "account/login_mode.h"


using namespace Qt::StringLiterals;

QString LoginMode::rawValue() const
{
    switch (m_value) {
    case password:
        return u"账号密码"_s;
    case code:
        return u"验证码"_s;
    case register_:
        return u"注册"_s;
    case reset:
        // Leaves the switch for the final return, which also serves any value outside the
        // enumeration.
        break;
    }
    return u"找回密码"_s;
}

QString LoginMode::challengePurpose() const
{
    switch (m_value) {
    case register_:
        return u"register"_s;
    case reset:
        return u"reset"_s;
    case password:
    case code:
        break;
    }
    return u"login"_s;
}

std::optional<LoginMode> LoginMode::fromRawValue(QStringView raw)
{
    for (Value value : allCases()) {
        if (raw == LoginMode(value).rawValue())
            return LoginMode(value);
    }
    return std::nullopt;
}
