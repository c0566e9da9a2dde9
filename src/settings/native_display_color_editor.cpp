#include "settings/native_display_color_editor.h"

#include "app/native_mac_compact_editor.h"
#include "settings/native_hex_color_field.h"

#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

NativeDisplayColorEditor::NativeDisplayColorEditor(const QString &title, const QString &hex, Save save,
                                                   QWidget *parent)
    : QWidget(parent), m_save(std::move(save))
{
    setObjectName(u"displayColorEditor"_s);
    m_field = new NativeHexColorField(u"选择颜色"_s, hex);
    m_editor = new NativeMacCompactEditor(
        title, false, [this] { Q_EMIT dismissRequested(); }, [this] { submit(); },
        NativeMacCompactEditor::defaultWidth, m_field, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    connect(m_field, &NativeHexColorField::hexChanged, this, &NativeDisplayColorEditor::refresh);
    refresh();
}

QString NativeDisplayColorEditor::hex() const
{
    return m_field->hex();
}

bool NativeDisplayColorEditor::canSave() const
{
    return !m_saving && NativeHexColorField::isValidColorText(hex());
}

QCoro::Task<> NativeDisplayColorEditor::submit()
{
    if (!canSave() || !m_save)
        co_return;
    QPointer<NativeDisplayColorEditor> self(this);
    const Save save = m_save;
    const QString text = hex();
    m_saving = true;
    refresh();
    const bool saved = co_await save(text);
    if (!self)
        co_return;
    if (saved)
        Q_EMIT dismissRequested();
    if (!self)
        co_return;
    m_saving = false;
    refresh();
}

void NativeDisplayColorEditor::refresh()
{
    m_editor->setCanSave(canSave());
}
