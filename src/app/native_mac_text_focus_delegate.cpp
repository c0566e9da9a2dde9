#include "app/native_mac_text_focus_delegate.h"

// A stand-in for the text-focus half of the delegate, until the event filter joins it.

NativeMacTextFocusDelegate::NativeMacTextFocusDelegate(QObject *parent) : QObject(parent) {}

NativeMacTextFocusDelegate::~NativeMacTextFocusDelegate() = default;

void NativeMacTextFocusDelegate::install()
{
    m_installed = true;
}

void NativeMacTextFocusDelegate::remove()
{
    m_installed = false;
}
