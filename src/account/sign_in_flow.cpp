/*
 * Holds what the signed-out form contains (typed fields, mode, focus requests and code cool-downs)
 * and turns it into calls on the model. A setter stores a changed value, emits its signal and may
 * then drop the model's message if it belonged to the edited field. The message itself lives in
 * the model; this class decides from its text and the current mode where it is shown. Requests are
 * coroutines that wait on the model, and their outcome comes back as changed fields, deadlines or
 * mode. Focus is held as two separate requests, one for the plain fields and one for the password
 * fields, so moving between the kinds means clearing one and setting the other.
 */
#include "account/sign_in_flow.h"

#include "model/orv_model.h"
#include "model/text_limits.h"

#include <QJsonObject>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Notices are recognised by how their text begins, so these must stay in step with the wording
// that reaches the model's message. A code-request text worded differently could lose its place at
// the code field and would no longer count as information.
const QString codeRequestedPrefix = u"验证码请求已提交"_s;
const QString simulatedCodePrefix = u"模拟验证码"_s;
const QString passwordResetPrefix = u"密码已重设"_s;

// A code request's own success text stays while the user types the code.
bool survivesCodeEdits(const QString &message)
{
    return message.startsWith(codeRequestedPrefix) || message.startsWith(simulatedCodePrefix);
}

} // namespace

// Delegates with the system clock in UTC, so cool-down arithmetic does not depend on the local
// time zone.
SignInFlow::SignInFlow(OrvModel *model, QObject *parent)
    : SignInFlow(model, [] { return QDateTime::currentDateTimeUtc(); }, parent)
{
}

// The clock is passed in so that the cool-down can run on a time source other than the system's.
SignInFlow::SignInFlow(OrvModel *model, Clock clock, QObject *parent)
    : QObject(parent), m_model(model), m_clock(std::move(clock))
{
    Q_ASSERT(model);
    // Taken before connecting, so a message already standing in the model is not posted as new
    // when it is merely assigned again.
    m_lastMessage = model->message();
    connect(model, &OrvModel::messageChanged, this, &SignInFlow::followMessage);
    connect(model, &OrvModel::profileChanged, this, &SignInFlow::followProfile);
}

void SignInFlow::followProfile()
{
    // Goes on only when there is no profile and the session ended by deletion. A sign-in, or a
    // session that ended another way, leaves the form as it is.
    if (!m_model || m_model->profile() || m_model->lastSessionEnd() != OrvModel::SessionEnd::accountDeleted)
        return;
    // A deleted account leaves nothing on the form, which starts over as on a first launch: not
    // its number, its name or a password, nor the cool-down of a number typed for it. The model's
    // notice of the deletion stays.
    endEditingAndForgetSecrets();
    // The fields are cleared directly, not through their setters, because a setter can clear the
    // model's message and the deletion notice has to survive.
    if (!m_phone.isEmpty()) {
        m_phone.clear();
        Q_EMIT phoneChanged();
    }
    if (!m_account.isEmpty()) {
        m_account.clear();
        Q_EMIT accountChanged();
    }
    if (!m_authCodeDeadlines.isEmpty()) {
        m_authCodeDeadlines.clear();
        Q_EMIT authCodeDeadlinesChanged();
    }
    // Set here instead of through switchAuthMode, which can clear the message. It comes last, so
    // listeners to modeChanged find the fields already empty.
    if (m_mode != LoginMode::password) {
        m_mode = LoginMode::password;
        Q_EMIT modeChanged();
    }
}

SignInFlow::~SignInFlow() = default;

QDateTime SignInFlow::now() const
{
    return m_clock();
}

// Fields

void SignInFlow::setPhone(const QString &phone)
{
    if (phone == m_phone)
        return;
    m_phone = phone;
    Q_EMIT phoneChanged();
    clearMessageFor(AuthFocus::phone);
}

void SignInFlow::setCode(const QString &code)
{
    if (code == m_code)
        return;
    // storeCode changes the value without touching the message; the clearing belongs to user edits
    // alone. Code that empties the field itself calls storeCode directly.
    storeCode(code);
    clearMessageFor(AuthFocus::smsCode);
}

void SignInFlow::setAccount(const QString &account)
{
    if (account == m_account)
        return;
    m_account = account;
    Q_EMIT accountChanged();
    clearMessageFor(AuthFocus::account);
}

void SignInFlow::setPassword(const QString &password)
{
    if (password == m_password)
        return;
    storePassword(password);
    clearMessageFor(AuthFocus::password);
}

void SignInFlow::setConfirmPassword(const QString &confirmPassword)
{
    storeConfirmPassword(confirmPassword); // an edit of the confirmation never clears a message
}

void SignInFlow::storeCode(const QString &code)
{
    if (code == m_code)
        return;
    m_code = code;
    Q_EMIT codeChanged();
}

void SignInFlow::storePassword(const QString &password)
{
    if (password == m_password)
        return;
    m_password = password;
    Q_EMIT passwordChanged();
}

void SignInFlow::storeConfirmPassword(const QString &confirmPassword)
{
    if (confirmPassword == m_confirmPassword)
        return;
    m_confirmPassword = confirmPassword;
    Q_EMIT confirmPasswordChanged();
}

// An edit clears the message shown at the edited field: the phone's at the phone, the code's
// at the code (except the calm code-request texts), the account's and password's at the
// credentials. The confirmation clears nothing.
void SignInFlow::clearMessageFor(AuthFocus editedField)
{
    if (!m_model || !m_model->message())
        return;
    const QString message = *m_model->message();
    // The place depends on the mode too: credentials is returned only in password mode, so editing
    // the account or password while registering clears nothing.
    const AuthNoticePlacement place = authNoticePlacement(message);
    bool clears = false;
    switch (editedField) {
    case AuthFocus::phone:
        clears = place == AuthNoticePlacement::phone;
        break;
    case AuthFocus::smsCode:
        clears = place == AuthNoticePlacement::code && !survivesCodeEdits(message);
        break;
    case AuthFocus::account:
    case AuthFocus::password:
        clears = place == AuthNoticePlacement::credentials;
        break;
    case AuthFocus::confirmation:
        break;
    }
    if (clears)
        m_model->setMessage(std::nullopt);
}

void SignInFlow::followMessage()
{
    const std::optional<QString> message = m_model->message();
    if (message == m_lastMessage)
        return; // the model announces every assignment; only a real change counts here
    // A cleared message is recorded as well. The same text set again after a clear is therefore
    // posted a second time, while the same text assigned twice in a row is posted once.
    m_lastMessage = message;
    if (message)
        Q_EMIT noticePosted(*message);
}

// Focus

void SignInFlow::setAuthFocus(std::optional<AuthFocus> focus)
{
    if (focus == m_authFocus)
        return;
    m_authFocus = focus;
    Q_EMIT authFocusChanged();
    // A plain field taking focus withdraws the request for a password field. This covers the phone
    // and code fields only; callers that focus the account clear the native request themselves.
    if (focus == AuthFocus::phone || focus == AuthFocus::smsCode)
        setNativeAuthFocus(std::nullopt);
}

void SignInFlow::setNativeAuthFocus(std::optional<AuthFocus> focus)
{
    if (focus == m_nativeAuthFocus)
        return;
    m_nativeAuthFocus = focus;
    Q_EMIT nativeAuthFocusChanged();
}

void SignInFlow::secureFieldDidEndEditing(AuthFocus field)
{
    // The request is dropped only if it still names this field. If it has already moved from the
    // password to the confirmation, the late end of editing in the password leaves the new request
    // alone.
    if (m_nativeAuthFocus == field)
        setNativeAuthFocus(std::nullopt);
}

void SignInFlow::dismissAuthNumberPad()
{
    if (m_authFocus == AuthFocus::phone || m_authFocus == AuthFocus::smsCode)
        setAuthFocus(std::nullopt);
}

// Cool-down

QString SignInFlow::normalizedPhone(const QString &typed)
{
    // Gives one cool-down key for a number typed with or without the country prefix: "
    // +8613800000000 " and "13800000000" both become "13800000000".
    QString phone = typed.trimmed();
    if (phone.startsWith(u"+86"_s))
        phone.remove(0, 3);
    return phone;
}

QDateTime SignInFlow::codeDeadline(const QString &phone) const
{
    // An unknown number yields an invalid QDateTime, which callers must test with isValid() before
    // comparing.
    return m_authCodeDeadlines.value(normalizedPhone(phone));
}

int SignInFlow::remainingCooldownSeconds(const QString &phone) const
{
    const QDateTime deadline = codeDeadline(phone);
    if (!deadline.isValid())
        return 0;
    const qint64 ms = now().msecsTo(deadline);
    if (ms <= 0)
        return 0;
    // Rounds up, so 1 ms left shows as 1 and 59001 ms as 60. Zero thus appears only once the
    // deadline is reached, which is also when requestAuthCode accepts the number again.
    return int((ms + 999) / 1000);
}

// The parameters are taken by value because the coroutine still needs them after its caller has
// moved on. The number is sent as typed; only the cool-down key is normalized.
orv::GuardedTask<> SignInFlow::requestAuthCode(QString phone, QString purpose)
{
    const QString key = normalizedPhone(phone);
    const QDateTime deadline = m_authCodeDeadlines.value(key);
    if (deadline.isValid() && deadline > now())
        co_return;
    QPointer<OrvModel> model = m_model;
    if (!model)
        co_return;
    const bool sent = co_await model->sendCode(phone, purpose);
    if (!sent)
        co_return;
    // The clock is read after the reply, so the cool-down runs from the successful send and a
    // failed one starts none.
    const QDateTime requested = now();
    // Expired entries, including one ending exactly now, are dropped on each success, which keeps
    // numbers tried earlier from piling up.
    m_authCodeDeadlines.removeIf([&requested](const auto &entry) { return !(entry.value() > requested); });
    m_authCodeDeadlines.insert(key, requested.addSecs(authCodeCooldown.count()));
    Q_EMIT authCodeDeadlinesChanged();
}

// Layout state

void SignInFlow::setDesktopLoginHeight(double height)
{
    if (height == m_desktopLoginHeight)
        return;
    m_desktopLoginHeight = height;
    Q_EMIT desktopLoginHeightChanged();
}

double SignInFlow::columnTopInset() const
{
    if (m_mode != LoginMode::password)
        return 28;
    // Centres a 515-high block but never goes below 28. A height of 800 gives 142.5, and any
    // height up to 571 gives 28.
    return std::max(28.0, (m_desktopLoginHeight - 515) / 2);
}

// Submitting

bool SignInFlow::authActionDisabled() const
{
    if (m_model && m_model->busy())
        return true;
    if (m_mode != LoginMode::reset)
        return false;
    // Only a reset is checked here: the new password must be long enough and match its
    // confirmation. The other modes can submit whatever is typed.
    return TextLimits::tooShort(TextLimits::resetPassword, m_password) || m_password != m_confirmPassword;
}

orv::GuardedTask<> SignInFlow::submitAuthentication()
{
    setNativeAuthFocus(std::nullopt);
    setAuthFocus(std::nullopt);
    Q_EMIT endEditingRequested();

    QPointer<OrvModel> model = m_model;
    if (!model)
        co_return;

    // A reset has its own model call and signs nobody in; on success the user lands in password
    // mode to sign in with the new password.
    if (m_mode == LoginMode::reset) {
        const bool reset = co_await model->resetPassword(m_phone, m_code, m_password);
        if (reset) {
            switchAuthMode(LoginMode::password, false); // the model's success text stays
            // The switch has just emptied the password, so focus goes to the account if that is
            // blank and otherwise to the password.
            focusFirstEmptyField();
        }
        co_return;
    }

    QString path;
    QJsonObject body;
    switch (m_mode.value()) {
    case LoginMode::password:
        path = u"v1/login/password"_s;
        body.insert(u"account"_s, m_account);
        body.insert(u"password"_s, m_password);
        break;
    case LoginMode::code:
        path = u"v1/login/code"_s;
        body.insert(u"phone"_s, m_phone);
        body.insert(u"code"_s, m_code);
        break;
    case LoginMode::reset: // sent above
        co_return;
    case LoginMode::register_:
        path = u"v1/register"_s;
        body.insert(u"phone"_s, m_phone);
        body.insert(u"code"_s, m_code);
        body.insert(u"account"_s, m_account);
        body.insert(u"password"_s, m_password);
        break;
    }
    // Path and body were filled before this wait, so edits made meanwhile do not alter the
    // request.
    co_await model->authenticate(path, body);
    // The model may be destroyed during the wait, hence the second check. Success is read from the
    // profile being present.
    if (!model || !model->profile())
        co_return; // a failed sign-in keeps everything as typed
    storePassword(QString());
    storeCode(QString());
}

// Drops focus and empties the password, confirmation and code. Phone and account stay, so they
// carry over from one mode to the next.
void SignInFlow::endEditingAndForgetSecrets()
{
    setNativeAuthFocus(std::nullopt);
    setAuthFocus(std::nullopt);
    Q_EMIT endEditingRequested();
    storePassword(QString());
    storeConfirmPassword(QString());
    storeCode(QString());
}

void SignInFlow::switchAuthMode(LoginMode mode, bool clearMessage)
{
    if (mode == m_mode)
        return;
    endEditingAndForgetSecrets();
    if (clearMessage && m_model)
        m_model->setMessage(std::nullopt);
    // Changed after the secrets are gone, so a listener to modeChanged never sees the old mode's
    // password or code. Choosing the current mode returns earlier and wipes nothing.
    m_mode = mode;
    Q_EMIT modeChanged();
}

void SignInFlow::submitDesktopCredentialField(AuthFocus field)
{
    if (m_model && m_model->busy())
        return;
    // In password mode the contents decide, not the field Return was pressed in: a blank account
    // gets focus first, then an empty password, and with both filled the form is submitted.
    if (m_mode == LoginMode::password) {
        if (m_account.trimmed().isEmpty()) {
            setNativeAuthFocus(std::nullopt);
            setAuthFocus(AuthFocus::account);
        } else if (!m_password.isEmpty()) {
            if (!authActionDisabled())
                submitAuthentication();
        } else {
            setAuthFocus(std::nullopt);
            setNativeAuthFocus(AuthFocus::password);
        }
        return;
    }
    // Outside password mode Return only walks through the fields; it never submits.
    if (field == AuthFocus::account) {
        setAuthFocus(std::nullopt);
        setNativeAuthFocus(AuthFocus::password);
    } else if (field == AuthFocus::password && m_mode == LoginMode::reset) {
        setAuthFocus(std::nullopt);
        setNativeAuthFocus(AuthFocus::confirmation);
    } else {
        // Reached from the confirmation, and from the password when registering, where no further
        // field follows.
        setNativeAuthFocus(std::nullopt);
        setAuthFocus(std::nullopt);
        Q_EMIT endEditingRequested();
    }
}

// Fields are listed in the order they are to be filled. When registering with the phone typed and
// the code blank, focus goes to the code even if the account is blank too.
void SignInFlow::focusFirstEmptyField()
{
    QList<std::pair<AuthFocus, bool>> fields; // each field of the mode, and whether it is empty
    const bool password = m_mode == LoginMode::password;
    if (!password) {
        fields.append({AuthFocus::phone, m_phone.trimmed().isEmpty()});
        fields.append({AuthFocus::smsCode, m_code.trimmed().isEmpty()});
    }
    if (password || m_mode == LoginMode::register_)
        fields.append({AuthFocus::account, m_account.trimmed().isEmpty()});
    if (m_mode != LoginMode::code)
        fields.append({AuthFocus::password, m_password.isEmpty()});
    if (m_mode == LoginMode::reset)
        fields.append({AuthFocus::confirmation, m_confirmPassword.isEmpty()});
    // The last field is the fallback when none is empty. The list has at least two entries in each
    // mode, so last() is valid.
    AuthFocus target = fields.last().first;
    for (const auto &[field, empty] : std::as_const(fields)) {
        if (empty) {
            target = field;
            break;
        }
    }
    if (target == AuthFocus::password || target == AuthFocus::confirmation) {
        setAuthFocus(std::nullopt);
        // A request acts on its rising edge: one left standing is dropped first.
        if (m_nativeAuthFocus == target)
            setNativeAuthFocus(std::nullopt);
        setNativeAuthFocus(target);
    } else {
        setNativeAuthFocus(std::nullopt);
        // Setting the same value again would return early without a signal, so a standing request
        // is cleared first to make the new one register.
        if (m_authFocus == target)
            setAuthFocus(std::nullopt);
        setAuthFocus(target);
    }
}

// Notices

SignInFlow::AuthNoticePlacement SignInFlow::authNoticePlacement(const QString &message) const
{
    // The tests run in order and the first match wins. Code and phone texts are matched before the
    // mode is looked at; a wrong-credentials text gets its own place only in password mode and is
    // general elsewhere.
    if (message.contains(u"验证码无效"_s))
        return AuthNoticePlacement::code;
    if (message.contains(u"位验证码"_s) || message.startsWith(codeRequestedPrefix)
        || message.startsWith(simulatedCodePrefix))
        return AuthNoticePlacement::code;
    if (message.contains(u"有效的中国大陆手机号"_s))
        return AuthNoticePlacement::phone;
    if (m_mode != LoginMode::password)
        return AuthNoticePlacement::general;
    if (message.contains(u"账号或密码不正确"_s))
        return AuthNoticePlacement::credentials;
    return AuthNoticePlacement::general;
}

// Mirrors which fields a mode has: password mode has no phone or code field, and the other modes
// have no credentials place.
bool SignInFlow::offersNoticePlacement(AuthNoticePlacement place) const
{
    switch (place) {
    case AuthNoticePlacement::general:
        return true;
    case AuthNoticePlacement::phone:
    case AuthNoticePlacement::code:
        return m_mode != LoginMode::password;
    case AuthNoticePlacement::credentials:
        return m_mode == LoginMode::password;
    }
    return false;
}

// Meant to be asked once per place. A message has exactly one placement, so at most one place gets
// the text and the rest get nullopt.
std::optional<QString> SignInFlow::authNotice(AuthNoticePlacement place) const
{
    if (!m_model || !m_model->message() || !offersNoticePlacement(place))
        return std::nullopt;
    const QString &message = *m_model->message();
    if (authNoticePlacement(message) != place)
        return std::nullopt;
    return message;
}

bool SignInFlow::isInformationNotice(const QString &message)
{
    // Anything without one of these beginnings, including an unfamiliar text, is not treated as
    // information.
    return message.startsWith(codeRequestedPrefix) || message.startsWith(simulatedCodePrefix)
        || message.startsWith(passwordResetPrefix);
}
