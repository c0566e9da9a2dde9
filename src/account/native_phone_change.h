#pragma once

// The screen that moves the signed-in account to another mainland-China mobile number, pushed
// inside account settings. Step 1 proves the bound number: a code sent to it is exchanged for a
// short-lived proof. Step 2 proves the new number (its code is requested together with the
// proof) and confirms the move, after which the model holds the new session.
//
// Everything the screen holds is its own: a new screen starts empty and everything is lost when
// it goes. The proof lives only here, is never shown and never logged; when its lifetime runs out
// the screen returns to step 1 with "验证已过期，请重新验证原手机号。". Requests started here run to
// their end in the model even when the screen is popped meanwhile.
//
// Ending number entry moves the keyboard focus to the window's focus sink; clicks outside the
// focused field are left to the application delegate, which ends editing the same way. An action
// begun on the screen gives the keyboard back when it ends, to what comes next: the code field
// once its code is sent, the new number in step 2, the code field of step 1 after a reset, else
// the button that was pressed (its buttons are disabled and hidden meanwhile).

#include "model/guarded_task.h"
#include "model/orv_records.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

class NativeInteractivePlainButtonStyle;
class OrvModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class NativePhoneChange : public QWidget
{
    Q_OBJECT
public:
    // The three fields that take numbers.
    enum class NumberField { newPhone, oldCode, newCode };
    Q_ENUM(NumberField)

    // The current time; cool-downs and the proof's lifetime are measured with it.
    using Clock = std::function<QDateTime()>;

    // Waits of the screen; tests may shorten them.
    struct Timing
    {
        // How often a code button's countdown is redrawn.
        std::chrono::milliseconds tick{1000};
        // How often the proof's deadline is compared with the clock. Measuring against the clock,
        // rather than one long timer, lets time spent in system suspend count.
        std::chrono::milliseconds expiryCheck{1000};
        // How often an expired proof looks again for the screen's request to end.
        std::chrono::milliseconds busyPoll{150};
    };

    // Wait after a successful code request before the same side may ask again.
    static constexpr std::chrono::seconds codeCooldown{60};
    // The longest lifetime of a proof the screen accepts from the service; a negative one counts
    // as already expired.
    static constexpr qint64 maximumProofLifetimeSeconds = 24 * 60 * 60;

    explicit NativePhoneChange(OrvModel *model, QWidget *parent = nullptr);
    NativePhoneChange(OrvModel *model, Clock clock, Timing timing, QWidget *parent = nullptr);
    ~NativePhoneChange() override;

    QDateTime now() const;

    // Step 1 until the bound number is verified, step 2 while a proof is held.
    int step() const { return m_oldProof ? 2 : 1; }
    bool oldSent() const { return m_oldSent; }
    bool newSent() const { return m_newSent; }
    bool sending() const { return m_sending; }
    bool saving() const { return m_saving; }
    // The earliest moments of the next code request per side; invalid while none was made.
    QDateTime oldRetryAt() const { return m_oldRetryAt; }
    QDateTime newRetryAt() const { return m_newRetryAt; }
    // The number field holding the keyboard focus, if any.
    std::optional<NumberField> numberFocus() const;

    // The new number, trimmed of white space and newlines, is a mainland mobile number.
    static bool isValidPhone(const QString &typed);
    // Exactly six ASCII digits, nothing around them.
    static bool isAcceptableCode(const QString &typed);
    // The proof's lifetime kept within 0 and a day.
    static qint64 clampedProofLifetime(qint64 expiresIn);

    // Back to step 1: the proof, the sent flags, every field and the model's message are
    // cleared; the cool-downs go on.
    void resetVerification();

Q_SIGNALS:
    // The screen asks to be popped: its back control, or the change succeeded.
    void dismissRequested();

protected:
    void changeEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void build();
    QWidget *codeRow(QLineEdit **field, QPushButton **button, bool old);
    QLabel *rowLabel(const QString &text);
    void refresh();
    void refreshCodeButtons();
    void refreshColors();
    void updateCountdownTimer();
    void newPhoneEdited();
    void endNumberEditing();
    // Whether the keyboard is on the screen; an action that held it gives it back when it ends.
    bool hasKeyboard() const;
    void giveKeyboardBack(bool hadIt, QWidget *target);
    void setProof(std::optional<OrvPhoneProof> proof);
    int remainingSeconds(const QDateTime &deadline) const;

    orv::GuardedTask<> requestCode(bool old);
    orv::GuardedTask<> verifyOldAndContinue();
    orv::GuardedTask<> confirm();
    orv::GuardedTask<> watchProofExpiry(QString proof, qint64 expiresIn, std::stop_token stop);

    QPointer<OrvModel> m_model;
    Clock m_clock;
    Timing m_timing;

    bool m_oldSent = false;
    bool m_newSent = false;
    std::optional<OrvPhoneProof> m_oldProof;
    bool m_sending = false;
    bool m_saving = false;
    QDateTime m_oldRetryAt;
    QDateTime m_newRetryAt;
    QString m_lastTrimmedPhone;
    std::stop_source m_expiryStop;

    NativeInteractivePlainButtonStyle *m_backButton = nullptr;
    QLabel *m_stepIndicator = nullptr;
    QWidget *m_stepCard = nullptr;
    QLabel *m_stepTitle = nullptr;
    QWidget *m_oldStep = nullptr;
    QLabel *m_maskedPhone = nullptr;
    QLineEdit *m_oldCode = nullptr;
    QPushButton *m_oldCodeButton = nullptr;
    QWidget *m_newStep = nullptr;
    QLineEdit *m_newPhone = nullptr;
    QLineEdit *m_newCode = nullptr;
    QPushButton *m_newCodeButton = nullptr;
    QLabel *m_explanation = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_resetButton = nullptr;
    QPushButton *m_continueButton = nullptr;
    QPushButton *m_confirmButton = nullptr;
    QList<QLabel *> m_secondaryLabels;
    QTimer *m_countdownTimer = nullptr;
};
