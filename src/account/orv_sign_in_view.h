#pragma once

// The signed-out screen of the main window: one centred column with the app's mark and name, a
// card holding the fields of the current mode, and a link to the other modes. Everything it
// does with what the user types goes through its SignInFlow; this view draws that state and
// wires every control to it.

#include "account/login_mode.h"
#include "account/sign_in_flow.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <chrono>

class AuthNoticeView;
class AuthSurface;
class NativeInteractivePlainButtonStyle;
class NativeMacPasswordField;
class OrvModel;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVariantAnimation;

class OrvSignInView : public QWidget
{
    Q_OBJECT
public:
    // The widest the column may grow.
    static constexpr int loginMaxWidth = 470;
    // How often the code button's countdown is redrawn.
    static constexpr std::chrono::milliseconds countdownTick{1000};

    // A screen with sign-in state of its own.
    explicit OrvSignInView(OrvModel *model, QWidget *parent = nullptr);
    // A screen showing state that outlives it (the root view keeps the flow); `tick` is the
    // countdown's redraw interval.
    explicit OrvSignInView(SignInFlow *flow, QWidget *parent = nullptr,
                           std::chrono::milliseconds tick = countdownTick);
    ~OrvSignInView() override;

    SignInFlow *flow() const { return m_flow; }

    // The text of the mode's title, subtitle and submit button as shown now.
    static QString titleText(LoginMode mode);
    static QString subtitleText(LoginMode mode);
    static QString bottomLinkText(LoginMode mode);
    QString submitText() const;

    // The line shown while unsaved work of an account whose session ended waits for that account
    // to sign in again.
    static QString keptDraftsText();
    void setDraftsKept(bool kept);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *buildHeader();
    QWidget *buildModeTabs();
    // A titled box holding `content`; the title names `input`.
    QWidget *authField(const QString &title, QWidget *content, QLineEdit *input, QLabel **titleLabel = nullptr);
    static void nameField(QLineEdit *input, const QString &label);
    NativeInteractivePlainButtonStyle *modeTab(const QString &title, LoginMode mode);
    void connectFlow();

    // Redraws from the flow and the model.
    void refresh();
    // Gives the keyboard to `control`, or the next control shown after it that is not a field.
    void giveKeyboardNear(QWidget *control);
    void refreshTexts();
    void refreshEnabled();
    void refreshNotices();
    void refreshCodeButton();
    void refreshColors();
    void refreshTopInset();
    void updateCountdownTimer();
    void applyAuthFocus();
    void applyNativeAuthFocus();
    void focusChanged(QWidget *old, QWidget *now);
    void endEditing();
    void showNotice(const QString &message);
    void scrollToNotice();

    QPointer<SignInFlow> m_flow;
    std::chrono::milliseconds m_tick;

    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_page = nullptr;
    QWidget *m_column = nullptr;
    AuthSurface *m_card = nullptr;

    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QWidget *m_titleRow = nullptr;
    AuthSurface *m_tabTrack = nullptr;
    NativeInteractivePlainButtonStyle *m_passwordTab = nullptr;
    NativeInteractivePlainButtonStyle *m_codeTab = nullptr;

    AuthNoticeView *m_generalNotice = nullptr;
    AuthNoticeView *m_keptDraftsNotice = nullptr;
    AuthNoticeView *m_phoneNotice = nullptr;
    AuthNoticeView *m_codeNotice = nullptr;
    AuthNoticeView *m_credentialsNotice = nullptr;

    QWidget *m_phoneBox = nullptr;
    QLineEdit *m_phoneField = nullptr;
    QWidget *m_codeBox = nullptr;
    QLineEdit *m_codeField = nullptr;
    QStackedWidget *m_codeControl = nullptr;
    NativeInteractivePlainButtonStyle *m_codeButton = nullptr;
    QLabel *m_countdown = nullptr;
    QWidget *m_accountBox = nullptr;
    QLineEdit *m_accountField = nullptr;
    QWidget *m_passwordBox = nullptr;
    QLabel *m_passwordTitle = nullptr;
    NativeMacPasswordField *m_passwordField = nullptr;
    QWidget *m_confirmBox = nullptr;
    NativeMacPasswordField *m_confirmField = nullptr;
    QWidget *m_forgotRow = nullptr;
    NativeInteractivePlainButtonStyle *m_forgotButton = nullptr;

    NativeInteractivePlainButtonStyle *m_submitButton = nullptr;
    AuthSurface *m_submitFace = nullptr;
    QLabel *m_submitLabel = nullptr;
    NativeInteractivePlainButtonStyle *m_bottomLink = nullptr;
    QLabel *m_bottomLinkLabel = nullptr;
    QLabel *m_mark = nullptr;

    // The face and the text of each mode tab.
    struct TabFace
    {
        AuthSurface *face = nullptr;
        QLabel *label = nullptr;
    };
    QHash<NativeInteractivePlainButtonStyle *, TabFace> m_tabFaces;
    QList<AuthSurface *> m_pageSurfaces; // field boxes and the tab track, in the page colour
    QList<AuthSurface *> m_dividers;
    QList<QLabel *> m_secondaryLabels;

    QTimer *m_countdownTimer = nullptr;
    QVariantAnimation *m_scrollAnimation = nullptr;
    LoginMode m_shownMode;
};
