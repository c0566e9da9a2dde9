/*
 * Builds and runs the account entry form: one scrollable page whose rows are shown or hidden to
 * suit password sign-in, SMS-code sign-in, registration or password reset. The SignInFlow holds
 * the mode, the texts, the wanted focus and the cool-downs, and its model holds the busy state and
 * message; the widgets mirror them. Typing and clicks call the flow, and its change signals come
 * back to refresh methods that read the current state again instead of keeping a copy.
 * Construction has to build the widgets before connecting them, and connect before the first
 * refresh. Focus runs both ways, so the focus handlers are written not to undo what the flow has
 * just asked for.
 */
#include "account/orv_sign_in_view.h"

#include "account/auth_column_layout.h"
#include "account/auth_notice_view.h"
#include "account/auth_surface.h"
#include "controls/native_accessible_roles.h"
#include "controls/native_accessible_tree.h"
#include "controls/native_contrast.h"
#include "controls/native_account_style.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_mac_password_field.h"
#include "controls/native_notification_center.h"
#include "controls/native_pointer_feedback.h" // completes the type behind the button's inline accessor
#include "controls/native_text_field_length.h"
#include "controls/native_text_focus_filter.h"
#include "model/orv_model.h"
#include "platform/native_appearance.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

using namespace Qt::StringLiterals;
using NativeAccountStyle::plainLabel;
using NativeAccountStyle::setTextColor;
using NativeAccountStyle::sizedFont;

namespace {

// Text sizes of the screen (pixels).
constexpr int title2Size = 17;
constexpr int bodySize = 13;
constexpr int subheadlineSize = 11;
constexpr int appNameSize = 28;
constexpr int markSize = 64;

constexpr int scrollDurationMs = 220;

// Room on each side of a text link's letters, clear of its focus ring's rounded corners.
const int linkPadding = int(std::ceil(NativePointerFeedback::defaultRadius)) + 1;

QColor grey(qreal white)
{
    return QColor::fromRgbF(white, white, white);
}

// The colours of the light and the dark appearance.
struct AuthColors
{
    QColor page, card, selectedTab, submitFill, submitText, shadow;

    // Nothing is cached: each call asks for the appearance again. Surfaces and labels keep the
    // colours they were given, however, so refreshColors must run after a change, while the paint
    // code reads this directly.
    static AuthColors current()
    {
        if (NativeAppearance::isDark())
            return {grey(0.075), grey(0.13), grey(0.22), Qt::white, Qt::black, QColor::fromRgbF(0, 0, 0, 0.18)};
        return {grey(0.96), Qt::white, Qt::white, Qt::black, Qt::white, QColor::fromRgbF(0, 0, 0, 0.05)};
    }
};

// Scales the colour's own alpha instead of replacing it, so an already translucent colour keeps
// its proportion: the dark shadow at 0.18 with a factor of 0.5 becomes 0.09, not 0.5.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

// The app's mark: the "checklist" symbol, drawn (no bundle image ships with the app).
QPixmap checklistMark(const QColor &ink, qreal scale)
{
    // The pixmap is sized in device pixels and then told its ratio, so the painter below works in
    // 64 by 64 logical units. At scale 2 it holds 128 by 128 pixels and the drawing coordinates
    // stay the same.
    QPixmap pixmap(QSize(markSize, markSize) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 4.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    for (int row = 0; row < 3; ++row) {
        // The three rows lie at y = 14, 32 and 50. A tick reaches 5 units above and below its row,
        // so the ink runs from 9 to 55 and, with half the pen's width (2.1) added, stays inside
        // the 64-unit square.
        const qreal y = 14 + row * 18;
        QPainterPath check;
        check.moveTo(6, y);
        check.lineTo(11, y + 5);
        check.lineTo(19, y - 5);
        painter.drawPath(check);
        painter.drawLine(QPointF(28, y), QPointF(58, y));
    }
    return pixmap;
}

QLineEdit *plainLineEdit(const QString &objectName, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    NativeTextFieldLength::takeWholeText(edit);
    edit->setObjectName(objectName);
    edit->setFrame(false);
    edit->setAutoFillBackground(false);
    // The field paints no background of its own, so the rounded surface that authField puts behind
    // it shows through.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(palette);
    edit->setFont(sizedFont(edit->font(), bodySize));
    edit->setMinimumWidth(0);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return edit;
}

} // namespace

OrvSignInView::OrvSignInView(OrvModel *model, QWidget *parent)
    : OrvSignInView(new SignInFlow(model), parent)
{
    // The flow is created before this object exists, so it can be given its parent only after the
    // delegated constructor has run. A flow passed to the other constructor is not adopted: its
    // owner must keep it alive as long as the view.
    m_flow->setParent(this);
}

// m_shownMode starts as the flow's mode, so the refresh at the end of construction does not count
// as a mode change and neither moves the keyboard nor resets the scroll position.
OrvSignInView::OrvSignInView(SignInFlow *flow, QWidget *parent, std::chrono::milliseconds tick)
    : QWidget(parent), m_flow(flow), m_tick(tick), m_shownMode(flow->mode())
{
    setObjectName(u"publicAuthentication"_s);
    // Ending editing parks the focus here rather than clearing it.
    setFocusPolicy(Qt::ClickFocus);
    build();
    connectFlow();
    refreshColors();
    refresh();
}

OrvSignInView::~OrvSignInView()
{
    // The fields go before QObject forgets this view's connections, and a window that closes on
    // the way moves the focus: the application's focus change must not reach this view then.
    disconnect(qApp, &QApplication::focusChanged, this, &OrvSignInView::focusChanged);
}

// Texts

QString OrvSignInView::titleText(LoginMode mode)
{
    // The two sign-in modes leave the switch and share the text after it; subtitleText and
    // bottomLinkText are built the same way. A new mode that is not given a case would silently
    // read as sign-in.
    switch (mode.value()) {
    case LoginMode::register_:
        return u"创建账号"_s;
    case LoginMode::reset:
        return u"找回密码"_s;
    case LoginMode::password:
    case LoginMode::code:
        break;
    }
    return u"登录"_s;
}

QString OrvSignInView::subtitleText(LoginMode mode)
{
    switch (mode.value()) {
    case LoginMode::register_:
        return u"使用手机号注册，日程可在设备间同步。"_s;
    case LoginMode::reset:
        return u"验证绑定的手机号，再设置新密码。"_s;
    case LoginMode::password:
    case LoginMode::code:
        break;
    }
    return u"登录后继续管理你的日程。"_s;
}

QString OrvSignInView::bottomLinkText(LoginMode mode)
{
    switch (mode.value()) {
    case LoginMode::register_:
        return u"已有账号？去登录"_s;
    case LoginMode::reset:
        return u"返回登录"_s;
    case LoginMode::password:
    case LoginMode::code:
        break;
    }
    return u"还没有账号？立即注册"_s;
}

QString OrvSignInView::submitText() const
{
    const LoginMode mode = m_flow->mode();
    // Progress is spelled out in password mode alone. In the other modes a running request keeps
    // the usual label, and the disabled, faded button is what shows it.
    if (m_flow->model()->busy() && mode == LoginMode::password)
        return u"正在登录…"_s;
    if (mode == LoginMode::reset)
        return u"重设密码"_s;
    if (mode == LoginMode::register_)
        return u"注册并登录"_s;
    return u"登录"_s;
}

QString OrvSignInView::keptDraftsText()
{
    return u"未保存的内容已保留，用原账号重新登录后恢复。"_s;
}

void OrvSignInView::setDraftsKept(bool kept)
{
    // This notice stands apart from the four that follow the model's message: refreshNotices does
    // not touch it and scrollToNotice does not look at it, so it stays as set here through mode
    // changes and new messages.
    m_keptDraftsNotice->setVisible(kept);
}

// Building

void OrvSignInView::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(u"authScrollArea"_s);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    // Resizes of the scroll area are reported to the flow by eventFilter. The flow's height signal
    // then leads to refreshTopInset, which places the column.
    m_scrollArea->installEventFilter(this);
    outer->addWidget(m_scrollArea);

    m_page = new QWidget;
    m_page->setObjectName(u"authPage"_s);
    m_page->setAutoFillBackground(false);
    m_page->installEventFilter(this); // paints the card's shadow
    // The column is at most loginMaxWidth wide and 22 pixels clear of each side; the page is as
    // tall as the column is at that width, so the scroll area scrolls whatever does not fit.
    auto *pageLayout = new AuthColumnLayout(loginMaxWidth, m_page);
    // The top margin of 28 is just a starting value: refreshTopInset replaces it with the inset
    // the flow works out. The other three margins stay as given here.
    pageLayout->setContentsMargins(22, 28, 22, 28);

    m_column = new QWidget(m_page);
    m_column->setObjectName(u"authColumn"_s);
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    pageLayout->addWidget(m_column);
    m_scrollArea->setWidget(m_page);
    // The scroll area makes its widget fill itself with the window colour; the page colour is
    // painted by this view behind it instead.
    m_page->setAutoFillBackground(false);

    column->addWidget(buildHeader());

    m_card = new AuthSurface(22, m_column);
    m_card->setObjectName(u"authCard"_s);
    // The card's shadow reaches beyond the card: the page repaints it wherever the card goes.
    m_card->installEventFilter(this);
    // The column is watched as well because the shadow is placed by the card's geometry plus the
    // column's position: when the column moves alone, the card gets no move event but the shadow
    // still has to follow.
    m_column->installEventFilter(this);
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(20, 20, 20, 20);
    card->setSpacing(16);
    column->addWidget(m_card);

    // 1: mode title and subtitle
    m_titleRow = new QWidget(m_card);
    auto *titleRow = new QVBoxLayout(m_titleRow);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(6);
    m_title = plainLabel(QString(), sizedFont(font(), title2Size, QFont::Bold));
    m_title->setObjectName(u"authTitle"_s);
    NativeAccessibleRoles::markHeading(m_title);
    m_subtitle = plainLabel(QString(), sizedFont(font(), subheadlineSize));
    m_subtitle->setObjectName(u"authSubtitle"_s);
    m_subtitle->setWordWrap(true);
    titleRow->addWidget(m_title);
    titleRow->addWidget(m_subtitle);
    card->addWidget(m_titleRow);

    // 2: mode tabs
    card->addWidget(buildModeTabs());

    // 3: general notice
    m_generalNotice = new AuthNoticeView(m_card);
    m_generalNotice->setObjectName(u"authNoticeGeneral"_s);
    card->addWidget(m_generalNotice);
    m_keptDraftsNotice = new AuthNoticeView(m_card);
    m_keptDraftsNotice->setObjectName(u"authNoticeKeptDrafts"_s);
    m_keptDraftsNotice->setMessage(keptDraftsText(), true);
    m_keptDraftsNotice->hide();
    card->addWidget(m_keptDraftsNotice);

    // 4: phone box, then its notice
    auto *phoneContent = new QWidget;
    auto *phoneRow = new QHBoxLayout(phoneContent);
    phoneRow->setContentsMargins(0, 0, 0, 0);
    phoneRow->setSpacing(12);
    auto *countryCode = plainLabel(u"+86"_s, sizedFont(font(), subheadlineSize, QFont::DemiBold));
    countryCode->setObjectName(u"authCountryCode"_s);
    phoneRow->addWidget(countryCode);
    auto *divider = new AuthSurface(0);
    divider->setObjectName(u"authPhoneDivider"_s);
    divider->setFixedSize(1, 18);
    // Dividers, page-coloured surfaces and secondary labels are collected in lists so that
    // refreshColors can recolour them. A widget of these kinds left out of its list would keep its
    // old colours when the appearance changes.
    m_dividers.append(divider);
    phoneRow->addWidget(divider);
    m_phoneField = plainLineEdit(u"authPhoneField"_s, phoneContent);
    m_phoneField->setPlaceholderText(u"中国大陆手机号"_s);
    phoneRow->addWidget(m_phoneField, 1);
    // The content widget was created without a parent; authField puts it into a layout below the
    // card, which gives it its owner. The line edit is passed separately because the label must
    // name the input, not the row that also holds the country code and divider.
    m_phoneBox = authField(u"手机号"_s, phoneContent, m_phoneField);
    m_phoneBox->setObjectName(u"authPhoneBox"_s);
    card->addWidget(m_phoneBox);
    m_phoneNotice = new AuthNoticeView(m_card);
    m_phoneNotice->setObjectName(u"authNoticePhone"_s);
    card->addWidget(m_phoneNotice);

    // 5: SMS-code box, then its notice
    auto *codeContent = new QWidget;
    auto *codeRow = new QHBoxLayout(codeContent);
    codeRow->setContentsMargins(0, 0, 0, 0);
    codeRow->setSpacing(10);
    m_codeField = plainLineEdit(u"authCodeField"_s, codeContent);
    m_codeField->setPlaceholderText(u"6 位验证码"_s);
    codeRow->addWidget(m_codeField, 1);
    m_codeControl = new QStackedWidget(codeContent);
    m_codeControl->setObjectName(u"authCodeControl"_s);
    m_codeButton = new NativeInteractivePlainButtonStyle(u"获取验证码"_s);
    m_codeButton->setObjectName(u"authCodeButton"_s);
    m_codeButton->setHorizontalPadding(linkPadding);
    m_codeButton->setFont(sizedFont(font(), subheadlineSize, QFont::DemiBold));
    m_countdown = plainLabel(QString(), sizedFont(font(), subheadlineSize));
    m_countdown->setObjectName(u"authCodeCountdown"_s);
    m_countdown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for two digits of any width, so the text does not jitter as it counts down.
    m_countdown->setMinimumWidth(m_countdown->fontMetrics().horizontalAdvance(u"88 秒后重发"_s) + 2);
    m_secondaryLabels.append(m_countdown);
    m_codeControl->addWidget(m_codeButton);
    m_codeControl->addWidget(m_countdown);
    // A stacked widget's size hint is that of its largest page. With a fixed size policy the
    // control therefore keeps its width when refreshCodeButton swaps button and countdown, and the
    // code field beside it does not jump.
    m_codeControl->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    codeRow->addWidget(m_codeControl);
    m_codeBox = authField(u"短信验证码"_s, codeContent, m_codeField);
    m_codeBox->setObjectName(u"authCodeBox"_s);
    card->addWidget(m_codeBox);
    m_codeNotice = new AuthNoticeView(m_card);
    m_codeNotice->setObjectName(u"authNoticeCode"_s);
    card->addWidget(m_codeNotice);

    // 6: account
    m_accountField = plainLineEdit(u"authAccountField"_s, nullptr);
    m_accountBox = authField(u"账号"_s, m_accountField, m_accountField);
    m_accountBox->setObjectName(u"authAccountBox"_s);
    card->addWidget(m_accountBox);

    // 7: password (the new password in reset mode)
    m_passwordField = new NativeMacPasswordField;
    m_passwordField->setObjectName(u"authPasswordField"_s);
    m_passwordField->setFixedHeight(22);
    // The heading is kept in m_passwordTitle because refreshTexts renames this field for reset
    // mode. The other boxes keep the title they are built with, so they ask for no pointer.
    m_passwordBox = authField(u"密码"_s, m_passwordField, m_passwordField, &m_passwordTitle);
    m_passwordBox->setObjectName(u"authPasswordBox"_s);
    card->addWidget(m_passwordBox);

    // 8: confirmation
    m_confirmField = new NativeMacPasswordField(u"再次输入新密码"_s);
    m_confirmField->setObjectName(u"authConfirmField"_s);
    m_confirmField->setFixedHeight(22);
    m_confirmBox = authField(u"确认密码"_s, m_confirmField, m_confirmField);
    m_confirmBox->setObjectName(u"authConfirmBox"_s);
    card->addWidget(m_confirmBox);

    // 9: credentials notice, then "忘记密码？" at the trailing edge
    m_credentialsNotice = new AuthNoticeView(m_card);
    m_credentialsNotice->setObjectName(u"authNoticeCredentials"_s);
    card->addWidget(m_credentialsNotice);
    m_forgotRow = new QWidget(m_card);
    auto *forgotRow = new QHBoxLayout(m_forgotRow);
    forgotRow->setContentsMargins(0, 0, 0, 0);
    forgotRow->addStretch(1);
    m_forgotButton = new NativeInteractivePlainButtonStyle(u"忘记密码？"_s);
    m_forgotButton->setObjectName(u"authForgotPasswordButton"_s);
    m_forgotButton->setHorizontalPadding(linkPadding);
    m_forgotButton->setFont(sizedFont(font(), subheadlineSize, QFont::DemiBold));
    forgotRow->addWidget(m_forgotButton);
    card->addWidget(m_forgotRow);

    // 10: submit
    m_submitButton = new NativeInteractivePlainButtonStyle;
    m_submitButton->setObjectName(u"authSubmitButton"_s);
    m_submitFace = new AuthSurface(14);
    m_submitFace->setMinimumHeight(50);
    auto *submitFace = new QHBoxLayout(m_submitFace);
    submitFace->setContentsMargins(12, 0, 12, 0);
    m_submitLabel = plainLabel(QString(), sizedFont(font(), bodySize, QFont::DemiBold));
    m_submitLabel->setObjectName(u"authSubmitLabel"_s);
    m_submitLabel->setAlignment(Qt::AlignCenter);
    submitFace->addWidget(m_submitLabel);
    // The visible text sits in a label inside the face, not in the button itself. That lets
    // refreshEnabled fade fill and text separately, and it is why refreshTexts sets the button's
    // accessible name as well as the label's text.
    m_submitButton->setLabel(m_submitFace);
    m_submitButton->pointerFeedback()->setFocusRingRadius(m_submitFace->radius());
    m_submitButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    card->addWidget(m_submitButton);

    // Below the card: the link to the other modes
    m_bottomLink = new NativeInteractivePlainButtonStyle;
    m_bottomLink->setObjectName(u"authBottomLink"_s);
    m_bottomLinkLabel = plainLabel(QString(), sizedFont(font(), subheadlineSize, QFont::DemiBold));
    m_bottomLinkLabel->setContentsMargins(linkPadding, 6, linkPadding, 6);
    m_bottomLink->setLabel(m_bottomLinkLabel);
    column->addWidget(m_bottomLink, 0, Qt::AlignHCenter);

    m_countdownTimer = new QTimer(this);
    m_countdownTimer->setTimerType(Qt::PreciseTimer);
    m_countdownTimer->setInterval(m_tick);
    // A tick only redraws. The seconds are asked of the flow each time and nothing is counted down
    // here, so a late or skipped tick cannot make the display drift.
    connect(m_countdownTimer, &QTimer::timeout, this, &OrvSignInView::refreshCodeButton);

    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(scrollDurationMs);
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    // The control points (0.42, 0) and (0.58, 1) make the familiar ease-in-out curve: a slow
    // start, a faster middle and a slow stop.
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_scrollAnimation->setEasingCurve(easeInOut);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { m_scrollArea->verticalScrollBar()->setValue(value.toInt()); });
}

QWidget *OrvSignInView::buildHeader()
{
    auto *header = new QWidget(m_column);
    header->setObjectName(u"authHeader"_s);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(14);
    m_mark = new QLabel(header);
    m_mark->setObjectName(u"authenticationMark"_s);
    m_mark->setFixedSize(markSize, markSize);
    m_mark->setTextFormat(Qt::PlainText);
    // The app's mark beside its name: decoration only.
    NativeAccessibleTree::markDecorative(m_mark);
    // The label is still empty here. refreshColors draws the mark into it, because its ink is the
    // text colour and its resolution follows the screen's pixel ratio.
    row->addWidget(m_mark, 0, Qt::AlignVCenter);

    auto *names = new QVBoxLayout;
    names->setSpacing(5);
    auto *appName = plainLabel(u"岚序手账"_s, sizedFont(font(), appNameSize, QFont::Bold));
    appName->setObjectName(u"authAppName"_s);
    NativeAccessibleRoles::markHeading(appName);
    auto *motto = plainLabel(u"安排好今天，也给明天留一点空间。"_s, sizedFont(font(), subheadlineSize));
    motto->setObjectName(u"authMotto"_s);
    motto->setWordWrap(true);
    m_secondaryLabels.append(motto);
    names->addWidget(appName);
    names->addWidget(motto);
    row->addLayout(names, 1);
    return header;
}

QWidget *OrvSignInView::buildModeTabs()
{
    m_tabTrack = new AuthSurface(13, m_card);
    m_tabTrack->setObjectName(u"authModeTabs"_s);
    // The two modes read as the tabs of one list: which is selected, and that they exclude each other.
    m_tabTrack->setAccessibleName(u"登录方式"_s);
    NativeAccessibleRoles::markPageTabList(m_tabTrack);
    m_pageSurfaces.append(m_tabTrack);
    auto *track = new QHBoxLayout(m_tabTrack);
    track->setContentsMargins(4, 4, 4, 4);
    track->setSpacing(4);
    m_passwordTab = modeTab(u"账号密码"_s, LoginMode::password);
    m_passwordTab->setObjectName(u"authModeTabPassword"_s);
    m_codeTab = modeTab(u"短信验证码"_s, LoginMode::code);
    m_codeTab->setObjectName(u"authModeTabCode"_s);
    track->addWidget(m_passwordTab, 1);
    track->addWidget(m_codeTab, 1);
    return m_tabTrack;
}

NativeInteractivePlainButtonStyle *OrvSignInView::modeTab(const QString &title, LoginMode mode)
{
    auto *tab = new NativeInteractivePlainButtonStyle;
    tab->setCheckable(true);
    // Exclusion is left to refreshEnabled, which checks each tab against the flow's mode. Qt does
    // not let the checked button of an exclusive group be unchecked, yet in registration and reset
    // neither tab is to be checked.
    tab->setAutoExclusive(false);
    tab->setAccessibleName(title);
    NativeAccessibleRoles::markPageTab(tab);
    auto *face = new AuthSurface(10);
    face->setMinimumHeight(38);
    auto *layout = new QHBoxLayout(face);
    layout->setContentsMargins(8, 0, 8, 0);
    auto *label = plainLabel(title, sizedFont(font(), subheadlineSize));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    tab->setLabel(face);
    tab->pointerFeedback()->setFocusRingRadius(face->radius());
    tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Kept so that refreshEnabled can restyle fill, edge, weight and text colour when the
    // selection changes.
    m_tabFaces.insert(tab, {face, label});
    connect(tab, &QAbstractButton::clicked, this, [this, tab, mode] {
        // Qt has already toggled the tab when clicked arrives. Pressing the tab of the current
        // mode has just unchecked it, and this checks it again; pressing the other tab unchecks it
        // until the mode has really changed and refresh marks it. A switch that the flow does not
        // carry out thus leaves the tabs correct.
        tab->setChecked(m_flow->mode() == mode); // the tab shows the flow's mode, not its own toggling
        m_flow->switchAuthMode(mode, true);
    });
    return tab;
}

// Stacks a title above a rounded box and returns the pair as one widget, so refresh can show or
// hide a row with a single call. content is what fills the box and input is the line edit in it;
// they are the same widget when the box holds nothing else.
QWidget *OrvSignInView::authField(const QString &title, QWidget *content, QLineEdit *input, QLabel **titleLabel)
{
    auto *field = new QWidget(m_card);
    auto *layout = new QVBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    QLabel *heading = plainLabel(title, sizedFont(font(), subheadlineSize, QFont::Medium));
    layout->addWidget(heading);
    // The title names the field for assistive technology, as a form's label does; a placeholder
    // is only a hint.
    heading->setBuddy(input);
    nameField(input, title);
    if (titleLabel)
        *titleLabel = heading;
    auto *box = new AuthSurface(12);
    box->setMinimumHeight(46);
    m_pageSurfaces.append(box);
    auto *boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(13, 11, 13, 11);
    boxLayout->addWidget(content);
    layout->addWidget(box);
    return field;
}

// Called when a field is built and again by refreshTexts, since the password field's title depends
// on the mode and its spoken name has to follow. The secure field takes the name through its own
// setter.
void OrvSignInView::nameField(QLineEdit *input, const QString &label)
{
    if (auto *secure = qobject_cast<NativeMacPasswordField *>(input))
        secure->setAccessibleLabel(label);
    else
        input->setAccessibleName(label);
}

// Ties view and flow together in both directions without a loop: QLineEdit emits textEdited for
// the user's typing but not for setText, so a text written back from the flow is not sent to it
// again. Runs once, after build, because it uses the finished widgets.
void OrvSignInView::connectFlow()
{
    SignInFlow *flow = m_flow;
    OrvModel *model = flow->model();

    connect(flow, &SignInFlow::modeChanged, this, &OrvSignInView::refresh);
    connect(flow, &SignInFlow::phoneChanged, this, [this] {
        // setText moves the cursor to the end and drops the undo history. While the user types,
        // the flow's signal brings back the text already in the field, and without this comparison
        // a digit inserted in the middle of a number would throw the cursor to its end.
        if (m_phoneField->text() != m_flow->phone())
            m_phoneField->setText(m_flow->phone());
        // The cool-down is looked up by phone number, so editing the number can turn the countdown
        // back into the button or the reverse.
        refreshCodeButton();
    });
    connect(flow, &SignInFlow::codeChanged, this, [this] {
        if (m_codeField->text() != m_flow->code())
            m_codeField->setText(m_flow->code());
    });
    connect(flow, &SignInFlow::accountChanged, this, [this] {
        if (m_accountField->text() != m_flow->account())
            m_accountField->setText(m_flow->account());
    });
    connect(flow, &SignInFlow::passwordChanged, this, [this] {
        m_passwordField->setBoundText(m_flow->password());
        refreshEnabled();
    });
    connect(flow, &SignInFlow::confirmPasswordChanged, this, [this] {
        m_confirmField->setBoundText(m_flow->confirmPassword());
        refreshEnabled();
    });
    // Two separate requests drive the focus: authFocus covers the account, phone and code fields,
    // nativeAuthFocus the two password fields, which are asked through setFocusRequested instead
    // of being focused directly.
    connect(flow, &SignInFlow::authFocusChanged, this, &OrvSignInView::applyAuthFocus);
    connect(flow, &SignInFlow::nativeAuthFocusChanged, this, &OrvSignInView::applyNativeAuthFocus);
    connect(flow, &SignInFlow::authCodeDeadlinesChanged, this, [this] {
        refreshCodeButton();
        updateCountdownTimer();
        // Calling start on a running timer begins its interval anew. With a 1000 ms tick and a
        // deadline set 700 ms into it, the next redraw would otherwise come after 300 ms and the
        // first second would look too short.
        if (m_countdownTimer->isActive())
            m_countdownTimer->start(); // the countdown ticks from the new deadline's start
    });
    connect(flow, &SignInFlow::desktopLoginHeightChanged, this, &OrvSignInView::refreshTopInset);
    connect(flow, &SignInFlow::endEditingRequested, this, &OrvSignInView::endEditing);
    connect(flow, &SignInFlow::noticePosted, this, &OrvSignInView::showNotice);

    // Busy affects three things: the submit label in password mode, which controls can be pressed,
    // and the code button, whose state also depends on the cool-down.
    connect(model, &OrvModel::busyChanged, this, [this] {
        refreshTexts();
        refreshEnabled();
        refreshCodeButton();
    });
    connect(model, &OrvModel::messageChanged, this, &OrvSignInView::refreshNotices);

    // What the user types goes to the flow; the flow's own changes come back above.
    connect(m_phoneField, &QLineEdit::textEdited, flow, &SignInFlow::setPhone);
    connect(m_codeField, &QLineEdit::textEdited, flow, &SignInFlow::setCode);
    connect(m_accountField, &QLineEdit::textEdited, flow, &SignInFlow::setAccount);
    connect(m_accountField, &QLineEdit::returnPressed, this,
            [this] { m_flow->submitDesktopCredentialField(SignInFlow::AuthFocus::account); });
    connect(m_passwordField, &NativeMacPasswordField::textWritten, flow, &SignInFlow::setPassword);
    connect(m_passwordField, &NativeMacPasswordField::didEndEditing, this,
            [this] { m_flow->secureFieldDidEndEditing(SignInFlow::AuthFocus::password); });
    connect(m_passwordField, &NativeMacPasswordField::didPressReturn, this,
            [this] { m_flow->submitDesktopCredentialField(SignInFlow::AuthFocus::password); });
    connect(m_confirmField, &NativeMacPasswordField::textWritten, flow, &SignInFlow::setConfirmPassword);
    connect(m_confirmField, &NativeMacPasswordField::didEndEditing, this,
            [this] { m_flow->secureFieldDidEndEditing(SignInFlow::AuthFocus::confirmation); });
    connect(m_confirmField, &NativeMacPasswordField::didPressReturn, this,
            [this] { m_flow->submitDesktopCredentialField(SignInFlow::AuthFocus::confirmation); });

    connect(m_codeButton, &QAbstractButton::clicked, this, [this] {
        // Pressed from the keyboard, the button is about to be disabled (busy) and then replaced
        // by the countdown: Qt would pass its focus on to the next enabled field, the phone
        // number, with its text selected. The keyboard goes on to the code instead.
        m_flow->dismissAuthNumberPad();
        if (m_codeButton->hasFocus())
            m_codeField->setFocus(Qt::OtherFocusReason);
        // The request comes last because it may make the model busy, which disables the button; by
        // then the focus has already moved. The purpose is taken from the mode at the moment of
        // the click.
        m_flow->requestAuthCode(m_flow->phone(), m_flow->mode().challengePurpose());
    });
    connect(m_forgotButton, &QAbstractButton::clicked, this,
            [this] { m_flow->switchAuthMode(LoginMode::reset, true); });
    connect(m_submitButton, &QAbstractButton::clicked, this, [this] {
        // Pressed from the keyboard, the button is about to be disabled while the request runs:
        // Qt would pass its focus on to the next enabled field (the account, its text selected,
        // or the phone number). No field is to hold the keyboard after a submit: it rests on the
        // form until the user moves it.
        if (m_submitButton->hasFocus())
            NativeTextFocusFilter::focusSink(this)->setFocus(Qt::OtherFocusReason);
        m_flow->submitAuthentication();
    });
    connect(m_bottomLink, &QAbstractButton::clicked, this, [this] {
        // Both sign-in modes lead to registration, while registration and reset lead back to
        // password sign-in. Someone who came from the SMS-code tab therefore returns to the
        // password tab.
        const LoginMode target =
            m_flow->mode() == LoginMode::password || m_flow->mode() == LoginMode::code ? LoginMode::register_
                                                                                       : LoginMode::password;
        m_flow->switchAuthMode(target, true);
    });

    // This signal covers the whole application, other windows included; focusChanged picks out the
    // moves that concern this view's three plain fields.
    connect(qApp, &QApplication::focusChanged, this, &OrvSignInView::focusChanged);
    connect(NativeAppearance::instance(), &NativeAppearance::colorSchemeChanged, this,
            &OrvSignInView::refreshColors);

    // The flow may already hold texts when the view is made, and its change signals tell only of
    // later changes, so the fields are filled once by hand.
    m_phoneField->setText(flow->phone());
    m_codeField->setText(flow->code());
    m_accountField->setText(flow->account());
    m_passwordField->setBoundText(flow->password());
    m_confirmField->setBoundText(flow->confirmPassword());
}

// Redrawing

void OrvSignInView::refresh()
{
    // The rows per mode are: password shows tabs, account, password and the forgotten-password
    // link; code shows tabs, phone and code; registration shows phone, code, account and password;
    // reset shows phone, code, password and confirmation.
    const LoginMode mode = m_flow->mode();
    const bool password = mode == LoginMode::password;
    const bool code = mode == LoginMode::code;
    const bool reg = mode == LoginMode::register_;
    const bool reset = mode == LoginMode::reset;

    // A new mode may hide the control that has the keyboard (a tab, "忘记密码"): the keyboard then
    // goes on to the next control shown, never into a field, where it would start an edit.
    QWidget *keyboard = mode != m_shownMode ? window()->focusWidget() : nullptr;
    // The keyboard is left where it is when it already rests on this view, lies outside it, is on
    // something Tab does not reach, or is in a text being edited. What remains is a control such
    // as a tab or link.
    if (keyboard && (keyboard == this || !isAncestorOf(keyboard) || !(keyboard->focusPolicy() & Qt::TabFocus)
                     || NativeTextFocusFilter::editingWidget(keyboard)))
        keyboard = nullptr;
    // The focus is parked before any row is hidden. Qt passes the focus of a widget being hidden
    // to the next one in the chain, which could be a text field. The pointer now serves just as
    // the place from which giveKeyboardNear starts.
    if (keyboard)
        NativeTextFocusFilter::focusSink(this)->setFocus(Qt::OtherFocusReason);

    m_tabTrack->setVisible(password || code);
    m_phoneBox->setVisible(!password);
    m_codeBox->setVisible(!password);
    m_accountBox->setVisible(password || reg);
    m_passwordBox->setVisible(password || reg || reset);
    m_confirmBox->setVisible(reset);
    m_forgotRow->setVisible(password);

    refreshTexts();
    refreshEnabled();
    refreshNotices();
    refreshCodeButton();
    refreshTopInset();
    updateCountdownTimer();

    // Refreshes within the same mode must not scroll, or they would pull the page away from the
    // user. A running animation is stopped first because its next step would overwrite the jump to
    // the top.
    if (mode != m_shownMode) {
        // A new mode is a new page: it starts at the top, without animation.
        m_shownMode = mode;
        m_scrollAnimation->stop();
        m_scrollArea->verticalScrollBar()->setValue(0);
    }
    // Comes last because the search tests visibility and enabled state, which are right only after
    // the rows and buttons above have been updated.
    if (keyboard)
        giveKeyboardNear(keyboard);
}

void OrvSignInView::giveKeyboardNear(QWidget *control)
{
    const auto takes = [this](const QWidget *widget) {
        // Tab focus, visibility and enabled state make a control reachable; text fields are
        // refused so that changing the mode does not begin an edit.
        return isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible()
               && widget->isEnabled() && !NativeTextFocusFilter::editingWidget(const_cast<QWidget *>(widget));
    };
    QWidget *target = control;
    // The control itself is tried first, so it gets the keyboard back if it is still usable. The
    // focus chain is a ring: arriving at the control again means that nothing qualifies, and the
    // focus stays parked.
    while (target && !takes(target)) {
        target = target->nextInFocusChain();
        if (target == control)
            return;
    }
    if (target)
        target->setFocus(Qt::TabFocusReason);
}

void OrvSignInView::refreshTexts()
{
    const LoginMode mode = m_flow->mode();
    m_title->setText(titleText(mode));
    // Where ending editing parks the focus: the screen reads by its mode's title then.
    setAccessibleName(titleText(mode));
    m_subtitle->setText(subtitleText(mode));
    m_accountField->setPlaceholderText(mode == LoginMode::register_ ? u"3–40 位字母、数字或 ._-"_s
                                                                    : u"输入你的账号"_s);
    m_passwordTitle->setText(mode == LoginMode::reset ? u"新密码"_s : u"密码"_s);
    nameField(m_passwordField, m_passwordTitle->text());
    m_passwordField->setPlaceholder(mode == LoginMode::password ? u"输入密码"_s : u"至少 8 个字符"_s);
    m_submitLabel->setText(submitText());
    m_submitButton->setAccessibleName(submitText());
    m_bottomLinkLabel->setText(bottomLinkText(mode));
    m_bottomLink->setAccessibleName(bottomLinkText(mode));
}

void OrvSignInView::refreshEnabled()
{
    // Two conditions are at work: a busy model blocks changing the mode and asking for a code,
    // whereas submit follows the flow's authActionDisabled.
    const bool busy = m_flow->model()->busy();
    m_passwordTab->setEnabled(!busy);
    m_codeTab->setEnabled(!busy);
    m_forgotButton->setEnabled(!busy);
    m_bottomLink->setEnabled(!busy);
    m_codeButton->setEnabled(!busy);
    const bool disabled = m_flow->authActionDisabled();
    m_submitButton->setEnabled(!disabled);

    const AuthColors colors = AuthColors::current();
    // The fading is mixed into the colours by hand: a disabled submit button in the light
    // appearance has a black fill and white text, both at 45 % alpha.
    const qreal opacity = disabled ? 0.45 : 1;
    m_submitFace->setFill(withAlpha(colors.submitFill, opacity));
    setTextColor(m_submitLabel, withAlpha(colors.submitText, opacity));

    const QColor primary = palette().color(QPalette::WindowText);
    for (auto it = m_tabFaces.cbegin(); it != m_tabFaces.cend(); ++it) {
        // In registration and reset both comparisons fail and neither tab is selected; the track
        // is hidden then anyway.
        const bool selected = (it.key() == m_passwordTab && m_flow->mode() == LoginMode::password)
                              || (it.key() == m_codeTab && m_flow->mode() == LoginMode::code);
        it.key()->setChecked(selected);
        it.value().face->setFill(selected ? colors.selectedTab : QColor(Qt::transparent));
        // The selected face differs little from the track in either appearance: its edge, in the
        // text colour made to stand out at 3:1 on the track, tells the choice.
        it.value().face->setBorder(selected ? NativeContrast::readable(withAlpha(primary, 0.3), colors.page,
                                                                       NativeContrast::markRatio)
                                            : QColor());
        it.value().label->setFont(
            sizedFont(it.value().label->font(), subheadlineSize, selected ? QFont::DemiBold : QFont::Normal));
        setTextColor(it.value().label, selected ? primary : withAlpha(primary, 0.55));
    }
}

void OrvSignInView::refreshNotices()
{
    using Place = SignInFlow::AuthNoticePlacement;
    const std::pair<AuthNoticeView *, Place> places[] = {{m_generalNotice, Place::general},
                                                         {m_phoneNotice, Place::phone},
                                                         {m_codeNotice, Place::code},
                                                         {m_credentialsNotice, Place::credentials}};
    // The flow decides which place, if any, the current message belongs to in this mode. A place
    // without a notice is hidden and not given an empty message, so it takes no room in the card.
    for (const auto &[view, place] : places) {
        const std::optional<QString> notice = m_flow->authNotice(place);
        if (notice)
            view->setMessage(*notice, SignInFlow::isInformationNotice(*notice));
        view->setVisible(notice.has_value());
    }
}

void OrvSignInView::refreshCodeButton()
{
    // The remaining time belongs to the number now in the flow. With 42 seconds left the text
    // reads "42 秒后重发"; at 0 or below the button returns, still disabled while the model is busy.
    const int remaining = m_flow->remainingCooldownSeconds(m_flow->phone());
    if (remaining < 1) {
        m_codeControl->setCurrentWidget(m_codeButton);
        m_codeButton->setEnabled(!m_flow->model()->busy());
    } else {
        m_countdown->setText(QString::number(remaining) + u" 秒后重发"_s);
        m_codeControl->setCurrentWidget(m_countdown);
    }
}

void OrvSignInView::refreshTopInset()
{
    QLayout *layout = m_page->layout();
    QMargins margins = layout->contentsMargins();
    const int top = int(std::lround(m_flow->columnTopInset()));
    // Setting margins makes the layout run again, so it is done only when the rounded value
    // differs. This method is reached from resizes of the scroll area, where needless layout
    // passes would add up. An inset of 30.6, for example, becomes 31.
    if (margins.top() != top) {
        margins.setTop(top);
        layout->setContentsMargins(margins);
    }
}

void OrvSignInView::refreshColors()
{
    const AuthColors colors = AuthColors::current();
    const QColor primary = palette().color(QPalette::WindowText);
    m_card->setFill(colors.card);
    m_card->setBorder(withAlpha(primary, 0.08));
    for (AuthSurface *surface : std::as_const(m_pageSurfaces))
        surface->setFill(colors.page);
    for (AuthSurface *divider : std::as_const(m_dividers))
        divider->setFill(withAlpha(primary, 0.2));
    for (QLabel *label : std::as_const(m_secondaryLabels))
        setTextColor(label, withAlpha(primary, 0.55));
    setTextColor(m_subtitle, withAlpha(primary, 0.55));
    for (AuthNoticeView *notice :
         {m_generalNotice, m_keptDraftsNotice, m_phoneNotice, m_codeNotice, m_credentialsNotice})
        notice->updateColors();
    // The mark is drawn at twice its size or more: a pixel ratio of 1.25 gives scale 2, a ratio of
    // 3 gives scale 3. It is drawn again here because its ink is part of the pixmap.
    m_mark->setPixmap(checklistMark(primary, std::max<qreal>(2, devicePixelRatioF())));
    // The submit face and the tabs get their colours there, since these depend on state as well as
    // on the appearance.
    refreshEnabled();
    // Two repaints are needed: this view paints the page colour and m_page paints the card's
    // shadow, and both read their colours while painting.
    update();
    m_page->update();
}

void OrvSignInView::updateCountdownTimer()
{
    // The countdown runs only while the code box is on screen.
    const bool run = isVisible() && m_flow->mode() != LoginMode::password;
    // A timer that is already running is left alone so that its rhythm is kept; starting it on
    // each refresh would keep pushing the next tick back. During construction the view is not yet
    // visible, so the first start comes from showEvent.
    if (run && !m_countdownTimer->isActive())
        m_countdownTimer->start();
    else if (!run)
        m_countdownTimer->stop();
}

// Focus

void OrvSignInView::applyAuthFocus()
{
    QLineEdit *target = nullptr;
    // No wanted focus is treated like a password field: in both cases none of the three plain
    // fields should hold the focus, and the password fields are handled by applyNativeAuthFocus.
    switch (m_flow->authFocus().value_or(SignInFlow::AuthFocus::password)) {
    case SignInFlow::AuthFocus::account:
        target = m_accountField;
        break;
    case SignInFlow::AuthFocus::phone:
        target = m_phoneField;
        break;
    case SignInFlow::AuthFocus::smsCode:
        target = m_codeField;
        break;
    case SignInFlow::AuthFocus::password:
    case SignInFlow::AuthFocus::confirmation:
        break;
    }
    if (target) {
        // A field hidden in this mode is not focused. The window's own focus widget is compared,
        // which is known even while the window is inactive, so a field that already has the focus
        // is not focused a second time.
        if (target->isVisible() && window()->focusWidget() != target)
            target->setFocus(Qt::OtherFocusReason);
        return;
    }
    // No text field is to hold the focus: one that does gives it up.
    QWidget *focus = window()->focusWidget();
    // Only a plain field gives up the focus here. A button or a password field that holds it is
    // left undisturbed.
    if (focus == m_accountField || focus == m_phoneField || focus == m_codeField)
        NativeTextFocusFilter::endEditing(this);
}

void OrvSignInView::applyNativeAuthFocus()
{
    const std::optional<SignInFlow::AuthFocus> focus = m_flow->nativeAuthFocus();
    // An empty optional compares unequal to both values, so at most one field is asked to take the
    // focus, and with no wish both requests are withdrawn.
    m_passwordField->setFocusRequested(focus == SignInFlow::AuthFocus::password);
    m_confirmField->setFocusRequested(focus == SignInFlow::AuthFocus::confirmation);
}

// Reports real focus moves in the three plain fields back to the flow. The password fields are not
// looked up here; they report through didEndEditing.
void OrvSignInView::focusChanged(QWidget *old, QWidget *now)
{
    using AuthFocus = SignInFlow::AuthFocus;
    const auto fieldOf = [this](QWidget *widget) -> std::optional<AuthFocus> {
        if (widget && widget == m_accountField)
            return AuthFocus::account;
        if (widget && widget == m_phoneField)
            return AuthFocus::phone;
        if (widget && widget == m_codeField)
            return AuthFocus::smsCode;
        return std::nullopt;
    };
    // The field gaining the focus is checked first. Moving from account to phone then sets the new
    // focus in one step, without an empty state between that would make applyAuthFocus end the
    // editing just begun.
    if (const std::optional<AuthFocus> taken = fieldOf(now)) {
        m_flow->setAuthFocus(taken);
        return;
    }
    const std::optional<AuthFocus> left = fieldOf(old);
    if (!left)
        return;
    if (!now && old->window()->focusWidget() == old)
        return; // only the window lost its activation: the field keeps its focus
    // Cleared only if the flow still names the field that was left. If it has meanwhile asked for
    // the confirmation field, say, the phone field losing the focus must not wipe out that newer
    // wish.
    if (m_flow->authFocus() == left)
        m_flow->setAuthFocus(std::nullopt);
}

void OrvSignInView::endEditing()
{
    // Editing ends in the active window only, as a click or a key there would end it; a control
    // that is not a text field (the mode tab or link just pressed) keeps the keyboard.
    QWidget *active = QApplication::activeWindow();
    if (active && NativeTextFocusFilter::editingWidget(active->focusWidget()))
        NativeTextFocusFilter::endEditing(active);
}

// Notices

void OrvSignInView::showNotice(const QString &)
{
    if (!isVisible())
        return;
    // Put off to the next turn of the event loop, so the handlers of the same message can first
    // show the notice in its place. With this view as context, the call is dropped if the view is
    // destroyed before then.
    QTimer::singleShot(0, this, &OrvSignInView::scrollToNotice);
}

void OrvSignInView::scrollToNotice()
{
    // A notice that has just appeared still has its old geometry until the pending layout requests
    // are handled. Delivering them now makes the position measured below the final one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    AuthNoticeView *notice = nullptr;
    // The loop does not stop at the first match: if more than one notice is showing, the last in
    // this order is scrolled to and announced. isVisibleTo asks about visibility within the page,
    // so a hidden row counts as hidden.
    for (AuthNoticeView *candidate : {m_generalNotice, m_phoneNotice, m_codeNotice, m_credentialsNotice}) {
        if (candidate->isVisibleTo(m_page))
            notice = candidate;
    }
    if (!notice)
        return; // a message this mode has no place for: nothing to show, scroll to or announce

    QScrollBar *bar = m_scrollArea->verticalScrollBar();
    const int centre = notice->mapTo(m_page, notice->rect().center()).y();
    // Puts the middle of the notice in the middle of the viewport as far as the range allows. With
    // a centre at 700 and a viewport 400 high the target is 500, cut to 300 if that is the
    // maximum; a centre at 50 gives -150, raised to the minimum.
    const int target = std::clamp(centre - m_scrollArea->viewport()->height() / 2, bar->minimum(), bar->maximum());
    // An earlier scroll still running would go on writing its own values over the new position,
    // also when the bar is set directly.
    m_scrollAnimation->stop();
    if (NativeAppearance::reduceMotion() || target == bar->value()) {
        bar->setValue(target);
    } else {
        m_scrollAnimation->setStartValue(bar->value());
        m_scrollAnimation->setEndValue(target);
        m_scrollAnimation->start();
    }

    NativeNotificationCenter::defaultCenter()->announce(notice);
}

// Events

void OrvSignInView::paintEvent(QPaintEvent *)
{
    // The scroll area's viewport and the page do not fill themselves, so this colour is the
    // background seen around the column and beneath the shadow.
    QPainter painter(this);
    painter.fillRect(rect(), AuthColors::current().page);
}

void OrvSignInView::mousePressEvent(QMouseEvent *event)
{
    // Clicks that no control took: the background, the titles, the card, the countdown.
    m_flow->dismissAuthNumberPad();
    QWidget::mousePressEvent(event);
}

bool OrvSignInView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scrollArea && event->type() == QEvent::Resize) {
        m_flow->setDesktopLoginHeight(m_scrollArea->height());
    } else if ((watched == m_card || watched == m_column)
               && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        // The old shadow lies outside the card's own rectangle, where moving the card does not
        // repaint it, so the whole page is redrawn.
        m_page->update();
    } else if (watched == m_page && event->type() == QEvent::Paint) {
        // The card's shadow: radius 16, 5 pixels down, soft towards its edge.
        QPainter painter(m_page);
        painter.setRenderHint(QPainter::Antialiasing);
        // The card's geometry is relative to the column and the painter works in page coordinates,
        // hence the shift by the column's position before the 5 pixels down.
        const QRectF card = QRectF(m_card->geometry().translated(m_column->pos())).translated(0, 5);
        const QColor shadow = AuthColors::current().shadow;
        constexpr int steps = 16;
        qreal total = 0;
        // The sixteen weights (1 - i/16)² add up to about 5.84. Dividing by that sum makes the
        // layers share the shadow's alpha between them: the innermost gets about 17 % of it, the
        // outermost under 0.1 %.
        for (int i = 0; i < steps; ++i)
            total += std::pow(1 - qreal(i) / steps, 2);
        // Each layer is a filled shape grown by i pixels, so a point close to the card is covered
        // by many layers and one 15 pixels out by a single faint one. Under the card the stack
        // comes to roughly the shadow's full alpha. The corner radius grows with the spread to
        // keep the outlines parallel.
        for (int i = steps - 1; i >= 0; --i) {
            const qreal spread = i;
            QPainterPath shape;
            shape.addRoundedRect(card.adjusted(-spread, -spread, spread, spread), 22 + spread, 22 + spread);
            painter.fillPath(shape, withAlpha(shadow, std::pow(1 - qreal(i) / steps, 2) / total));
        }
    }
    // The event always goes on to its receiver. The shadow is painted ahead of the page's own
    // paint handling, and the card, being a child widget, is drawn on top of it afterwards.
    return QWidget::eventFilter(watched, event);
}

void OrvSignInView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timer stood still while the view was hidden, so the number shown may be old; it is
    // redrawn at once and not a tick later.
    refreshCodeButton();
    updateCountdownTimer();
}

void OrvSignInView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Nothing needs redrawing while hidden. The cool-down itself is kept by the flow, so stopping
    // the timer does not lengthen it.
    m_countdownTimer->stop();
    m_scrollAnimation->stop();
}

void OrvSignInView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Text, edge and divider colours are mixed from this view's palette, so a new palette calls
    // for new colours even if the light or dark scheme has not changed.
    if (event->type() == QEvent::PaletteChange)
        refreshColors();
}
