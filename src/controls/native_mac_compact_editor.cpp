#include "controls/native_mac_compact_editor.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_keyboard_focus.h"
#include "controls/native_pointer_feedback.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int spacing = 14;
constexpr int padding = 18;
constexpr int buttonSpacing = 8;
constexpr int bodyFontSize = 12;
constexpr int titleFontSize = 15;

// The buttons are drawn a size smaller than usual.
void makeSmall(QPushButton *button)
{
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(false);
    button->setMinimumHeight(0);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The last widget inside `root` that Tab can reach, in the window's focus chain.
QWidget *lastStop(QWidget *root)
{
    QWidget *last = nullptr;
    for (QWidget *widget = root->nextInFocusChain(); widget && widget != root; widget = widget->nextInFocusChain()) {
        if (root->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus))
            last = widget;
    }
    return last;
}

} // namespace

NativeMacCompactEditor::NativeMacCompactEditor(const QString &title, bool canSave,
                                               std::function<void()> cancel, std::function<void()> save,
                                               int width, QWidget *content, QWidget *parent)
    : QFrame(parent), m_cancel(std::move(cancel)), m_save(std::move(save))
{
    setObjectName(QStringLiteral("compactEditor"));
    QFont body = font();
    body.setPixelSize(bodyFontSize);
    setFont(body);
    setFixedWidth(width);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(spacing);

    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("compactEditorTitle"));
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = body;
    titleFont.setPixelSize(titleFontSize);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    NativeAccessibleRoles::markHeading(m_title);
    m_layout->addWidget(m_title);

    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("compactEditorDivider"));
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    m_layout->addWidget(divider);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(buttonSpacing);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);

    m_cancelButton = new QPushButton(QStringLiteral("取消"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    makeSmall(m_cancelButton);
    nativePointerFeedback(m_cancelButton);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_cancel)
            m_cancel();
    });
    buttons->addWidget(m_cancelButton, 0, Qt::AlignVCenter);

    m_saveButton = new QPushButton(QStringLiteral("保存"), this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    makeSmall(m_saveButton);
    // The prominent look: the accent colour behind white text.
    QPalette prominent = m_saveButton->palette();
    prominent.setColor(QPalette::Active, QPalette::Button, prominent.color(QPalette::Active, QPalette::Highlight));
    prominent.setColor(QPalette::Inactive, QPalette::Button,
                       prominent.color(QPalette::Inactive, QPalette::Highlight));
    prominent.setColor(QPalette::Active, QPalette::ButtonText,
                       prominent.color(QPalette::Active, QPalette::HighlightedText));
    prominent.setColor(QPalette::Inactive, QPalette::ButtonText,
                       prominent.color(QPalette::Inactive, QPalette::HighlightedText));
    m_saveButton->setPalette(prominent);
    // The default action: Return on a dialog holding the panel presses it too.
    m_saveButton->setDefault(true);
    // The highlight follows the panel, not the button's own disabling.
    nativePointerFeedback(m_saveButton)->setEnabledSource(this);
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        if (m_canSave && m_save)
            m_save();
    });
    buttons->addWidget(m_saveButton, 0, Qt::AlignVCenter);
    m_layout->addLayout(buttons);

    setCanSave(canSave);
    setContent(content);
}

QString NativeMacCompactEditor::title() const
{
    return m_title->text();
}

void NativeMacCompactEditor::setTitle(const QString &title)
{
    m_title->setText(title);
}

void NativeMacCompactEditor::setCanSave(bool canSave)
{
    m_canSave = canSave;
    m_saveButton->setEnabled(canSave);
}

void NativeMacCompactEditor::setContent(QWidget *content)
{
    if (m_content == content)
        return;
    delete m_content.data();
    m_content = content;
    if (!content)
        return;
    m_layout->insertWidget(1, content);
    // The fields come before the buttons, as they are shown.
    if (QWidget *last = lastStop(content)) {
        QWidget::setTabOrder(last, m_cancelButton);
        QWidget::setTabOrder(m_cancelButton, m_saveButton);
    }
}

bool NativeMacCompactEditor::handleKey(const QKeyEvent *event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Only while the keyboard is here: in the panel, or on the window itself once editing ended.
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != m_host && !isAncestorOf(focus))
        return false;
    switch (event->key()) {
    case Qt::Key_Escape:
        m_cancelButton->click();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A push button with the keyboard is pressed, as Qt's auto-default buttons are; any other
        // control (a field, a swatch, a check box) leaves Return to the default action.
        auto *focused = qobject_cast<QPushButton *>(focus);
        // A disabled button does not click: nothing happens while saving is not allowed.
        (focused && isAncestorOf(focused) ? focused : m_saveButton)->click();
        return true;
    }
    default:
        return false;
    }
}

bool NativeMacCompactEditor::eventFilter(QObject *watched, QEvent *event)
{
    // A key reaches the window when its target (a field, a button, the window) did not use it.
    if (watched == m_host && event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

void NativeMacCompactEditor::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (m_host != window()) {
        if (m_host)
            m_host->removeEventFilter(this);
        m_host = window();
        m_host->installEventFilter(this);
    }
    if (m_shown)
        return;
    m_shown = true;
    // The window takes the keyboard into the first field when it is activated.
    if (QWidget *field = NativeKeyboardFocus::firstField(m_content ? m_content.data() : this)) {
        if (auto *line = qobject_cast<QLineEdit *>(field))
            line->selectAll();
        field->setFocus(Qt::OtherFocusReason);
    }
}
