#pragma once

// "信息管理": the account page of a signed-in user. One scrolling page changes the display name,
// the login name and the password (proving the current password), shows the bound phone number
// with the way into the phone-number change, and offers account deletion. It saves through the
// model's account operations and shows the model's message line.
//
// The view has its own navigation: a stack whose root is that page and onto which the phone
// change and the deletion are pushed. A pushed screen starts empty, takes the keyboard in its
// first field and is discarded when it is popped, giving the keyboard back to the button that
// opened it. Each time the root page is shown the display name is read afresh from the profile; the
// credential fields are never filled from the model.
//
// The host closes the view on dismissRequested() (the close button, a complete save, a
// successful deletion); it removes the view with deleteLater(), as a save still finishes its
// bookkeeping after asking.

#include "model/guarded_task.h"
#include "model/orv_records.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <optional>

class NativeInteractivePlainButtonStyle;
class NativePasswordRules;
class OrvModel;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class NativeAccountSettings : public QWidget
{
    Q_OBJECT
public:
    // The screens pushed onto the view's stack.
    enum class Route { phoneChange, deleteAccount };
    Q_ENUM(Route)

    explicit NativeAccountSettings(OrvModel *model, QWidget *parent = nullptr);
    ~NativeAccountSettings() override;

    // The navigation path, root excluded, and the screen shown for its last route (the root page
    // when the path is empty).
    QList<Route> path() const { return m_path; }
    QWidget *currentScreen() const;
    void push(Route route);
    void pop();

    bool saving() const { return m_saving; }

    // The rules of the page, on the texts as typed; the lengths are TextLimits::displayName and
    // TextLimits::newPassword.
    static bool passwordLengthValid(const QString &password);
    // At least two of: letters, decimal digits, punctuation and symbols.
    static bool passwordMixValid(const QString &password);
    // Non-empty and equal code point for code point (no normalisation).
    static bool confirmationMatches(const QString &password, const QString &confirmation);

    // Derived from the fields and the profile.
    bool nameChanged() const;
    bool editingPassword() const;
    bool credentialChange() const;
    bool saveDisabled() const;

Q_SIGNALS:
    // The hosting presentation should close.
    void dismissRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *buildHeader();
    QWidget *buildContent();
    QWidget *buildFooter();
    QWidget *card(const QString &title, const QString &objectName, const QList<QWidget *> &content);
    QWidget *fieldRow(const QString &label, QWidget *control);
    QLineEdit *textField(const QString &objectName, const QString &label, const QString &placeholder,
                         bool secure = false);
    QLabel *caption(const QString &text);
    QWidget *buildPasswordRules();

    void refresh();
    void refreshProfile();
    void refreshRules();
    void refreshSaveButton();
    void refreshColors();
    void rootShown();
    orv::GuardedTask<> save();

    QPointer<OrvModel> m_model;
    QList<Route> m_path;
    bool m_saving = false;

    QStackedWidget *m_stack = nullptr;
    QWidget *m_root = nullptr;

    NativeInteractivePlainButtonStyle *m_closeButton = nullptr;
    QLineEdit *m_username = nullptr;
    QLabel *m_loginAccount = nullptr;
    QLineEdit *m_account = nullptr;
    QLineEdit *m_current = nullptr;
    QLineEdit *m_password = nullptr;
    QLineEdit *m_confirmation = nullptr;
    NativePasswordRules *m_rules = nullptr;
    QLabel *m_maskedPhone = nullptr;
    QPushButton *m_changePhoneButton = nullptr;
    QWidget *m_managementCard = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_saveButton = nullptr;
    QList<QLabel *> m_secondaryLabels;
    QList<QWidget *> m_bars;
    QList<QWidget *> m_boxes;
};
