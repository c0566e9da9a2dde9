/*
 * A frameless password line edit that keeps its text in step with an owner's value. Typing, Return
 * and the end of editing send the text out through textWritten, while setBoundText() brings the
 * owner's value in only when the field is not being edited. Focus requests are carried out later,
 * from the event loop.
 */
#include "controls/native_mac_password_field.h"

#include "controls/native_text_field_length.h"

#include <QFocusEvent>
#include <QPalette>
#include <QPointer>
#include <QTimer>

NativeMacPasswordField::NativeMacPasswordField(const QString &placeholder, QWidget *parent)
    : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    NativeTextFieldLength::takeWholeText(this);
    setFrame(false);
    setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    QFont system = font();
    system.setPixelSize(fontPixelSize);
    setFont(system);
    setSizePolicy(QSizePolicy::Expanding, sizePolicy().verticalPolicy());
    setMinimumWidth(0);
    setPlaceholder(placeholder);

    // textEdited is not emitted by setText(), so a value from setBoundText() is not sent back.
    connect(this, &QLineEdit::textEdited, this, &NativeMacPasswordField::textWritten);
    connect(this, &QLineEdit::returnPressed, this, [this] {
        // The text goes out before the Return signal, so its receiver already has the final value.
        emit textWritten(text());
        emit didPressReturn();
    });
}

void NativeMacPasswordField::setPlaceholder(const QString &placeholder)
{
    setPlaceholderText(placeholder);
    nameForAssistiveTechnology();
}

void NativeMacPasswordField::setAccessibleLabel(const QString &label)
{
    m_accessibleLabel = label;
    nameForAssistiveTechnology();
}

void NativeMacPasswordField::nameForAssistiveTechnology()
{
    // With no label the placeholder serves as the name; otherwise it moves to the description.
    if (m_accessibleLabel.isEmpty()) {
        setAccessibleName(placeholderText());
        setAccessibleDescription(QString());
    } else {
        setAccessibleName(m_accessibleLabel);
        setAccessibleDescription(placeholderText());
    }
}

bool NativeMacPasswordField::isEditing() const
{
    // Asks the window rather than hasFocus(), so editing still counts while the window is
    // inactive.
    return window()->focusWidget() == this && isVisible();
}

void NativeMacPasswordField::setBoundText(const QString &text)
{
    if (!isEditing() && this->text() != text)
        setText(text);
}

void NativeMacPasswordField::setFocusRequested(bool requested)
{
    // Only a change from false to true asks for the focus; repeating true does nothing until false
    // has been passed.
    const bool rising = requested && !m_focusRequested;
    m_focusRequested = requested;
    if (!rising)
        return;
    QPointer<NativeMacPasswordField> field(this);
    // By the time this runs the request may have been withdrawn or the field hidden, so
    // carryOutFocusRequest() checks both again.
    QTimer::singleShot(0, this, [field] {
        if (field)
            field->carryOutFocusRequest();
    });
}

void NativeMacPasswordField::carryOutFocusRequest()
{
    // Qt would remember a focus request on a hidden widget and honour it when
    // shown; a field that is not on screen is not focused at all.
    if (!m_focusRequested || !isVisible())
        return;
    setFocus(Qt::OtherFocusReason);
}

void NativeMacPasswordField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Losing the window's activation or opening a popup keeps the field the
    // window's focus widget: editing goes on when the window comes back.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    emit textWritten(text());
    emit didEndEditing();
}
