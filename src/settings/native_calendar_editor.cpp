/*
 * Puts a name line edit and a hex colour field into a compact editor frame and passes both texts
 * to the caller's save action. A change of either text runs refresh(), which sets the frame's save
 * state from canSave(). The frame's callbacks lead to dismissRequested() and submit(); submit()
 * checks canSave() again, then leaves the saving flag, the awaited save and the closing to
 * NativeEditorSave::run.
 */
#include "settings/native_calendar_editor.h"

#include "controls/native_account_style.h"
#include "controls/native_mac_compact_editor.h"
#include "controls/native_text_field_length.h"
#include "model/text_limits.h"
#include "settings/native_editor_save.h"
#include "settings/native_hex_color_field.h"
#include "settings/native_settings_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int calendarContentSpacing = 14;
constexpr int nameRowSpacing = 10;

} // namespace

NativeCalendarEditor::NativeCalendarEditor(std::optional<NativeCalendar> original, Save save, QWidget *parent)
    : QWidget(parent), m_original(std::move(original)), m_save(std::move(save))
{
    setObjectName(u"calendarEditor"_s);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(calendarContentSpacing);

    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(nameRowSpacing);
    nameRow->addWidget(NativeAccountStyle::plainLabel(u"名称"_s, NativeAccountStyle::sizedFont(font(), 12, QFont::Medium),
                                                      content));
    m_name = new QLineEdit(content);
    NativeTextFieldLength::takeWholeText(m_name);
    m_name->setText(m_original ? m_original->name : QString());
    m_name->setObjectName(u"calendarNameField"_s);
    m_name->setPlaceholderText(u"日程类型名称"_s);
    m_name->setAccessibleName(u"名称"_s);
    nameRow->addWidget(m_name, 1);
    column->addLayout(nameRow);

    m_field = new NativeHexColorField(u"日程类型颜色"_s, m_original ? m_original->color : newCategoryColor, content);
    column->addWidget(m_field);

    // The unqualified width is this class's constant, 362, which hides QWidget::width().
    m_editor = new NativeMacCompactEditor(
        title(), false, [this] { Q_EMIT dismissRequested(); }, [this] { submit(); }, width, content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);

    // Connected only now because refresh() uses m_editor, and canSave() reads both fields; all
    // three must exist before the first call.
    connect(m_name, &QLineEdit::textChanged, this, &NativeCalendarEditor::refresh);
    connect(m_field, &NativeHexColorField::hexChanged, this, &NativeCalendarEditor::refresh);
    refresh();
}

QString NativeCalendarEditor::title() const
{
    return m_original ? u"编辑日程类型"_s : u"新建日程类型"_s;
}

QString NativeCalendarEditor::name() const
{
    return m_name->text();
}

QString NativeCalendarEditor::color() const
{
    return m_field->hex();
}

bool NativeCalendarEditor::canSave() const
{
    // m_saving comes first so that a running save blocks another one whatever the texts are. A
    // colour such as "#0071e" is one digit short and keeps the save off.
    return !m_saving && !NativeSettingsText::isBlank(name())
           && !TextLimits::tooLong(TextLimits::categoryName, name())
           && NativeHexColorField::isValidColorText(color());
}

orv::GuardedTask<> NativeCalendarEditor::submit()
{
    if (!canSave() || !m_save)
        co_return;
    // The action and both texts are copied into the step here, so later typing does not change
    // what is saved.
    NativeEditorSave::Steps steps{[this] { refresh(); },
                                  [save = m_save, name = this->name(), color = this->color()] {
                                      return save(name, color);
                                  },
                                  [this] { Q_EMIT dismissRequested(); }};
    // m_saving goes by reference: run() sets and clears it, and the refresh step then carries the
    // new value to the frame.
    co_await NativeEditorSave::run(this, m_saving, std::move(steps));
}

void NativeCalendarEditor::refresh()
{
    m_editor->setCanSave(canSave());
}
