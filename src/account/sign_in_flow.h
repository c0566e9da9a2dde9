#pragma once

// The logic of the signed-out screen: the fields of the four modes, what each mode sends, the
// guard of the submit action, the per-number cool-down of SMS code requests, where the model's
// message shows on the form, and the focus and Return-key rules. The sign-in form draws this
// state and drives it; nothing here touches a widget. Ending text editing is asked for through
// endEditingRequested(), which the form carries out in the active window.
//
// The state lives as long as the object: the root view keeps one for as long as it exists, so
// the cool-downs survive sign-ins and the form being rebuilt; only the account's deletion empties
// it. Main thread only.

#include "account/login_mode.h"
#include "model/guarded_task.h"
#include "model/orv_model.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>



class SignInFlow final : public QObject
{
    Q_OBJECT
public:
    // The fields that can hold the keyboard focus, in the order of the form.
    enum class AuthFocus { account, password, confirmation, phone, smsCode };
    Q_ENUM(AuthFocus)

    // Where on the form the model's message shows.
    enum class AuthNoticePlacement { phone, code, credentials, general };
    Q_ENUM(AuthNoticePlacement)

    // The current time; the cool-downs are measured with it.
    using Clock = std::function<QDateTime()>;

    // Wait between two successful code requests for one number.
    static constexpr std::chrono::seconds authCodeCooldown{60};

    explicit SignInFlow(OrvModel *model, QObject *parent = nullptr);
    SignInFlow(OrvModel *model, Clock clock, QObject *parent = nullptr);
    ~SignInFlow() override;

    OrvModel *model() const { return m_model; }
    QDateTime now() const;

    LoginMode mode() const { return m_mode; }

    // The fields as typed. The setters are the user's edits: besides storing the text they clear
    // a message placed at the edited field (see clearsNotice in the implementation).
    const QString &phone() const { return m_phone; }
    const QString &code() const { return m_code; }
    const QString &account() const { return m_account; }
    const QString &password() const { return m_password; }
    const QString &confirmPassword() const { return m_confirmPassword; }
    void setPhone(const QString &phone);
    void setCode(const QString &code);
    void setAccount(const QString &account);
    void setPassword(const QString &password);
    void setConfirmPassword(const QString &confirmPassword);

    // The text field that holds the keyboard focus (account, phone or SMS code), as the form
    // reports it and as the rules below move it. Focus going to the phone or code field drops a
    // pending request for a secure field.
    std::optional<AuthFocus> authFocus() const { return m_authFocus; }
    void setAuthFocus(std::optional<AuthFocus> focus);

    // The secure field (password or confirmation) asked to take the focus; a field acts on the
    // request's rising edge only.
    std::optional<AuthFocus> nativeAuthFocus() const { return m_nativeAuthFocus; }
    void setNativeAuthFocus(std::optional<AuthFocus> focus);
    // A secure field ended editing: a request naming it is dropped, which re-arms it.
    void secureFieldDidEndEditing(AuthFocus field);

    // Per normalised phone number, the moment before which no new code may be requested.
    const QHash<QString, QDateTime> &authCodeDeadlines() const { return m_authCodeDeadlines; }
    // The deadline of the number as typed; an invalid QDateTime (the distant past) when none.
    QDateTime codeDeadline(const QString &phone) const;
    // Whole seconds, rounded up, until a code may be requested for the number; 0 when it may now.
    int remainingCooldownSeconds(const QString &phone) const;

    // Last measured height of the form's scroll area, and the column's top inset derived from it.
    double desktopLoginHeight() const { return m_desktopLoginHeight; }
    void setDesktopLoginHeight(double height);
    double columnTopInset() const;

    // True while the submit action must not run: the model is busy, or in reset mode the new
    // password is shorter than TextLimits::resetPassword or differs from its confirmation.
    bool authActionDisabled() const;

    // Ends editing and sends the current mode's request; the returned task may be dropped.
    orv::GuardedTask<> submitAuthentication();
    // Changes the mode (nothing when it is the current one): ends editing, empties the password,
    // confirmation and code, and clears the message when asked.
    void switchAuthMode(LoginMode mode, bool clearMessage);
    // Asks for an SMS code unless the number is cooling down; a success starts its cool-down.
    orv::GuardedTask<> requestAuthCode(QString phone, QString purpose);

    // Where a message belongs in the current mode.
    AuthNoticePlacement authNoticePlacement(const QString &message) const;
    // Whether the form offers the place in the current mode.
    bool offersNoticePlacement(AuthNoticePlacement place) const;
    // The message shown at the place, if any: present, placed there, and offered in this mode.
    std::optional<QString> authNotice(AuthNoticePlacement place) const;
    // Information notices (a code request, a reset) look calm; every other message is an error.
    static bool isInformationNotice(const QString &message);

    // Return in the account field or a secure field.
    void submitDesktopCredentialField(AuthFocus field);
    // Gives the keyboard to the current mode's first empty field (its last field when none is
    // empty): where a user goes on after the form changed under them, as after a reset that
    // succeeded or when a session ended.
    void focusFirstEmptyField();
    // A click on the form's background, a title, the card or the code button: the phone and
    // code fields give up the focus.
    void dismissAuthNumberPad();

    // The cool-down key: trimmed, then without a leading "+86".
    static QString normalizedPhone(const QString &typed);

Q_SIGNALS:
    void modeChanged();
    void phoneChanged();
    void codeChanged();
    void accountChanged();
    void passwordChanged();
    void confirmPasswordChanged();
    void authFocusChanged();
    void nativeAuthFocusChanged();
    void authCodeDeadlinesChanged();
    void desktopLoginHeightChanged();
    // Text editing should end in the active window.
    void endEditingRequested();
    // The model's message changed to this present text (a change to nothing is not reported).
    void noticePosted(const QString &message);

private:
    void storeCode(const QString &code);
    void storePassword(const QString &password);
    void storeConfirmPassword(const QString &confirmPassword);
    void clearMessageFor(AuthFocus editedField);
    void followMessage();
    // After the account's deletion the form holds nothing of it.
    void followProfile();
    // No field keeps the focus, and the password, confirmation and code are emptied.
    void endEditingAndForgetSecrets();

    QPointer<OrvModel> m_model;
    Clock m_clock;
    LoginMode m_mode = LoginMode::password;
    QString m_phone;
    QString m_code;
    QString m_account;
    QString m_password;
    QString m_confirmPassword;
    std::optional<AuthFocus> m_authFocus;
    std::optional<AuthFocus> m_nativeAuthFocus;
    QHash<QString, QDateTime> m_authCodeDeadlines;
    double m_desktopLoginHeight = 0;
    std::optional<QString> m_lastMessage;
};
