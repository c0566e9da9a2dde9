/*
 * Runs the permanent deletion of an account behind two gates: a form whose button works only while
 * deletionAllowed holds, and a confirmation alert. The constructor builds the widgets once;
 * refresh then redraws the state from m_deleting, the password field and the model's profile and
 * message, while refreshColors handles what depends on the palette. Accepting the alert starts
 * deletePermanently, which locks the form, passes the typed password to the file-local
 * deleteAccount coroutine and unlocks the form once the answer is in.
 */
#include "account/native_account_deletion.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_account_panel.h"
#include "controls/native_account_style.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_keyboard_focus.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_text_field_length.h"
#include "model/orv_model.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace NativeAccountStyle;

namespace {

// Sizes of the screen (pixels).
constexpr int formFontSize = 12;
constexpr int titleFontSize = 16;
constexpr int bodyFontSize = 13;
constexpr int headerFontSize = 11;
constexpr int footnoteFontSize = 10;
constexpr int sectionPadding = 12;
constexpr int sectionSpacing = 8;
constexpr qreal sectionRadius = 9;
constexpr qreal sectionStrokeOpacity = 0.07;

// The deletion and the action after a success. It belongs to no screen: a successful deletion ends
// the session, and a host may remove the screen before the model returns.
QCoro::Task<bool> deleteAccount(QPointer<OrvModel> model, QString password, QString account,
                                std::function<void()> onDeleted)
{
    // The parameters are taken by value, so they live in the coroutine's own frame across the wait
    // and nothing here touches the screen. The model is not checked, so the caller must pass a
    // live one.
    const bool deleted = co_await model->deleteAccount(password, account);
    // Calling an empty std::function throws, so without a callback the result is just returned.
    if (deleted && onDeleted)
        onDeleted();
    co_return deleted;
}

} // namespace

NativeAccountDeletion::NativeAccountDeletion(OrvModel *model, QString account, std::function<void()> onDeleted,
                                             QWidget *parent)
    : QWidget(parent), m_model(model), m_account(std::move(account)), m_onDeleted(std::move(onDeleted))
{
    setObjectName(u"accountDeletion"_s);
    setFont(sizedFont(font(), formFontSize));
    // Where ending editing parks the focus: it reads by its title then.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(u"删除账号"_s);
    build();
    if (m_model) {
        connect(m_model, &OrvModel::profileChanged, this, &NativeAccountDeletion::refresh);
        connect(m_model, &OrvModel::messageChanged, this, &NativeAccountDeletion::refresh);
    }
    // The connections report later changes only, so the first state is drawn by hand, after build
    // has created the widgets that both functions use.
    refreshColors();
    refresh();
}

NativeAccountDeletion::~NativeAccountDeletion() = default;

void NativeAccountDeletion::build()
{
    QVBoxLayout *layout = pushedScreenColumn(this);
    QWidget *column = layout->parentWidget();

    // Header: back and title.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    m_backButton = backButton(u"deletionBackButton"_s, column);
    connect(m_backButton, &QAbstractButton::clicked, this, [this] {
        // The screen must not ask to be popped while a request runs; refresh disables the button
        // for the same time.
        if (!m_deleting)
            Q_EMIT dismissRequested();
    });
    header->addWidget(m_backButton);
    QLabel *title = plainLabel(u"删除账号"_s, sizedFont(font(), titleFontSize, QFont::DemiBold), column);
    title->setObjectName(u"deletionTitle"_s);
    NativeAccessibleRoles::markHeading(title);
    header->addWidget(title);
    header->addStretch(1);
    layout->addLayout(header);

    // The form, disabled as a whole while the deletion runs.
    m_form = new QWidget(column);
    m_form->setObjectName(u"deletionForm"_s);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(pushedColumnSpacing);

    auto *section = new QVBoxLayout;
    section->setSpacing(6);
    m_sectionHeader = plainLabel(u"即将删除的账号"_s, sizedFont(font(), headerFontSize, QFont::DemiBold), m_form);
    section->addWidget(m_sectionHeader);
    auto *box = new NativeAccountPanel(sectionRadius, m_form);
    box->setObjectName(u"deletionSection"_s);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(sectionPadding, sectionPadding - 2, sectionPadding, sectionPadding - 2);
    boxLayout->setSpacing(sectionSpacing);
    QLabel *account = plainLabel(m_account, sizedFont(font(), bodyFontSize, QFont::Medium), box);
    account->setObjectName(u"deletionAccountLabel"_s);
    account->setWordWrap(true);
    boxLayout->addWidget(account);
    QLabel *warning = plainLabel(u"删除后，账号、服务器中的事项、日历和纪念日都会被删除，所有设备将退出登录。此操作无法撤销。"_s,
                                 font(), box);
    warning->setObjectName(u"deletionWarning"_s);
    warning->setWordWrap(true);
    boxLayout->addWidget(warning);
    m_password = new QLineEdit(box);
    NativeTextFieldLength::takeWholeText(m_password);
    m_password->setObjectName(u"deletionPasswordField"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(u"当前密码"_s);
    m_password->setAccessibleName(u"当前密码"_s);
    // Each edit decides anew whether the button may be pressed, including the clear() in
    // deletePermanently.
    connect(m_password, &QLineEdit::textChanged, this, &NativeAccountDeletion::refresh);
    boxLayout->addWidget(m_password);
    section->addWidget(box);
    form->addLayout(section);

    auto *buttonRow = new QHBoxLayout;
    m_deleteButton = new QPushButton(u"删除账号"_s, m_form);
    m_deleteButton->setObjectName(u"deleteAccountButton"_s);
    makeSmall(m_deleteButton);
    makeDestructive(m_deleteButton);
    nativePointerFeedback(m_deleteButton);
    connect(m_deleteButton, &QPushButton::clicked, this, &NativeAccountDeletion::confirmDeletion);
    buttonRow->addWidget(m_deleteButton);
    buttonRow->addStretch(1);
    form->addLayout(buttonRow);

    m_message = plainLabel(QString(), sizedFont(font(), footnoteFontSize), m_form);
    m_message->setObjectName(u"deletionMessageLabel"_s);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addWidget(m_message);

    layout->addWidget(m_form);
    layout->addStretch(1);
}

// The profile must still carry the account name that the screen shows. After a sign-out or a
// switch to another account the button goes dead, even with a password typed. The order of the
// tests matters: the profile is dereferenced only once it is known to exist.
bool NativeAccountDeletion::deletionAllowed() const
{
    // Nothing is trimmed: a password of spaces is a password.
    return !m_password->text().isEmpty() && !m_deleting && m_model && m_model->profile()
           && m_model->profile()->account == m_account;
}

void NativeAccountDeletion::refresh()
{
    // Disabling the form also disables the field and the button inside it. The button's own state
    // is still set below, so that it is right when the form is enabled again.
    m_form->setEnabled(!m_deleting);
    m_backButton->setEnabled(!m_deleting);
    m_deleteButton->setEnabled(deletionAllowed());
    const std::optional<QString> message = m_model ? m_model->message() : std::nullopt;
    m_message->setText(message.value_or(QString()));
    // Without a message the label is hidden and takes no room in the column.
    m_message->setVisible(message.has_value());
}

void NativeAccountDeletion::refreshColors()
{
    // These colours are computed from the palette and stored in the widgets, so they go stale
    // until this runs again after a palette change.
    const QColor secondaryColor = secondary(this);
    setTextColor(m_sectionHeader, secondaryColor);
    setTextColor(m_message, secondaryColor);
    makeDestructive(m_deleteButton);
    if (auto *box = findChild<NativeAccountPanel *>(u"deletionSection"_s))
        box->setColors(palette().color(QPalette::Base), primary(this, sectionStrokeOpacity));
    updateBackButton(m_backButton);
}

void NativeAccountDeletion::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_form)
        refreshColors();
}

void NativeAccountDeletion::confirmDeletion()
{
    // The conditions are tested again at the click, and an alert that still exists blocks a second
    // one. The QPointer turns null by itself when the alert is destroyed.
    if (!deletionAllowed() || m_alert)
        return;
    auto *alert = new NativeAlert(u"永久删除此账号？"_s, u"账号和服务器中的日程数据将立即删除。"_s, u"永久删除"_s,
                                  NativeAlert::ConfirmRole::destructive, u"取消"_s, {.warningIcon = true}, this);
    alert->setObjectName(u"deletionAlert"_s);
    alert->cancelButton()->setObjectName(u"deletionAlertCancel"_s);
    alert->confirmButton()->setObjectName(u"deletionAlertConfirm"_s);
    connect(alert, &QDialog::accepted, this, [this] { deletePermanently(); });
    // Cancelled, it gives the keyboard back to "删除账号".
    connect(alert, &QDialog::finished, this, [this] {
        // While a confirmed deletion runs the button is disabled and could not take the keyboard.
        if (!m_deleting && isVisible())
            NativeKeyboardFocus::give(m_deleteButton);
    });
    m_alert = alert;
    // open() returns at once, so the answer arrives through the signals connected above, which
    // must be in place first.
    alert->open();
}

orv::GuardedTask<> NativeAccountDeletion::deletePermanently()
{
    // The alert may have stood open for a while, so the model is checked again before it is used.
    QPointer<OrvModel> model = m_model;
    if (m_deleting || !model)
        co_return;
    // The order matters. The flag goes up first, so the refresh triggered by clearing the field
    // already sees a running deletion, and the password is copied before the field is emptied.
    m_deleting = true;
    const QString password = m_password->text();
    m_password->clear();
    refresh();
    // The coroutine gets its own copies of the password, account name and callback, so the success
    // action does not depend on this widget's members.
    const bool deleted = co_await deleteAccount(model, password, m_account, m_onDeleted);
    m_deleting = false;
    refresh();
    // Refused: the keyboard waits in the emptied password field.
    if (!deleted && isVisible())
        NativeKeyboardFocus::give(m_password);
}
