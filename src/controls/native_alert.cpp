#include "controls/native_alert.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_accessible_tree.h"
#include "controls/native_account_style.h"
#include "controls/native_alert_message.h"
#include "controls/native_fitted_label.h"
#include "controls/native_pointer_feedback.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int alertPadding = 18;
constexpr int alertSpacing = 10;
constexpr int alertTitleFontSize = 13;
constexpr int messageFontSize = 12;
constexpr int alertWidth = 300;

} // namespace

NativeAlert::NativeAlert(const QString &title, const QString &message, const QString &destructiveText,
                         const QString &cancelText, QWidget *parent)
    : NativeAlert(title, message, destructiveText, ConfirmRole::destructive, cancelText, parent)
{
}

NativeAlert::NativeAlert(const QString &title, const QString &message, const QString &confirmText, ConfirmRole role,
                         const QString &cancelText, QWidget *parent)
    : NativeAlert(title, message, confirmText, role, cancelText, Options(), parent)
{
}

NativeAlert::NativeAlert(const QString &title, const QString &message, const QString &confirmText, ConfirmRole role,
                         const QString &cancelText, Options options, QWidget *parent)
    : QDialog(parent), m_role(role)
{
    setObjectName(u"alert"_s);
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(alertWidth);
    NativeAccessibleRoles::markAlert(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(alertPadding, alertPadding, alertPadding, alertPadding);
    layout->setSpacing(alertSpacing);

    // The texts' column: beside the warning sign when there is one.
    auto *texts = new QVBoxLayout;
    texts->setSpacing(alertSpacing);
    int textWidth = alertWidth - 2 * alertPadding;
    if (options.warningIcon) {
        auto *row = new QHBoxLayout;
        row->setSpacing(alertSpacing);
        const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        auto *icon = new QLabel(this);
        icon->setObjectName(u"alertIcon"_s);
        icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this)
                            .pixmap(QSize(iconSize, iconSize), devicePixelRatio()));
        icon->setFixedSize(iconSize, iconSize);
        // The sign repeats what the title says: left out of what a screen reader reads.
        NativeAccessibleTree::markDecorative(icon);
        row->addWidget(icon, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
        layout->addLayout(row);
        textWidth -= iconSize + alertSpacing;
    } else {
        layout->addLayout(texts);
    }

    // A title may quote a name (the account a backup goes to) with words longer than a line.
    auto *titleLabel = new NativeFittedLabel(title, NativeFittedLabel::Fit::wrap, this);
    titleLabel->setFont(NativeAccountStyle::sizedFont(font(), alertTitleFontSize, QFont::DemiBold));
    titleLabel->setObjectName(u"alertTitle"_s);
    // The alert's width is fixed: the title takes the lines it needs at that width (the window's
    // own sizing would measure it at its one-line width).
    titleLabel->setMinimumHeight(titleLabel->heightForWidth(textWidth));
    texts->addWidget(titleLabel);
    m_message = new NativeAlertMessage(message, NativeAccountStyle::sizedFont(font(), messageFontSize), this);
    m_message->setObjectName(u"alertMessage"_s);
    texts->addWidget(m_message);

    // The buttons are made in the order shown, which is also the order Tab and assistive
    // technology take them in. Each presses on Return while it has the focus (Qt's auto-default);
    // with the focus elsewhere Return presses the default: the cancelling button when the
    // confirmation is destructive or when asked, else the confirming one. The default has the
    // focus when the alert opens.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const bool destructive = role == ConfirmRole::destructive;
    m_cancel = new QPushButton(cancelText, this);
    m_cancel->setObjectName(u"alertCancelButton"_s);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_cancel);
    if (!confirmText.isEmpty()) {
        m_confirm = new QPushButton(confirmText, this);
        m_confirm->setObjectName(u"alertConfirmButton"_s);
        connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(m_confirm);
    }
    for (QPushButton *button : {m_cancel, m_confirm}) {
        if (!button)
            continue;
        NativeAccountStyle::makeSmall(button);
        button->setAutoDefault(true);
        nativePointerFeedback(button);
    }
    if (m_confirm && destructive)
        NativeAccountStyle::makeDestructive(m_confirm);
    QPushButton *defaultButton = m_confirm && !destructive && !options.cancelIsDefault ? m_confirm : m_cancel;
    defaultButton->setDefault(true);
    defaultButton->setFocus();
    layout->addLayout(buttons);
    // A message long enough to scroll comes after the buttons.
    setTabOrder(m_confirm ? m_confirm : m_cancel, m_message);
    m_message->fit(textWidth);
}

QPushButton *NativeAlert::defaultButton() const
{
    return m_confirm && m_confirm->isDefault() ? m_confirm : m_cancel;
}

void NativeAlert::keyPressEvent(QKeyEvent *event)
{
    // As the cancelling button would: a caller that listens to it hears Escape too.
    if (event->matches(QKeySequence::Cancel)) {
        m_cancel->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString NativeAlert::title() const
{
    return findChild<QLabel *>(u"alertTitle"_s)->text();
}

QString NativeAlert::message() const
{
    return m_message->text();
}
