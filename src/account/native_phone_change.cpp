/*
 * Runs a phone-number change in two steps on one screen: a code proves the old number, then a new
 * number is entered and proved by its own code. The held proof decides the step:
 * verifyOldAndContinue() stores it, resetVerification() drops it, and confirm() sends it along
 * with the new number. The requests are coroutines that wait for the model, and m_sending and
 * m_saving keep a second one from starting meanwhile. refresh() derives the texts, visibility and
 * enabled state of the controls from these members and the typed text, so a change of state has to
 * be followed by it. A watch started with each new proof resets the screen when the proof runs
 * out.
 */
#include "account/native_phone_change.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_account_panel.h"
#include "controls/native_account_style.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_keyboard_focus.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_text_field_length.h"
#include "controls/native_text_focus_filter.h"
#include "model/cancellable_sleep.h"
#include "model/orv_model.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace NativeAccountStyle;

namespace {

// Sizes of the screen (pixels).
constexpr int phoneFormFontSize = 12;
constexpr int phoneTitleFontSize = 16;
constexpr int smallFontSize = 11;
constexpr int cardPadding = 12;
constexpr int phoneCardSpacing = 12;
constexpr qreal cardRadius = 9;
constexpr qreal cardOpacity = 0.035;
constexpr int rowSpacing = 8;
constexpr int rowLabelWidth = 56;
constexpr int codeButtonWidth = 78;

const QString expiredText = u"验证已过期，请重新验证原手机号。"_s;

} // namespace

NativePhoneChange::NativePhoneChange(OrvModel *model, QWidget *parent)
    : NativePhoneChange(model, Clock(), Timing(), parent)
{
}

// An empty clock means the system time, read in now(). A null model is accepted too: the screen
// then shows no number and no message, and the three requests return before they send.
NativePhoneChange::NativePhoneChange(OrvModel *model, Clock clock, Timing timing, QWidget *parent)
    : QWidget(parent), m_model(model), m_clock(std::move(clock)), m_timing(timing)
{
    setObjectName(u"phoneChange"_s);
    // Set before build(), whose labels derive their fonts from font().
    setFont(sizedFont(font(), phoneFormFontSize));
    // Ending editing parks the focus here when this is the window; it reads by its title then.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(u"更换手机号"_s);
    build();
    if (m_model) {
        connect(m_model, &OrvModel::messageChanged, this, &NativePhoneChange::refresh);
        connect(m_model, &OrvModel::profileChanged, this, &NativePhoneChange::refresh);
    }
    // Needs the labels, card and back button that build() has made.
    refreshColors();
    refresh();
}

NativePhoneChange::~NativePhoneChange()
{
    // The expiry watch wakes (through the event loop) and ends without touching the screen.
    m_expiryStop.request_stop();
}

QDateTime NativePhoneChange::now() const
{
    return m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
}

// Rules

bool NativePhoneChange::isValidPhone(const QString &typed)
{
    // A 1, then a digit from 3 to 9, then nine more, 11 digits in all, after outer spaces are
    // dropped. " 13900000000 " passes, while 12900000000 fails on its second digit.
    static const QRegularExpression pattern(u"^1[3-9][0-9]{9}$"_s);
    return pattern.match(typed.trimmed()).hasMatch();
}

bool NativePhoneChange::isAcceptableCode(const QString &typed)
{
    // The code is not trimmed, unlike the number: "123456 " with a trailing space fails.
    static const QRegularExpression pattern(u"^[0-9]{6}$"_s);
    return pattern.match(typed).hasMatch();
}

qint64 NativePhoneChange::clampedProofLifetime(qint64 expiresIn)
{
    // A negative lifetime becomes 0, which the expiry watch treats as already over; one above the
    // maximum is cut to it.
    return std::clamp<qint64>(expiresIn, 0, maximumProofLifetimeSeconds);
}

int NativePhoneChange::remainingSeconds(const QDateTime &deadline) const
{
    if (!deadline.isValid())
        return -1; // the distant past
    // Rounded up, so a started second counts in full: 59001 ms gives 60, 1 ms gives 1, and 0 is
    // reached no earlier than the deadline itself.
    return static_cast<int>(std::ceil(now().msecsTo(deadline) / 1000.0));
}

std::optional<NativePhoneChange::NumberField> NativePhoneChange::numberFocus() const
{
    if (m_newPhone->hasFocus())
        return NumberField::newPhone;
    if (m_oldCode->hasFocus())
        return NumberField::oldCode;
    if (m_newCode->hasFocus())
        return NumberField::newCode;
    return std::nullopt;
}

// Layout

QLabel *NativePhoneChange::rowLabel(const QString &text)
{
    QLabel *label = plainLabel(text, font());
    label->setFixedWidth(rowLabelWidth);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Labels in this list get the secondary colour again from refreshColors() when the palette
    // changes.
    m_secondaryLabels.append(label);
    return label;
}

// Builds the code row of either step and hands its field and button back through the two pointers.
// The row has no parent yet; it gets one when build() adds it to the layout of its step.
QWidget *NativePhoneChange::codeRow(QLineEdit **field, QPushButton **button, bool old)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(rowSpacing);
    layout->addWidget(rowLabel(u"验证码"_s));

    auto *inner = new QHBoxLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    *field = new QLineEdit;
    NativeTextFieldLength::takeWholeText(*field);
    (*field)->setObjectName(old ? u"oldCodeField"_s : u"newCodeField"_s);
    (*field)->setPlaceholderText(u"输入 6 位验证码"_s);
    (*field)->setAccessibleName(u"验证码"_s);
    inner->addWidget(*field, 1);

    *button = new QPushButton(u"获取验证码"_s);
    (*button)->setObjectName(old ? u"oldCodeButton"_s : u"newCodeButton"_s);
    (*button)->setAccessibleName(old ? u"获取原手机号验证码"_s : u"获取新手机号验证码"_s);
    makeSmall(*button);
    (*button)->setFixedWidth(codeButtonWidth);
    nativePointerFeedback(*button);
    // The flag is captured by value, so each button keeps asking for the code of its own side.
    connect(*button, &QPushButton::clicked, this, [this, old] { requestCode(old); });
    inner->addWidget(*button);

    layout->addLayout(inner, 1);
    connect(*field, &QLineEdit::textChanged, this, &NativePhoneChange::refresh);
    return row;
}

void NativePhoneChange::build()
{
    QVBoxLayout *layout = pushedScreenColumn(this, u"phoneChangeScroll"_s);
    QWidget *column = layout->parentWidget();

    // Header: back, title, step.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    m_backButton = backButton(u"phoneChangeBackButton"_s, column);
    connect(m_backButton, &QAbstractButton::clicked, this, [this] {
        // Leaving is held back during a save but not while a code is being sent, the same rule by
        // which refresh() enables the button.
        if (!m_saving)
            Q_EMIT dismissRequested();
    });
    header->addWidget(m_backButton);
    QLabel *title = plainLabel(u"更换手机号"_s, sizedFont(font(), phoneTitleFontSize, QFont::DemiBold), column);
    title->setObjectName(u"phoneChangeTitle"_s);
    NativeAccessibleRoles::markHeading(title);
    header->addWidget(title);
    header->addStretch(1);
    m_stepIndicator = plainLabel(QString(), sizedFont(font(), smallFontSize, QFont::Medium), column);
    m_stepIndicator->setObjectName(u"phoneStepIndicator"_s);
    m_secondaryLabels.append(m_stepIndicator);
    header->addWidget(m_stepIndicator);
    layout->addLayout(header);

    // The step card.
    auto *card = new NativeAccountPanel(cardRadius, column);
    m_stepCard = card;
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    cardLayout->setSpacing(phoneCardSpacing);
    m_stepTitle = plainLabel(QString(), sizedFont(font(), phoneFormFontSize, QFont::DemiBold), card);
    m_stepTitle->setObjectName(u"phoneStepTitle"_s);
    NativeAccessibleRoles::markHeading(m_stepTitle);
    cardLayout->addWidget(m_stepTitle);

    // Both steps are built once and stay in the card; refresh() shows one and hides the other.
    m_oldStep = new QWidget(card);
    auto *oldLayout = new QVBoxLayout(m_oldStep);
    oldLayout->setContentsMargins(0, 0, 0, 0);
    oldLayout->setSpacing(phoneCardSpacing);
    auto *boundRow = new QHBoxLayout;
    boundRow->setSpacing(rowSpacing);
    boundRow->addWidget(rowLabel(u"原手机号"_s));
    m_maskedPhone = plainLabel(QString(), font(), m_oldStep);
    m_maskedPhone->setObjectName(u"oldPhoneLabel"_s);
    m_secondaryLabels.append(m_maskedPhone);
    boundRow->addWidget(m_maskedPhone);
    boundRow->addStretch(1);
    oldLayout->addLayout(boundRow);
    oldLayout->addWidget(codeRow(&m_oldCode, &m_oldCodeButton, true));
    cardLayout->addWidget(m_oldStep);

    m_newStep = new QWidget(card);
    auto *newLayout = new QVBoxLayout(m_newStep);
    newLayout->setContentsMargins(0, 0, 0, 0);
    newLayout->setSpacing(phoneCardSpacing);
    auto *phoneRow = new QHBoxLayout;
    phoneRow->setSpacing(rowSpacing);
    phoneRow->addWidget(rowLabel(u"新手机号"_s));
    m_newPhone = new QLineEdit(m_newStep);
    NativeTextFieldLength::takeWholeText(m_newPhone);
    m_newPhone->setObjectName(u"newPhoneField"_s);
    m_newPhone->setPlaceholderText(u"新手机号（中国大陆）"_s);
    m_newPhone->setAccessibleName(u"新手机号"_s);
    // This field has its own handler in place of a plain refresh(), because a changed number also
    // cancels the code sent for it.
    connect(m_newPhone, &QLineEdit::textChanged, this, &NativePhoneChange::newPhoneEdited);
    phoneRow->addWidget(m_newPhone, 1);
    newLayout->addLayout(phoneRow);
    newLayout->addWidget(codeRow(&m_newCode, &m_newCodeButton, false));
    cardLayout->addWidget(m_newStep);
    layout->addWidget(card);

    m_explanation = plainLabel(QString(), sizedFont(font(), smallFontSize), column);
    m_explanation->setObjectName(u"phoneExplanation"_s);
    m_explanation->setWordWrap(true);
    m_secondaryLabels.append(m_explanation);
    layout->addWidget(m_explanation);

    m_message = plainLabel(QString(), sizedFont(font(), smallFontSize), column);
    m_message->setObjectName(u"phoneMessageLabel"_s);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_secondaryLabels.append(m_message);
    layout->addWidget(m_message);

    // Actions.
    auto *actions = new QHBoxLayout;
    actions->setSpacing(rowSpacing);
    m_resetButton = new QPushButton(u"重新验证原手机号"_s, column);
    m_resetButton->setObjectName(u"resetVerificationButton"_s);
    makeSmall(m_resetButton);
    nativePointerFeedback(m_resetButton);
    connect(m_resetButton, &QPushButton::clicked, this, [this] {
        if (!m_sending && !m_saving)
            resetVerification();
    });
    actions->addWidget(m_resetButton);
    actions->addStretch(1);
    m_continueButton = new QPushButton(u"验证并继续"_s, column);
    m_continueButton->setObjectName(u"continueButton"_s);
    makeSmall(m_continueButton);
    makeProminent(m_continueButton);
    nativePointerFeedback(m_continueButton);
    connect(m_continueButton, &QPushButton::clicked, this, [this] { verifyOldAndContinue(); });
    actions->addWidget(m_continueButton);
    m_confirmButton = new QPushButton(u"确认换绑"_s, column);
    m_confirmButton->setObjectName(u"confirmButton"_s);
    makeSmall(m_confirmButton);
    makeProminent(m_confirmButton);
    nativePointerFeedback(m_confirmButton);
    connect(m_confirmButton, &QPushButton::clicked, this, [this] { confirm(); });
    actions->addWidget(m_confirmButton);
    layout->addLayout(actions);
    layout->addStretch(1);

    m_countdownTimer = new QTimer(this);
    m_countdownTimer->setTimerType(Qt::PreciseTimer);
    m_countdownTimer->setInterval(m_timing.tick);
    // A tick redraws just the two code buttons, then stops the timer if neither cool-down is still
    // running.
    connect(m_countdownTimer, &QTimer::timeout, this, [this] {
        refreshCodeButtons();
        updateCountdownTimer();
    });
}

// Drawing the state

void NativePhoneChange::refresh()
{
    // There is no separate step counter: holding a proof is step two, so dropping the proof is
    // enough to return to step one at the next refresh.
    const bool stepTwo = m_oldProof.has_value();
    const bool idle = !m_sending && !m_saving;

    m_stepIndicator->setText(stepTwo ? u"2 / 2"_s : u"1 / 2"_s);
    m_stepTitle->setText(stepTwo ? u"验证新手机号"_s : u"验证原手机号"_s);
    m_oldStep->setVisible(!stepTwo);
    m_newStep->setVisible(stepTwo);
    m_explanation->setText(stepTwo ? u"换绑不影响日程和总结。其他设备需要重新登录。"_s
                                   : u"验证原手机号后，才能换绑新号码。"_s);

    const std::optional<OrvProfile> profile = m_model ? m_model->profile() : std::nullopt;
    m_maskedPhone->setText(profile ? profile->maskedPhone.value_or(QString()) : QString());

    const std::optional<QString> message = m_model ? m_model->message() : std::nullopt;
    m_message->setText(message.value_or(QString()));
    // Hidden when there is no message, so that it takes no room in the column.
    m_message->setVisible(message.has_value());

    m_backButton->setEnabled(!m_saving);
    m_oldCode->setEnabled(idle);
    m_newPhone->setEnabled(idle);
    m_newCode->setEnabled(idle);

    m_resetButton->setVisible(stepTwo);
    m_resetButton->setEnabled(idle);
    m_continueButton->setVisible(!stepTwo);
    // Six digits are not enough by themselves: a code must also have been sent since the last
    // reset.
    m_continueButton->setEnabled(idle && m_oldSent && isAcceptableCode(m_oldCode->text()));
    m_confirmButton->setVisible(stepTwo);
    m_confirmButton->setEnabled(idle && isValidPhone(m_newPhone->text()) && m_newSent
                                && isAcceptableCode(m_newCode->text()));
    refreshCodeButtons();
    updateCountdownTimer();
}

void NativePhoneChange::refreshCodeButtons()
{
    const bool idle = !m_sending && !m_saving;
    const auto draw = [this, idle](QPushButton *button, const QDateTime &deadline, bool allowed) {
        const int remaining = remainingSeconds(deadline);
        // With 59.2 seconds left the button reads "60 秒". A deadline that was never set gives -1,
        // so the button shows its normal text and the cool-down does not block it.
        button->setText(remaining < 1 ? u"获取验证码"_s : QString::number(remaining) + u" 秒"_s);
        button->setEnabled(idle && remaining <= 0 && allowed);
    };
    draw(m_oldCodeButton, m_oldRetryAt, true);
    // The new number's code needs the proof of the old one as well as a valid number, the same
    // conditions that requestCode() checks.
    draw(m_newCodeButton, m_newRetryAt, isValidPhone(m_newPhone->text()) && m_oldProof.has_value());
}

void NativePhoneChange::updateCountdownTimer()
{
    // One timer serves both cool-downs and runs while either lies ahead. It is started only when
    // idle, because start() on a running timer begins its interval again, and refresh(), which
    // runs on typing, would keep putting off the tick.
    const bool counting = remainingSeconds(m_oldRetryAt) > 0 || remainingSeconds(m_newRetryAt) > 0;
    if (counting && !m_countdownTimer->isActive())
        m_countdownTimer->start();
    else if (!counting)
        m_countdownTimer->stop();
}

void NativePhoneChange::refreshColors()
{
    const QColor secondaryColor = secondary(this);
    for (QLabel *label : std::as_const(m_secondaryLabels))
        setTextColor(label, secondaryColor);
    // The cast holds because build() stores a NativeAccountPanel in m_stepCard.
    static_cast<NativeAccountPanel *>(m_stepCard)->setColors(primary(this, cardOpacity));
    updateBackButton(m_backButton);
}

void NativePhoneChange::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive before build() has made the card; there is nothing to recolour
    // then.
    if (event->type() == QEvent::PaletteChange && m_stepCard)
        refreshColors();
}

bool NativePhoneChange::focusNextPrevChild(bool next)
{
    // While a request of the screen runs, the control that sent it keeps the keyboard, disabled
    // as the rest: Qt would hand it on to the next control still enabled (the way back) and a
    // screen reader would announce that detour, before the keyboard goes on from the request.
    QWidget *focus = focusWidget();
    // Returning true tells Qt that the move has been dealt with, so the focus stays put. If the
    // focus is on a control that is still enabled, Tab works as usual.
    if ((m_sending || m_saving) && focus && !focus->isEnabled() && isAncestorOf(focus))
        return true;
    return QWidget::focusNextPrevChild(next);
}

// Editing

void NativePhoneChange::endNumberEditing()
{
    // Acts only when one of the three fields has the focus, so a button that was just pressed is
    // not disturbed.
    if (numberFocus())
        NativeTextFocusFilter::endEditing(this);
}

bool NativePhoneChange::hasKeyboard() const
{
    // The requests and resetVerification() read this before they end editing or disable controls,
    // since either step can move the focus and the answer would be lost.
    return isVisible() && isAncestorOf(QApplication::focusWidget());
}

void NativePhoneChange::giveKeyboardBack(bool hadIt, QWidget *target)
{
    // Call this after refresh(), because the target must already be visible and enabled. Nothing
    // happens if the keyboard was elsewhere at the start or the screen is no longer visible, so a
    // late answer does not pull the focus away from another place.
    if (hadIt && isVisible() && target->isVisibleTo(this) && target->isEnabled())
        NativeKeyboardFocus::give(target);
}

void NativePhoneChange::newPhoneEdited()
{
    const QString trimmed = m_newPhone->text().trimmed();
    // The trimmed texts are compared, so adding a space around the number keeps the code already
    // sent, while changing one digit drops it.
    if (trimmed != m_lastTrimmedPhone) {
        m_lastTrimmedPhone = trimmed;
        // A code sent to another number no longer counts; its cool-down goes on.
        m_newCode->clear();
        m_newSent = false;
    }
    refresh();
}

void NativePhoneChange::resetVerification()
{
    const bool keyboard = hasKeyboard();
    endNumberEditing();
    // Dropping the proof also stops its expiry watch. The two retry deadlines are left as they
    // are, so starting over does not bring the next code any sooner.
    setProof(std::nullopt);
    m_oldSent = false;
    m_newSent = false;
    m_oldCode->clear();
    m_newCode->clear();
    m_newPhone->clear();
    if (m_model)
        m_model->setMessage(std::nullopt);
    // Brings the first step back into view, without which its code field could not take the
    // keyboard in the next line.
    refresh();
    giveKeyboardBack(keyboard, m_oldCode);
}

void NativePhoneChange::setProof(std::optional<OrvPhoneProof> proof)
{
    const std::optional<QString> oldKey = m_oldProof ? std::optional(m_oldProof->proof) : std::nullopt;
    const std::optional<QString> newKey = proof ? std::optional(proof->proof) : std::nullopt;
    m_oldProof = std::move(proof);
    // Proofs are compared by their text: setting the same one again leaves the running watch and
    // its deadline alone, and clearing when there is none does nothing.
    if (oldKey == newKey)
        return;
    m_expiryStop.request_stop();
    // A stop source cannot be reset once stop has been requested, so the next watch needs a new
    // one; with the old one it would end at its first wait.
    m_expiryStop = std::stop_source();
    if (m_oldProof)
        watchProofExpiry(m_oldProof->proof, m_oldProof->expiresIn, m_expiryStop.get_token());
}

// Requests. The screen may be popped while one waits: the request runs to its end in the model,
// and the screen's coroutine ends at that wait.

orv::GuardedTask<> NativePhoneChange::requestCode(bool old)
{
    // The rules by which the buttons are enabled are checked again against the clock, as a
    // button's state is only as fresh as the last tick or refresh.
    const bool allowed = !m_sending && !m_saving && remainingSeconds(old ? m_oldRetryAt : m_newRetryAt) <= 0
                         && (old || (isValidPhone(m_newPhone->text()) && m_oldProof));
    QPointer<OrvModel> model = m_model;
    if (!allowed || !model)
        co_return;
    const bool keyboard = hasKeyboard();
    endNumberEditing();
    // Set before the wait, so that a second click meanwhile ends at the check above, and before
    // refresh(), which disables the fields and buttons.
    m_sending = true;
    refresh();
    std::optional<QString> newPhone;
    std::optional<QString> proof;
    // Number and proof are taken before the wait, so the request uses the values that were
    // checked. The proof can be read here because the check above requires it for the new side.
    if (!old) {
        newPhone = m_newPhone->text().trimmed();
        proof = m_oldProof->proof;
    }
    const QString side = old ? u"old"_s : u"new"_s;
    const bool sent = co_await model->sendPhoneChangeCode(side, newPhone, proof);
    if (sent) {
        // The cool-down counts from the answer and not from the click. After a failure neither the
        // deadline nor the sent flag changes, so the user can try again at once.
        const QDateTime retryAt = now().addSecs(codeCooldown.count());
        if (old) {
            m_oldSent = true;
            m_oldRetryAt = retryAt;
        } else {
            m_newSent = true;
            m_newRetryAt = retryAt;
        }
        m_countdownTimer->stop(); // the countdown ticks from the new deadline's start
    }
    // Cleared before refresh(), because giveKeyboardBack() passes over a disabled target. After a
    // success the keyboard goes to the code field, after a failure back to the button.
    m_sending = false;
    refresh();
    QLineEdit *field = old ? m_oldCode : m_newCode;
    giveKeyboardBack(keyboard, sent ? static_cast<QWidget *>(field) : (old ? m_oldCodeButton : m_newCodeButton));
}

orv::GuardedTask<> NativePhoneChange::verifyOldAndContinue()
{
    QPointer<OrvModel> model = m_model;
    // The same conditions enable the continue button; they are repeated here so that the method
    // does not depend on how it was called.
    if (m_sending || m_saving || !m_oldSent || !isAcceptableCode(m_oldCode->text()) || !model)
        co_return;
    const bool keyboard = hasKeyboard();
    endNumberEditing();
    m_saving = true;
    refresh();
    const QString code = m_oldCode->text();
    const std::optional<OrvPhoneProof> proof = co_await model->verifyOriginalPhone(code);
    if (proof) {
        endNumberEditing();
        m_oldCode->clear();
        // Stored while m_saving is still true, so the watch of a proof with a lifetime of 0 goes
        // into its busy wait and does not reset the screen in the middle of this method. After a
        // failure the typed code stays in its field.
        setProof(proof);
    }
    m_saving = false;
    refresh();
    giveKeyboardBack(keyboard, proof ? static_cast<QWidget *>(m_newPhone) : m_continueButton);
}

orv::GuardedTask<> NativePhoneChange::confirm()
{
    QPointer<OrvModel> model = m_model;
    if (m_sending || m_saving || !m_oldProof || !isValidPhone(m_newPhone->text()) || !m_newSent
        || !isAcceptableCode(m_newCode->text()) || !model)
        co_return;
    const bool keyboard = hasKeyboard();
    endNumberEditing();
    m_saving = true;
    refresh();
    // The three values are copied before the wait and passed as they were when checked.
    const QString newPhone = m_newPhone->text().trimmed();
    const QString proof = m_oldProof->proof;
    const QString code = m_newCode->text();
    const bool changed = co_await model->changeBoundPhone(newPhone, proof, code);
    // The host may delete the screen at once.
    const QPointer<NativePhoneChange> kept(this);
    if (changed)
        Q_EMIT dismissRequested();
    // If the signal led to deletion at once, no member may be touched from here on. A host that
    // deletes later, or a failed change, goes on to the lines below, which enable the screen
    // again. The proof is kept, so after a failure the user can correct the code and confirm
    // again.
    if (!kept)
        co_return;
    m_saving = false;
    refresh();
    giveKeyboardBack(keyboard, m_confirmButton);
}

orv::GuardedTask<> NativePhoneChange::watchProofExpiry(QString proof, qint64 expiresIn, std::stop_token stop)
{
    // The proof and lifetime come in by value, so they outlast a change of m_oldProof during the
    // waits. The deadline is fixed once, from the capped lifetime.
    const QDateTime deadline = now().addSecs(clampedProofLifetime(expiresIn));
    // Copies, so that the waiting loop works from the coroutine's own frame and not from members
    // of the screen.
    const Clock clock = m_clock;
    const Timing timing = m_timing;
    while (true) {
        const QDateTime current = clock ? clock() : QDateTime::currentDateTimeUtc();
        const qint64 left = current.msecsTo(deadline);
        if (left <= 0)
            break;
        // Sleeps in pieces and reads the clock again after each, so a clock that jumps ahead is
        // noticed within one piece. If expiryCheck were 1000 ms, 2500 ms left would be slept as
        // 1000, 1000 and 500.
        const std::chrono::milliseconds chunk(std::min<qint64>(left, timing.expiryCheck.count()));
        const bool slept = co_await orv::sleepFor(chunk, stop);
        // A false result means that the sleep was stopped, because the proof was replaced or
        // dropped or the screen is being destroyed. The watch must then end without touching any
        // member.
        if (!slept)
            co_return;
    }
    // Never while a request of the screen runs: it may be using this very proof.
    while (m_sending || m_saving) {
        const bool slept = co_await orv::sleepFor(timing.busyPoll, stop);
        if (!slept)
            co_return;
    }
    // A request that ran during the busy wait may have changed the proof, so the reset goes ahead
    // only if the watched one is still held.
    if (!m_oldProof || m_oldProof->proof != proof)
        co_return;
    // This also requests stop on the watch's own token, which has no effect here as no sleep
    // follows. The message has to be set afterwards, because the reset clears the model's message.
    resetVerification();
    if (m_model)
        m_model->setMessage(expiredText);
}
