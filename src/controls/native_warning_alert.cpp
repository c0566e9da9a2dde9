#include "controls/native_warning_alert.h"

#include "controls/native_accessible_tree.h"
#include "controls/native_account_style.h"
#include "controls/native_keyboard_focus.h"
#include "controls/native_pointer_feedback.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace NativeWarningAlert {

Alert make(const Texts &texts, const Names &names, Action action, QWidget *parent)
{
    auto *alert = new QMessageBox(parent);
    alert->setObjectName(names.alert);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->setIcon(QMessageBox::Warning);
    // The warning sign repeats what the title says: left out of what a screen reader reads.
    if (auto *icon = alert->findChild<QLabel *>(u"qt_msgboxex_icon_label"_s))
        NativeAccessibleTree::markDecorative(icon);
    alert->setTextFormat(Qt::PlainText);
    alert->setText(texts.title);
    alert->setInformativeText(texts.message);
    QPushButton *cancel = alert->addButton(u"取消"_s, QMessageBox::RejectRole);
    cancel->setObjectName(names.cancel);
    QPushButton *act = alert->addButton(texts.action, action == Action::destructive ? QMessageBox::DestructiveRole
                                                                                    : QMessageBox::AcceptRole);
    act->setObjectName(names.action);
    if (action == Action::destructive)
        NativeAccountStyle::makeDestructive(act);
    // Each presses on Return while it has the keyboard (Qt's auto-default); the focused button
    // shows the app's focus ring, which stands out more than the style's frame.
    for (QPushButton *button : {cancel, act}) {
        button->setAutoDefault(true);
        nativePointerFeedback(button);
    }
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    if (auto *buttons = alert->findChild<QDialogButtonBox *>())
        NativeKeyboardFocus::followLayoutOrder(buttons->layout());
    return {alert, act};
}

} // namespace NativeWarningAlert
