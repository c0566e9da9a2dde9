/*
 * Wraps an editor widget in a window-modal dialog with a message bar below it. The bar is filled
 * once on construction and again whenever the model reports a change, both through
 * refreshMessage(). Hiding passes through setVisible(), which announces it first.
 */
#include "controls/native_settings_sheet.h"

#include "controls/native_account_style.h"
#include "model/orv_model.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int sheetMessageFontSize = 11;
constexpr int barPadding = 8;

} // namespace

NativeSettingsSheet::NativeSettingsSheet(const QString &id, QWidget *editor, OrvModel *model, QWidget *parent)
    : QDialog(parent), m_id(id), m_model(model), m_editor(editor)
{
    setObjectName(u"settingsSheet"_s);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Ties the dialog to its size hint, so it grows and shrinks as the bar comes and goes, and the
    // user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    editor->setParent(this);
    layout->addWidget(editor);

    m_bar = new QWidget(this);
    m_bar->setObjectName(u"sheetMessageBar"_s);
    m_bar->setAutoFillBackground(true);
    m_bar->setBackgroundRole(QPalette::AlternateBase);
    auto *barLayout = new QVBoxLayout(m_bar);
    barLayout->setContentsMargins(barPadding, barPadding, barPadding, barPadding);
    m_message = NativeAccountStyle::plainLabel(QString(), NativeAccountStyle::sizedFont(font(), sheetMessageFontSize), m_bar);
    m_message->setObjectName(u"sheetMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    barLayout->addWidget(m_message);
    layout->addWidget(m_bar);

    if (m_model)
        connect(m_model, &OrvModel::messageChanged, this, &NativeSettingsSheet::refreshMessage);
    refreshMessage();
}

void NativeSettingsSheet::refreshMessage()
{
    // Without a model, or after it is destroyed, there is no message and the bar hides. A message
    // that is present but empty still shows the bar.
    const std::optional<QString> message = m_model ? m_model->message() : std::nullopt;
    m_message->setText(message.value_or(QString()));
    m_bar->setVisible(message.has_value());
}

void NativeSettingsSheet::setVisible(bool visible)
{
    // Hiding a sheet that is not visible emits nothing. The signal must come before the base call,
    // while the window is still up.
    if (!visible && isVisible())
        Q_EMIT aboutToHide();
    QDialog::setVisible(visible);
}
