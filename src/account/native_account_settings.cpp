/*
 * Lets the user change display name, login account and password in one form, and opens the
 * phone-change and deletion screens from it. The build functions create the widgets once; field
 * edits and model signals then lead to refresh, which recomputes the message, the password rules
 * and the save button. save sends the login change first and the name second, and asks to be
 * dismissed only when the needed steps have succeeded. Pushed screens sit on a QStackedWidget
 * above the form page, with one entry in m_path for each, so push and pop must change both
 * together.
 */
#include "account/native_account_settings.h"

#include "account/native_account_deletion.h"
#include "account/native_password_rules.h"
#include "account/native_phone_change.h"
#include "controls/native_accessible_roles.h"
#include "controls/native_account_panel.h"
#include "controls/native_account_style.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_keyboard_focus.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_text_field_length.h"
#include "model/orv_model.h"
#include "model/text_limits.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace NativeAccountStyle;

namespace {

// Sizes of the page (pixels).
constexpr int settingsTitleFontSize = 18;
constexpr int subtitleFontSize = 11;
constexpr int cardTitleFontSize = 12;
constexpr int fieldFontSize = 13;
constexpr int captionFontSize = 11;
constexpr int settingsFootnoteFontSize = 10;
constexpr int barHorizontalPadding = 22;
constexpr int headerVerticalPadding = 12;
constexpr int footerVerticalPadding = 10;
constexpr int contentVerticalPadding = 14;
constexpr int contentSpacing = 14;
constexpr int cardSpacing = 7;
constexpr int boxHorizontalPadding = 12;
constexpr int boxVerticalPadding = 10;
constexpr int boxSpacing = 6;
constexpr qreal boxRadius = 9;
constexpr qreal boxStrokeOpacity = 0.07;
constexpr int fieldLabelWidth = 76;
constexpr int fieldSpacing = 10;
constexpr int fieldMinimumHeight = 25;
// 76 + 10 = 86 pixels, which puts a caption's text under the controls of fieldRow instead of under
// their titles.
constexpr int captionIndent = fieldLabelWidth + fieldSpacing;
constexpr int closeButtonSize = 24;
constexpr int closeSymbolSize = 10;
constexpr qreal closeCircleOpacity = 0.06;
constexpr qreal dividerOpacity = 0.12;

const QString noAccountText = u"—"_s;
const QString noPhoneText = u"暂时无法读取绑定号码"_s;

// Takes letters of any script: a Chinese character is Letter_Other and counts. Combining marks and
// letter-like numbers do not.
bool isLetter(QChar::Category category)
{
    switch (category) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return true;
    default:
        return false;
    }
}

// Spaces, control characters and combining marks fall to the default, so they add no kind of their
// own in passwordMixValid.
bool isPunctuationOrSymbol(QChar::Category category)
{
    switch (category) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Open:
    case QChar::Punctuation_Close:
    case QChar::Punctuation_InitialQuote:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

// The close control: the cross in a faint circle, 24 by 24.
QPixmap closeSymbol(const QWidget *widget)
{
    // Drawn at double size or more: a ratio of 1 or 2 gives 48 by 48 pixels, a ratio of 3 gives 72
    // by 72. The icon still measures 24 by 24 in layout units.
    const qreal scale = qMax<qreal>(widget->devicePixelRatioF(), 2);
    QPixmap pixmap(QSize(closeButtonSize, closeButtonSize) * scale);
    // Set before the painter opens, so that the coordinates below count layout units and not
    // device pixels.
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(primary(widget, closeCircleOpacity));
    painter.drawEllipse(QRectF(0, 0, closeButtonSize, closeButtonSize));
    // (24 - 10) / 2 = 7 on each side centres the cross in the circle.
    const qreal offset = (closeButtonSize - closeSymbolSize) / 2.0;
    painter.drawPixmap(QPointF(offset, offset),
                       symbol(Symbol::xmark, closeSymbolSize, secondary(widget), widget->devicePixelRatioF()));
    return pixmap;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    // The mark by which refreshColors finds these lines. The type alone would not do, because
    // labels and the scroll area are QFrames too.
    line->setProperty("accountDivider", true);
    return line;
}

} // namespace

NativeAccountSettings::NativeAccountSettings(OrvModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(u"accountSettings"_s);
    setWindowTitle(u"信息管理"_s);
    // Ending editing parks the focus here when this is the window; it reads by its title then.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(windowTitle());
    build();
    if (m_model) {
        // A new profile redraws the account, phone and card visibility but leaves the name field
        // alone, so a name being typed is not overwritten. refreshProfile ends in refresh, so it
        // covers everything the second connection does.
        connect(m_model, &OrvModel::profileChanged, this, &NativeAccountSettings::refreshProfile);
        connect(m_model, &OrvModel::messageChanged, this, &NativeAccountSettings::refresh);
    }
    // The name field is filled before the last refresh, so nameChanged compares equal and the save
    // button starts out disabled.
    refreshColors();
    rootShown();
    refreshProfile();
}

NativeAccountSettings::~NativeAccountSettings() = default;

// Rules

bool NativeAccountSettings::passwordLengthValid(const QString &password)
{
    // The same limit supplies the numbers shown by refreshRules, so the rule's text and its test
    // change together.
    return TextLimits::fits(TextLimits::newPassword, password);
}

bool NativeAccountSettings::passwordMixValid(const QString &password)
{
    bool letters = false;
    bool digits = false;
    bool symbols = false;
    // Walks whole code points. An emoji stored as a surrogate pair is then one Symbol_Other; its
    // two halves taken singly would match none of the kinds.
    for (const char32_t scalar : password.toUcs4()) {
        const QChar::Category category = QChar::category(scalar);
        if (isLetter(category))
            letters = true;
        else if (category == QChar::Number_DecimalDigit)
            digits = true;
        else if (isPunctuationOrSymbol(category))
            symbols = true;
    }
    // Two of the three kinds are enough: "abc123" has letters and digits and passes, "abcdef" has
    // one kind and fails, and an empty password has none.
    return int(letters) + int(digits) + int(symbols) >= 2;
}

bool NativeAccountSettings::confirmationMatches(const QString &password, const QString &confirmation)
{
    // Two empty fields do not count as a match, so the rule is not met before anything is typed.
    // The comparison is exact, with no trimming.
    return !password.isEmpty() && confirmation == password;
}

bool NativeAccountSettings::nameChanged() const
{
    // A missing profile and a profile without a custom name both read as an empty name, so an
    // empty field is then no change. With the custom name "Ann", the text "Ann " is no change
    // either, while an emptied field is one.
    const std::optional<OrvProfile> profile = m_model ? m_model->profile() : std::nullopt;
    const QString custom = profile ? profile->customDisplayName.value_or(QString()) : QString();
    return m_username->text().trimmed() != custom;
}

bool NativeAccountSettings::editingPassword() const
{
    // Text in either field counts. A confirmation typed without a new password therefore keeps
    // saving blocked until it is removed or the pair is completed.
    return !m_password->text().isEmpty() || !m_confirmation->text().isEmpty();
}

bool NativeAccountSettings::credentialChange() const
{
    // An account of spaces only counts as left blank, but passwords are not trimmed, so a password
    // of spaces is an edit.
    return !m_account->text().trimmed().isEmpty() || editingPassword();
}

bool NativeAccountSettings::saveDisabled() const
{
    // Comes first, so a running save blocks another one whatever the fields hold.
    if (m_saving)
        return true;
    const bool credentials = credentialChange();
    if (!nameChanged() && !credentials)
        return true;
    if (TextLimits::tooLong(TextLimits::displayName, m_username->text()))
        return true;
    // The current password is needed for a new account or a new password; a change of the display
    // name alone goes through without it.
    if (credentials && m_current->text().isEmpty())
        return true;
    const QString password = m_password->text();
    // The password rules apply only when a password is being edited. With a new account, the
    // current password and both new-password fields empty, this returns false and the save may go
    // ahead.
    return editingPassword()
           && !(passwordLengthValid(password) && passwordMixValid(password)
                && confirmationMatches(password, m_confirmation->text()));
}

// Layout

void NativeAccountSettings::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(u"accountNavigation"_s);
    outer->addWidget(m_stack);

    m_root = new QWidget;
    m_root->setObjectName(u"accountRoot"_s);
    auto *root = new QVBoxLayout(m_root);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    // Only this part stretches and scrolls; the header and the footer with the save button stay in
    // view.
    root->addWidget(buildContent(), 1);
    root->addWidget(buildFooter());
    // Lets eventFilter see the page's Show events, which refill the name field. It is installed
    // before the page joins the stack, so the first showing is seen as well.
    m_root->installEventFilter(this);
    m_stack->addWidget(m_root);
}

QWidget *NativeAccountSettings::buildHeader()
{
    auto *box = new QWidget;
    auto *outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new QWidget(box);
    bar->setObjectName(u"accountHeaderBar"_s);
    bar->setAutoFillBackground(true);
    // The bars, secondary labels and boxes are collected in lists while building, because
    // refreshColors recolours just what it finds there. A new one left out of its list would keep
    // its old colours after a palette change.
    m_bars.append(bar);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(barHorizontalPadding, headerVerticalPadding, barHorizontalPadding, headerVerticalPadding);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    QLabel *title = plainLabel(u"信息管理"_s, sizedFont(font(), settingsTitleFontSize, QFont::DemiBold), bar);
    title->setObjectName(u"accountTitle"_s);
    NativeAccessibleRoles::markHeading(title);
    titles->addWidget(title);
    QLabel *subtitle = plainLabel(u"管理显示名称和登录方式"_s, sizedFont(font(), subtitleFontSize), bar);
    subtitle->setObjectName(u"accountSubtitle"_s);
    m_secondaryLabels.append(subtitle);
    titles->addWidget(subtitle);
    row->addLayout(titles);
    row->addStretch(1);

    m_closeButton = new NativeInteractivePlainButtonStyle(bar);
    m_closeButton->setObjectName(u"accountCloseButton"_s);
    m_closeButton->setFixedSize(closeButtonSize, closeButtonSize);
    m_closeButton->setIconSize(QSize(closeButtonSize, closeButtonSize));
    m_closeButton->setAccessibleName(u"关闭"_s);
    connect(m_closeButton, &QAbstractButton::clicked, this, &NativeAccountSettings::dismissRequested);
    row->addWidget(m_closeButton, 0, Qt::AlignVCenter);

    outer->addWidget(bar);
    outer->addWidget(divider(box));
    return box;
}

QWidget *NativeAccountSettings::buildContent()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(u"desktopAccountContent"_s);
    scroll->setFrameShape(QFrame::NoFrame);
    // The page follows the width of the viewport, so the captions wrap and no horizontal scroll
    // bar is needed.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // It scrolls to the control with the keyboard; it is no Tab stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);

    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(barHorizontalPadding, contentVerticalPadding, barHorizontalPadding,
                               contentVerticalPadding);
    column->setSpacing(contentSpacing);

    // 个人资料
    m_username = textField(u"usernameField"_s, u"用户名"_s, u"留空则使用登录账号"_s);
    column->addWidget(card(u"个人资料"_s, u"profileCard"_s,
                           {fieldRow(u"用户名"_s, m_username), caption(u"用于桌面挂件显示，不影响登录。"_s)}));

    // 账号与密码
    m_loginAccount = plainLabel(QString(), sizedFont(font(), fieldFontSize, QFont::Medium));
    m_loginAccount->setObjectName(u"loginAccountLabel"_s);
    m_loginAccount->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_account = textField(u"newAccountField"_s, u"新账号"_s, u"留空不修改"_s);
    auto *dividerBox = new QWidget;
    auto *dividerLayout = new QVBoxLayout(dividerBox);
    dividerLayout->setContentsMargins(0, 1, 0, 1);
    dividerLayout->addWidget(divider(dividerBox));
    m_current = textField(u"currentPasswordField"_s, u"当前密码"_s, u"修改账号或密码时填写"_s, true);
    m_password = textField(u"newPasswordField"_s, u"新密码"_s, u"留空不修改"_s, true);
    m_confirmation = textField(u"confirmPasswordField"_s, u"确认新密码"_s, u"再次输入新密码"_s, true);
    auto *rulesBox = new QWidget;
    auto *rulesLayout = new QVBoxLayout(rulesBox);
    rulesLayout->setContentsMargins(0, 2, 0, 0);
    m_rules = new NativePasswordRules(rulesBox);
    rulesLayout->addWidget(m_rules);
    column->addWidget(card(u"账号与密码"_s, u"credentialsCard"_s,
                           {fieldRow(u"登录账号"_s, m_loginAccount), fieldRow(u"新账号"_s, m_account), dividerBox,
                            fieldRow(u"当前密码"_s, m_current), fieldRow(u"新密码"_s, m_password),
                            fieldRow(u"确认新密码"_s, m_confirmation), rulesBox,
                            caption(u"修改账号或密码后，其他设备需要重新登录。"_s)}));

    // 绑定手机号
    auto *phoneRow = new QWidget;
    auto *phoneLayout = new QHBoxLayout(phoneRow);
    phoneLayout->setContentsMargins(0, 0, 0, 0);
    m_maskedPhone = plainLabel(QString(), sizedFont(font(), fieldFontSize, QFont::Medium), phoneRow);
    m_maskedPhone->setObjectName(u"maskedPhoneLabel"_s);
    m_secondaryLabels.append(m_maskedPhone);
    phoneLayout->addWidget(m_maskedPhone);
    phoneLayout->addStretch(1);
    m_changePhoneButton = new QPushButton(u"更换手机号"_s, phoneRow);
    m_changePhoneButton->setObjectName(u"changePhoneButton"_s);
    makeSmall(m_changePhoneButton);
    nativePointerFeedback(m_changePhoneButton);
    connect(m_changePhoneButton, &QPushButton::clicked, this, [this] { push(Route::phoneChange); });
    phoneLayout->addWidget(m_changePhoneButton);
    column->addWidget(card(u"绑定手机号"_s, u"phoneCard"_s, {phoneRow}));

    // 账号管理
    m_deleteButton = new QPushButton(u"删除账号"_s);
    m_deleteButton->setObjectName(u"openAccountDeletionButton"_s);
    makeSmall(m_deleteButton);
    makeDestructive(m_deleteButton);
    nativePointerFeedback(m_deleteButton);
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { push(Route::deleteAccount); });
    // Kept in a member so that refreshProfile can hide the whole card, heading included, when
    // there is no profile.
    m_managementCard = card(u"账号管理"_s, u"managementCard"_s, {m_deleteButton});
    column->addWidget(m_managementCard);

    m_message = plainLabel(QString(), sizedFont(font(), settingsFootnoteFontSize));
    m_message->setObjectName(u"accountMessageLabel"_s);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_secondaryLabels.append(m_message);
    column->addWidget(m_message);
    column->addStretch(1);

    // Connected after the fields, rules and message exist. refresh also uses the save button,
    // which buildFooter creates later, so no field text may change between this point and the end
    // of build.
    for (QLineEdit *field : {m_username, m_account, m_current, m_password, m_confirmation})
        connect(field, &QLineEdit::textChanged, this, &NativeAccountSettings::refresh);

    scroll->setWidget(page);
    return scroll;
}

QWidget *NativeAccountSettings::buildFooter()
{
    auto *box = new QWidget;
    auto *outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(divider(box));
    auto *bar = new QWidget(box);
    bar->setObjectName(u"accountFooterBar"_s);
    bar->setAutoFillBackground(true);
    m_bars.append(bar);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(barHorizontalPadding, footerVerticalPadding, barHorizontalPadding, footerVerticalPadding);
    row->addStretch(1);
    m_saveButton = new QPushButton(u"保存"_s, bar);
    m_saveButton->setObjectName(u"saveAccountButton"_s);
    makeSmall(m_saveButton);
    makeProminent(m_saveButton);
    nativePointerFeedback(m_saveButton);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    row->addWidget(m_saveButton);
    outer->addWidget(bar);
    return box;
}

QWidget *NativeAccountSettings::card(const QString &title, const QString &objectName, const QList<QWidget *> &content)
{
    auto *card = new QWidget;
    card->setObjectName(objectName);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(cardSpacing);
    QLabel *heading = plainLabel(title, sizedFont(font(), cardTitleFontSize, QFont::DemiBold), card);
    NativeAccessibleRoles::markHeading(heading);
    m_secondaryLabels.append(heading);
    layout->addWidget(heading);
    auto *box = new NativeAccountPanel(boxRadius, card);
    // refreshColors casts the entries of this list back to NativeAccountPanel without a check, so
    // nothing else may be added to it.
    m_boxes.append(box);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(boxHorizontalPadding, boxVerticalPadding, boxHorizontalPadding, boxVerticalPadding);
    boxLayout->setSpacing(boxSpacing);
    // Every piece of content takes the full width; a lone button keeps its own.
    for (QWidget *widget : content)
        boxLayout->addWidget(widget, 0, qobject_cast<QPushButton *>(widget) ? Qt::AlignLeft : Qt::Alignment());
    layout->addWidget(box);
    return card;
}

QWidget *NativeAccountSettings::fieldRow(const QString &label, QWidget *control)
{
    auto *row = new QWidget;
    row->setMinimumHeight(fieldMinimumHeight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(fieldSpacing);
    QLabel *title = plainLabel(label, sizedFont(font(), fieldFontSize), row);
    // One fixed width for the titles lines up the controls of all rows; captionIndent is computed
    // from the same number.
    title->setFixedWidth(fieldLabelWidth);
    layout->addWidget(title);
    // textField and the account label create their widgets without a parent, so the row takes
    // ownership here.
    control->setParent(row);
    layout->addWidget(control, 1);
    return row;
}

QLineEdit *NativeAccountSettings::textField(const QString &objectName, const QString &label,
                                            const QString &placeholder, bool secure)
{
    auto *field = new QLineEdit;
    NativeTextFieldLength::takeWholeText(field);
    field->setObjectName(objectName);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(label);
    field->setFont(sizedFont(field->font(), fieldFontSize));
    if (secure)
        field->setEchoMode(QLineEdit::Password);
    return field;
}

QLabel *NativeAccountSettings::caption(const QString &text)
{
    QLabel *label = plainLabel(text, sizedFont(font(), captionFontSize));
    label->setWordWrap(true);
    label->setContentsMargins(captionIndent, 0, 0, 0);
    m_secondaryLabels.append(label);
    return label;
}

// Drawing the state

void NativeAccountSettings::refresh()
{
    // Called on each edit through textChanged, so it only reads the fields; writing to one here
    // could call it again from within.
    const std::optional<QString> message = m_model ? m_model->message() : std::nullopt;
    m_message->setText(message.value_or(QString()));
    m_message->setVisible(message.has_value());
    refreshRules();
    refreshSaveButton();
}

void NativeAccountSettings::refreshProfile()
{
    const std::optional<OrvProfile> profile = m_model ? m_model->profile() : std::nullopt;
    m_loginAccount->setText(profile ? profile->account : noAccountText);
    const std::optional<QString> masked = profile ? profile->maskedPhone : std::nullopt;
    m_maskedPhone->setText(masked.value_or(noPhoneText));
    // The number can be changed only when a bound one is known. Otherwise the label shows the
    // fallback text and the button is gone.
    m_changePhoneButton->setVisible(masked.has_value());
    m_managementCard->setVisible(profile.has_value());
    // Without a profile the deletion destination is empty.
    if (!profile && !m_path.isEmpty() && m_path.last() == Route::deleteAccount
        && qobject_cast<NativeAccountDeletion *>(currentScreen())) {
        // Popping and pushing the same route swaps the screen: with the profile gone, push builds
        // the empty destination. That one is a plain QWidget, so the cast above fails for it and a
        // further signal without a profile does not rebuild it.
        pop();
        push(Route::deleteAccount);
    }
    refresh();
}

void NativeAccountSettings::refreshRules()
{
    const QString password = m_password->text();
    const QString confirmation = m_confirmation->text();
    const bool matches = confirmationMatches(password, confirmation);
    // The maximum is dereferenced without a test, so the new-password limit must have one.
    m_rules->setRule(NativePasswordRules::length,
                     u"%1–%2 个字符"_s.arg(TextLimits::newPassword.minimum).arg(*TextLimits::newPassword.maximum),
                     passwordLengthValid(password));
    m_rules->setRule(NativePasswordRules::mix, u"字母、数字、符号至少包含两种"_s, passwordMixValid(password));
    // The mismatch text waits until something is typed in the confirmation. With that field still
    // empty the rule keeps its normal wording and is merely unmet.
    m_rules->setRule(NativePasswordRules::match,
                   !confirmation.isEmpty() && !matches ? u"两次密码不一致"_s : u"两次密码一致"_s, matches);
}

void NativeAccountSettings::refreshSaveButton()
{
    m_saveButton->setEnabled(!saveDisabled());
}

void NativeAccountSettings::refreshColors()
{
    const QColor secondaryColor = secondary(this);
    for (QLabel *label : std::as_const(m_secondaryLabels))
        setTextColor(label, secondaryColor);
    // The fill and stroke come from this widget's palette and are stored in each panel, so they
    // have to be handed out again whenever the palette changes.
    const QColor fill = palette().color(QPalette::Base);
    const QColor stroke = primary(this, boxStrokeOpacity);
    for (QWidget *box : std::as_const(m_boxes))
        static_cast<NativeAccountPanel *>(box)->setColors(fill, stroke);
    for (QWidget *bar : std::as_const(m_bars)) {
        QPalette barPalette = bar->palette();
        // The bars paint their own background, so they are given the page's window colour
        // explicitly.
        barPalette.setColor(QPalette::Window, palette().color(QPalette::Window));
        bar->setPalette(barPalette);
    }
    const QColor line = primary(this, dividerOpacity);
    // Searches the whole tree, pushed screens included, and skips each frame that divider did not
    // mark.
    for (QFrame *frame : findChildren<QFrame *>()) {
        if (!frame->property("accountDivider").toBool())
            continue;
        QPalette linePalette = frame->palette();
        linePalette.setColor(QPalette::Window, line);
        frame->setPalette(linePalette);
    }
    m_closeButton->setIcon(QIcon(closeSymbol(this)));
    makeDestructive(m_deleteButton);
}

void NativeAccountSettings::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Before build has made the page there is nothing to colour, and the constructor does the
    // first round itself. The palettes set on child widgets in refreshColors send their events to
    // those children, so this does not loop.
    if (event->type() == QEvent::PaletteChange && m_root)
        refreshColors();
}

bool NativeAccountSettings::eventFilter(QObject *watched, QEvent *event)
{
    // The page is shown again when a pushed screen is popped. An unsaved name is then replaced by
    // the profile's, while the account and password fields keep their text.
    if (watched == m_root && event->type() == QEvent::Show)
        rootShown();
    return QWidget::eventFilter(watched, event);
}

void NativeAccountSettings::rootShown()
{
    const std::optional<OrvProfile> profile = m_model ? m_model->profile() : std::nullopt;
    m_username->setText(profile ? profile->customDisplayName.value_or(QString()) : QString());
}

// Navigation

QWidget *NativeAccountSettings::currentScreen() const
{
    return m_stack->currentWidget();
}

void NativeAccountSettings::push(Route route)
{
    QWidget *screen = nullptr;
    const std::optional<OrvProfile> profile = m_model ? m_model->profile() : std::nullopt;
    // This route opens with or without a profile; the deletion below needs one, because it takes
    // the account name from it.
    if (route == Route::phoneChange) {
        auto *phoneChange = new NativePhoneChange(m_model);
        connect(phoneChange, &NativePhoneChange::dismissRequested, this, &NativeAccountSettings::pop);
        screen = phoneChange;
    } else if (profile) {
        // The running deletion holds its own copy of this callback, which may therefore run after
        // this page is destroyed. The QPointer is null by then and the signal is skipped.
        QPointer<NativeAccountSettings> self(this);
        auto *deletion = new NativeAccountDeletion(m_model, profile->account, [self] {
            if (self)
                Q_EMIT self->dismissRequested();
        });
        connect(deletion, &NativeAccountDeletion::dismissRequested, this, &NativeAccountSettings::pop);
        screen = deletion;
    } else {
        // An empty destination, with only the way back.
        screen = new QWidget;
        screen->setObjectName(u"emptyDestination"_s);
        auto *layout = new QVBoxLayout(screen);
        layout->setContentsMargins(16, 16, 16, 16);
        auto *back = backButton(u"emptyDestinationBackButton"_s, screen);
        connect(back, &QAbstractButton::clicked, this, &NativeAccountSettings::pop);
        layout->addWidget(back, 0, Qt::AlignLeft | Qt::AlignTop);
        layout->addStretch(1);
    }
    // The stack holds the form page at index 0 and one screen for each entry of m_path, so its
    // count is always the length of m_path plus one. pop relies on this.
    m_path.append(route);
    m_stack->addWidget(screen);
    m_stack->setCurrentWidget(screen);
    // The pushed screen takes the keyboard in its first field (its way back without one).
    if (isVisible())
        NativeKeyboardFocus::give(NativeKeyboardFocus::firstField(screen));
}

void NativeAccountSettings::pop()
{
    if (m_path.isEmpty())
        return;
    // The top screen is the last one in the stack. With one screen pushed the count is 2: index 1
    // is removed, the count drops to 1 and the form page at index 0 becomes current.
    QWidget *screen = m_stack->widget(m_stack->count() - 1);
    const Route route = m_path.takeLast();
    // removeWidget leaves the screen a child of the stack and does not delete it, so hiding and
    // deleting it is up to the lines below.
    m_stack->removeWidget(screen);
    screen->hide();
    // A request of the screen may still be on its way back to it.
    screen->deleteLater();
    m_stack->setCurrentIndex(m_stack->count() - 1);
    // The keyboard goes back to the button that opened the screen.
    if (isVisible() && m_path.isEmpty()) {
        // The opener may have been hidden meanwhile, for instance the deletion button after the
        // profile went away. The first field of the page takes the keyboard then.
        QWidget *opener = route == Route::phoneChange ? static_cast<QWidget *>(m_changePhoneButton) : m_deleteButton;
        NativeKeyboardFocus::give(opener->isVisible() ? opener : NativeKeyboardFocus::firstField(m_root));
    }
}

// Saving

orv::GuardedTask<> NativeAccountSettings::save()
{
    QPointer<OrvModel> model = m_model;
    // saveDisabled includes m_saving, so a second call during a running save ends here without
    // sending anything.
    if (saveDisabled() || !model)
        co_return;
    // Only the save button is locked for the duration. The fields stay open to edits, so what is
    // sent has to be copied out of them before each wait.
    m_saving = true;
    refreshSaveButton();

    if (credentialChange()) {
        // Either value may be empty: a new account alone goes out with an empty password, and a
        // new password alone with an empty account.
        const QString account = m_account->text().trimmed();
        const QString current = m_current->text();
        const QString password = m_password->text();
        const bool updated = co_await model->updateLogin(account, current, password);
        // On a refusal the fields keep their text, so the user can correct it and save again. The
        // model may also have been destroyed during the wait, and the name step below still needs
        // it.
        if (!updated || !model) {
            m_saving = false;
            refresh();
            co_return;
        }
        // The login change is done, so its fields are emptied and credentialChange turns false. If
        // the name step then fails, the next save sends only the name instead of repeating the
        // login change.
        m_account->clear();
        m_current->clear();
        m_password->clear();
        m_confirmation->clear();
    }

    // Against the profile the login change may have put in place, with the name as it reads now.
    if (nameChanged()) {
        const QString name = m_username->text().trimmed();
        const bool named = co_await model->updateDisplayName(name);
        // The login change made above is not undone. The page stays open with the typed name,
        // ready for another try.
        if (!named) {
            m_saving = false;
            refresh();
            co_return;
        }
    }

    // The host may delete the screen at once.
    const QPointer<NativeAccountSettings> kept(this);
    Q_EMIT dismissRequested();
    if (!kept)
        co_return;
    // Reached when the host keeps the page after the signal; lowering the flag makes the form
    // usable again the next time it is shown.
    m_saving = false;
    refresh();
}
