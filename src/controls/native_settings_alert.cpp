/*
 * Builds a fixed-width, window-modal dialog from top to bottom: title, message, then a
 * right-aligned row of buttons. Both constructors end in the one that takes a role, which decides
 * the confirming button's look and which button is the default. Clicks go straight to accept() or
 * reject(), so callers learn the outcome from QDialog's own signals.
 */
#include "controls/native_settings_alert.h"

#include "controls/native_account_style.h"
#include "controls/native_alert_message.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int alertPadding = 18;
constexpr int alertSpacing = 10;
constexpr int alertTitleFontSize = 13;
constexpr int messageFontSize = 12;
constexpr int alertWidth = 300;

} // namespace

NativeSettingsAlert::NativeSettingsAlert(const QString &title, const QString &message,
                                         const QString &destructiveText, const QString &cancelText,
                                         QWidget *parent)
    : NativeSettingsAlert(title, message, destructiveText, ConfirmRole::destructive, cancelText, parent)
{
}

NativeSettingsAlert::NativeSettingsAlert(const QString &title, const QString &message, const QString &confirmText,
                                         ConfirmRole role, const QString &cancelText, QWidget *parent)
    : QDialog(parent), m_role(role)
{
    setObjectName(u"settingsAlert"_s);
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    // The dialog deletes itself once closed, so it must be created with new and not used
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(alertWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(alertPadding, alertPadding, alertPadding, alertPadding);
    layout->setSpacing(alertSpacing);

    QLabel *titleLabel =
        NativeAccountStyle::plainLabel(title, NativeAccountStyle::sizedFont(font(), alertTitleFontSize, QFont::DemiBold), this);
    // title() finds the label by this name, so the two must change together.
    titleLabel->setObjectName(u"alertTitle"_s);
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    m_message = new NativeAlertMessage(message, NativeAccountStyle::sizedFont(font(), messageFontSize), this);
    m_message->setObjectName(u"alertMessage"_s);
    layout->addWidget(m_message);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const bool destructive = role == ConfirmRole::destructive;
    // With an empty text m_confirm stays null, while confirmRole() still returns the role passed
    // in.
    if (!confirmText.isEmpty()) {
        m_confirm = new QPushButton(confirmText, this);
        m_confirm->setObjectName(u"alertConfirmButton"_s);
        NativeAccountStyle::makeSmall(m_confirm);
        if (destructive)
            NativeAccountStyle::makeDestructive(m_confirm);
        // A push button in a dialog is auto-default unless told otherwise, and would become the
        // default on gaining focus; a destructive one must not.
        m_confirm->setAutoDefault(false);
        m_confirm->setDefault(!destructive);
        connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    }
    m_cancel = new QPushButton(cancelText, this);
    m_cancel->setObjectName(u"alertCancelButton"_s);
    NativeAccountStyle::makeSmall(m_cancel);
    // Exactly one button is the default: cancel beside a destructive button or when alone, the
    // confirming button when it is plain.
    m_cancel->setDefault(destructive || !m_confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    if (m_confirm)
        buttons->addWidget(m_confirm);
    layout->addLayout(buttons);
    // A message long enough to scroll comes after the buttons, which keep the first focus.
    setTabOrder(m_confirm ? m_confirm : m_cancel, m_message);
    // The width left between the margins: 300 - 2 * 18 = 264.
    m_message->fit(alertWidth - 2 * alertPadding);
}

QString NativeSettingsAlert::title() const
{
    return findChild<QLabel *>(u"alertTitle"_s)->text();
}

QString NativeSettingsAlert::message() const
{
    return m_message->text();
}
