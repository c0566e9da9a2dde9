#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The mode of the signed-out screen. The raw value (also its identity) is the mode's name on
// screen and is never sent; the challenge purpose is what an SMS code request for the mode asks
// the service for.
class LoginMode
{
public:
    // `register` is a reserved word, hence the trailing underscore.
    enum Value { password, code, register_, reset };

    constexpr LoginMode(Value value = password) : m_value(value) {}
    constexpr operator Value() const { return m_value; }
    constexpr Value value() const { return m_value; }

    // "账号密码", "验证码", "注册", "找回密码".
    QString rawValue() const;
    QString id() const { return rawValue(); }
    // "login" for both sign-in modes, "register", "reset".
    QString challengePurpose() const;

    static constexpr std::array<Value, 4> allCases() { return {password, code, register_, reset}; }
    // No mode for any text other than the four raw values.
    static std::optional<LoginMode> fromRawValue(QStringView raw);

    // Equality goes through the enumeration value.

private:
    Value m_value;
};

inline size_t qHash(LoginMode mode, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(mode.value()), seed);
}
