/*
 * Builds a window-modal dialog whose heading, message and button row stand in one column. The
 * buttons feed QDialog's own accept and reject, so the answer reaches the caller through the
 * standard result and signals. The message keeps one width, and each new text is followed by a fit
 * to it.
 */
#include "widget/desktop_widget_confirmation.h"

#include "controls/native_alert_message.h"
#include "controls/native_pointer_feedback.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

DesktopWidgetConfirmation::DesktopWidgetConfirmation(const QString &title, const QString &message,
                                                     const QString &destructive, const QString &cancel,
                                                     QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);

    auto *heading = new QLabel(title);
    heading->setObjectName(u"confirmationTitle"_s);
    // QLabel would otherwise detect rich text by itself, and a title such as "<b>x</b>" would lose
    // its tags.
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    layout->addWidget(heading);

    QFont messageFont = QWidget::font();
    messageFont.setPixelSize(12);
    m_message = new NativeAlertMessage(message, messageFont, this);
    m_message->setObjectName(u"confirmationMessage"_s);
    layout->addWidget(m_message);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancelButton = new QPushButton(cancel);
    cancelButton->setObjectName(u"cancelButton"_s);
    auto *destructiveButton = new QPushButton(destructive);
    destructiveButton->setObjectName(u"destructiveButton"_s);
    QPalette palette = destructiveButton->palette();
    palette.setColor(QPalette::ButtonText, QColor(0xFF, 0x45, 0x3A));
    destructiveButton->setPalette(palette);
    // Enter then cancels when the focus is not on another button.
    cancelButton->setDefault(true);
    // The focused button shows the shared focus ring.
    nativePointerFeedback(cancelButton);
    nativePointerFeedback(destructiveButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(destructiveButton);
    // The buttons have no parent until their row joins the dialog's layout here. The tab order has
    // to be set after this, because it needs both widgets in the same window.
    layout->addLayout(buttons);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(destructiveButton, &QPushButton::clicked, this, &QDialog::accept);
    // A message long enough to scroll comes after the buttons, which keep the first focus.
    setTabOrder(destructiveButton, m_message);
    m_message->fit(messageWidth);
}

QString DesktopWidgetConfirmation::message() const
{
    return m_message->text();
}

void DesktopWidgetConfirmation::setMessage(const QString &message)
{
    m_message->setText(message);
    m_message->fit(messageWidth);
}

void DesktopWidgetConfirmation::setVisible(bool visible)
{
    // Emitted before the base call, so receivers still find the dialog visible. Hiding a dialog
    // that is already hidden emits nothing.
    if (!visible && isVisible())
        Q_EMIT aboutToHide();
    QDialog::setVisible(visible);
}
