#include "controls/native_mac_compact_editor.h"

#include "controls/native_pointer_feedback.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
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

// A key of the button's window that clicks the button at once.
void bindKey(QPushButton *button, Qt::Key key)
{
    auto *shortcut = new QShortcut(QKeySequence(key), button);
    QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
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
    bindKey(m_cancelButton, Qt::Key_Escape);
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
    // Return and the keypad's Enter are the default action. A disabled button
    // does not click, so they do nothing while saving is not allowed.
    bindKey(m_saveButton, Qt::Key_Return);
    bindKey(m_saveButton, Qt::Key_Enter);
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
    if (content)
        m_layout->insertWidget(1, content);
}
