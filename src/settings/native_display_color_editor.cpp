/*
 * Wraps one hex colour field in a compact editor frame and saves its text through the caller's
 * action. The field's hexChanged() runs refresh(), which passes canSave() to the frame, while
 * submit() hands the saving flag and three steps to NativeEditorSave::run.
 */
#include "settings/native_display_color_editor.h"

#include "controls/native_mac_compact_editor.h"
#include "settings/native_editor_save.h"
#include "settings/native_hex_color_field.h"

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
    // Sets the save state for the starting text, since the field emits no hexChanged() for the
    // text it was built with.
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

orv::GuardedTask<> NativeDisplayColorEditor::submit()
{
    if (!canSave() || !m_save)
        co_return;
    // The text is read once, here, so an edit made during the save is not part of it.
    NativeEditorSave::Steps steps{[this] { refresh(); },
                                  [save = m_save, text = hex()] { return save(text); },
                                  [this] { Q_EMIT dismissRequested(); }};
    co_await NativeEditorSave::run(this, m_saving, std::move(steps));
}

void NativeDisplayColorEditor::refresh()
{
    m_editor->setCanSave(canSave());
}
