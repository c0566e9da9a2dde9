#pragma once

// The screen on which the signed-in user deletes the account for good, pushed inside account
// settings. The user types the current password, presses "删除账号" and confirms an alert; the
// model deletes the account on the service and ends the session. The alert opens with the keyboard
// on "取消", its default and Escape button: Return deletes only once the user moved the keyboard to
// "永久删除".
//
// Everything typed here is the screen's own: a new screen starts empty. The password leaves the
// screen's state before the request is sent, whatever the outcome.

#include "controls/native_alert.h"
#include "model/guarded_task.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>

class NativeInteractivePlainButtonStyle;
class OrvModel;
class QLabel;
class QLineEdit;
class QPushButton;

class NativeAccountDeletion : public QWidget
{
    Q_OBJECT
public:
    // `account` is the account name of the profile the screen is opened for; `onDeleted` runs
    // once after the service deleted the account.
    NativeAccountDeletion(OrvModel *model, QString account, std::function<void()> onDeleted,
                          QWidget *parent = nullptr);
    ~NativeAccountDeletion() override;

    QString account() const { return m_account; }
    bool deleting() const { return m_deleting; }
    // The confirmation alert while it is open.
    NativeAlert *confirmationAlert() const { return m_alert; }

Q_SIGNALS:
    // The back control: the screen asks to be popped.
    void dismissRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void refresh();
    void refreshColors();
    bool deletionAllowed() const;
    void confirmDeletion();
    orv::GuardedTask<> deletePermanently();

    QPointer<OrvModel> m_model;
    QString m_account;
    std::function<void()> m_onDeleted;
    bool m_deleting = false;

    NativeInteractivePlainButtonStyle *m_backButton = nullptr;
    QWidget *m_form = nullptr;
    QLabel *m_sectionHeader = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QLabel *m_message = nullptr;
    QPointer<NativeAlert> m_alert;
};
