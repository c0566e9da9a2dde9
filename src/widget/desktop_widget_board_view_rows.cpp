// The board view's rows and inline editors: each kept across refreshes and updated in place, the
// sections' current rows and what the keyboard does on them.

#include "widget/desktop_widget_board_view.h"

#include "controls/native_fitted_label.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_keyboard_focus.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_text_field_length.h"
#include "widget/desktop_widget_board_style.h"
#include "widget/desktop_widget_row_list.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace DesktopWidgetBoardStyle;
using Section = DesktopWidgetBoard::Section;

namespace {

// Follows the focus of one inline editor into the board's `editing`; Up in a new-item editor
// goes back to the rows above it.
class EditorFocus final : public QObject
{
public:
    EditorFocus(DesktopWidgetBoard *board, QUuid id, std::function<void()> up, QObject *parent)
        : QObject(parent), m_board(board), m_id(id), m_up(std::move(up))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_board)
            return false;
        if (event->type() == QEvent::FocusIn) {
            m_board->setEditing(m_id);
        } else if (event->type() == QEvent::FocusOut) {
            if (m_board->editing() == m_id)
                m_board->setEditing(std::nullopt);
        } else if (event->type() == QEvent::KeyPress && m_up) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Up && key->modifiers() == Qt::NoModifier) {
                m_up();
                return true;
            }
        }
        return false;
    }

private:
    QPointer<DesktopWidgetBoard> m_board;
    QUuid m_id;
    std::function<void()> m_up;
};

QLineEdit *fieldEdit(const QWidget *field)
{
    return field ? field->findChild<QLineEdit *>(u"draftField"_s) : nullptr;
}

bool holdsFocus(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

void DesktopWidgetBoardView::updateRows(Section section, const QList<OrvTask> &tasks)
{
    SectionWidgets &s = widgets(section);
    const QList<DesktopWidgetRow *> gone = s.list->setItems(tasks);
    if (const bool deleteMode = m_board->isDeleteMode(section); deleteMode != s.deleteMode) {
        s.deleteMode = deleteMode;
        s.list->remeasure();
    }
    // Only the rows made are filled (the others are filled when they are made), and of those only
    // the rows whose item changed unless what every row shows did.
    for (QWidget *shown : s.list->shownWidgets()) {
        auto *row = qobject_cast<DesktopWidgetRow *>(shown);
        if (row && (m_refillRows || !row->isFilled()))
            fillRow(row, section);
    }
    // An item being edited shows its editor, wherever it is.
    for (int index = 0; index < s.list->count(); ++index) {
        if (m_board->draft(DesktopWidgetBoard::rowSlot(section, s.list->itemAt(index))))
            s.list->rowAt(index);
    }

    // The same item stays current; when it went, the one now in its place.
    DesktopWidgetRow *current = s.list->row(s.currentID);
    if (!current && s.list->count() > 0)
        current = s.list->rowAt(std::clamp(s.currentIndex, 0, s.list->count() - 1));
    setCurrentRow(section, current);

    updateNewItemField(section);
    QList<QWidget *> fields;
    for (const QPointer<QWidget> &field : std::as_const(s.entryFields))
        fields.append(field);
    if (s.newItemField)
        fields.append(s.newItemField);
    s.list->setFields(fields);
    s.list->updateVisibleRows();

    for (DesktopWidgetRow *row : gone) {
        // The keyboard moves on before the row goes, rather than wherever Qt would send it.
        if (holdsFocus(row)) {
            if (current)
                focusRow(section, current);
            else
                s.add->setFocus(Qt::OtherFocusReason);
        }
        if (QWidget *field = row->findChild<QWidget *>(u"draft"_s, Qt::FindDirectChildrenOnly))
            removeDraftField(field, {});
        delete row;
    }
}

DesktopWidgetRow *DesktopWidgetBoardView::makeRow(const OrvTask &task, Section section)
{
    auto *row = new DesktopWidgetRow(task, widgets(section).list);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    QPointer<DesktopWidgetRow> guard = row;
    connect(row, &DesktopWidgetRow::actionRequested, this, [this, section, guard](DesktopWidgetRow::Action action) {
        if (guard)
            rowAction(section, guard, action);
    });
    connect(row, &DesktopWidgetRow::menuRequested, this,
            [this, section, guard](const QPoint &position, bool byKeyboard) {
                if (guard)
                    showRowMenu(section, guard, position, byKeyboard);
            });
    connect(row, &DesktopWidgetRow::focused, this, [this, section, guard] {
        if (guard)
            setCurrentRow(section, guard);
    });
    return row;
}

void DesktopWidgetBoardView::fillRow(DesktopWidgetRow *row, Section section)
{
    const OrvTask &task = row->task();
    const bool saving = m_board->isSaving();
    auto *layout = static_cast<QHBoxLayout *>(row->layout());
    QPointer<DesktopWidgetBoard> board = m_board;
    QPointer<DesktopWidgetRow> guard = row;

    auto *toggle = row->findChild<NativeInteractivePlainButtonStyle *>(u"toggle"_s, Qt::FindDirectChildrenOnly);
    if (!toggle) {
        toggle = rowButton(row, u"toggle"_s,
                           [](DesktopWidgetBoard &on, const OrvTask &item) { on.toggleCompletion(item); });
        layout->insertWidget(0, toggle, 0, Qt::AlignTop);
    }
    setWidgetButton(toggle, task.done ? u"标记未完成"_s : u"标记完成"_s,
                    task.done ? u"checkmark.circle.fill"_s : u"circle"_s, m_board->tint(task, secondary()));
    toggle->setEnabled(!saving);

    const DesktopWidgetBoard::DraftSlot slot = DesktopWidgetBoard::rowSlot(section, task);
    const std::optional<DesktopWidgetBoard::Draft> draft = m_board->draft(slot);
    QWidget *field = row->findChild<QWidget *>(u"draft"_s, Qt::FindDirectChildrenOnly);
    auto *title = row->findChild<QLabel *>(u"title"_s, Qt::FindDirectChildrenOnly);
    if (field && (!draft || field->property("draftID").toUuid() != draft->id)) {
        // Saved or cancelled: the row takes back the keyboard its editor had.
        removeDraftField(field, [this, section, row] { focusRow(section, row); });
        field = nullptr;
    }
    if (draft) {
        delete title;
        if (!field) {
            field = draftField(slot, draft->id);
            layout->insertWidget(1, field, 1, Qt::AlignTop);
            field->show();
        }
        updateDraftField(field);
    } else {
        auto *label = static_cast<DesktopWidgetRowTitle *>(title);
        if (!label) {
            label = new DesktopWidgetRowTitle;
            label->setObjectName(u"title"_s);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            label->edit = [board, guard, section] {
                if (board && guard && !board->isSaving())
                    board->editTask(guard->task(), DesktopWidgetBoard::rowSlot(section, guard->task()));
            };
            layout->insertWidget(1, label, 1, Qt::AlignTop);
        }
        label->setText(task.title);
        label->setFont(titleFont(task, section));
        setTextColour(label, white(task.done ? 0.58 : 0.91));
        label->setToolTip(task.isGeneratedAnniversary() ? u"双击编辑纪念日"_s : u"双击编辑事项"_s);
    }

    auto *remove = row->findChild<NativeInteractivePlainButtonStyle *>(u"deleteButton"_s, Qt::FindDirectChildrenOnly);
    if (m_board->isDeleteMode(section)) {
        if (!remove) {
            remove = rowButton(row, u"deleteButton"_s,
                               [](DesktopWidgetBoard &on, const OrvTask &item) { on.setDeleting(item); });
            setWidgetButton(remove, u"删除事项"_s, u"xmark.circle.fill"_s, QColor(0xFF, 0x45, 0x3A));
            layout->addWidget(remove, 0, Qt::AlignTop);
        }
        remove->setEnabled(!saving);
    } else {
        delete remove;
    }
    row->setFilled(true);
}

QFont DesktopWidgetBoardView::titleFont(const OrvTask &task, Section section) const
{
    const bool daily = DesktopWidgetBoard::scope(section).value() == PlanScope::daily;
    QFont font = pixelFont(this->font(), 12, daily && !task.done ? QFont::Medium : QFont::Normal);
    font.setStrikeOut(task.done);
    return font;
}

int DesktopWidgetBoardView::rowHeight(const OrvTask &task, Section section, int width) const
{
    // As fillRow lays the row out: the toggle (22 by 20) and, 7 apart, the title wrapped in the
    // rest of the width, less the delete button in delete mode; as the title's label wraps it.
    const int buttons = m_board && m_board->isDeleteMode(section) ? 2 : 1;
    const int titleWidth = std::max(1, width - buttons * (22 + 7));
    return std::max(20, NativeFittedLabel::wrappedHeight(task.title, titleFont(task, section), titleWidth));
}

NativeInteractivePlainButtonStyle *DesktopWidgetBoardView::rowButton(
    DesktopWidgetRow *row, const QString &name, std::function<void(DesktopWidgetBoard &, const OrvTask &)> act)
{
    QPointer<DesktopWidgetBoard> board = m_board;
    QPointer<DesktopWidgetRow> guard = row;
    auto *button = widgetButton([board, guard, act = std::move(act)] {
        if (board && guard)
            act(*board, guard->task());
    });
    button->setObjectName(name);
    // The row is the Tab stop; its buttons answer the pointer only.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void DesktopWidgetBoardView::updateNewItemField(Section section)
{
    updateEntryFields(section);
    SectionWidgets &s = widgets(section);
    const DesktopWidgetBoard::DraftSlot slot = m_board->newItemSlot(section);
    const std::optional<DesktopWidgetBoard::Draft> draft = m_board->draft(slot);
    if (s.newItemField && (!draft || s.newItemField->property("draftID").toUuid() != draft->id)) {
        // Closed (cancelled, or Return on an empty line): the keyboard it had goes back to the add
        // button that opened it. A row would take the next key typed as an action on an item the
        // user never chose (the section's last row may be an anniversary).
        removeDraftField(s.newItemField, [this, section] { widgets(section).add->setFocus(Qt::OtherFocusReason); });
    }
    if (!draft)
        return;
    if (!s.newItemField) {
        s.newItemField = draftField(slot, draft->id);
        // In line with the titles: the toggle's width and the row's spacing.
        s.newItemField->setContentsMargins(29, 0, 0, 0);
    }
    updateDraftField(s.newItemField);
}

void DesktopWidgetBoardView::updateEntryFields(Section section)
{
    SectionWidgets &s = widgets(section);
    QHash<QUuid, QWidget *> standing;
    for (const QPointer<QWidget> &field : std::as_const(s.entryFields)) {
        if (field)
            standing.insert(field->property("draftID").toUuid(), field);
    }
    QList<QPointer<QWidget>> fields;
    for (const auto &[slot, draft] : m_board->entries(section)) {
        QWidget *field = standing.take(draft.id);
        if (!field) {
            field = draftField(slot, draft.id);
            field->setContentsMargins(29, 0, 0, 0); // in line with the titles, as the add line
        }
        updateDraftField(field);
        fields.append(field);
    }
    s.entryFields = fields;
    // Saved or cancelled: the keyboard an entry had goes to the add line, or to the add button.
    for (QWidget *gone : std::as_const(standing)) {
        removeDraftField(gone, [this, section] {
            if (QLineEdit *line = fieldEdit(widgets(section).newItemField))
                line->setFocus(Qt::OtherFocusReason);
            else
                widgets(section).add->setFocus(Qt::OtherFocusReason);
        });
    }
}

QWidget *DesktopWidgetBoardView::draftField(const DesktopWidgetBoard::DraftSlot &slot, const QUuid &id)
{
    auto *field = new QWidget;
    field->setObjectName(u"draft"_s);
    field->setProperty("draftID", id);
    auto *layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto *edit = new QLineEdit;
    NativeTextFieldLength::takeWholeText(edit);
    edit->setObjectName(u"draftField"_s);
    edit->setPlaceholderText(u"输入事项，回车保存"_s);
    edit->setAccessibleName(slot.taskID ? u"编辑事项"_s : u"添加"_s + DesktopWidgetBoard::title(slot.section));
    edit->setFrame(false);
    edit->setFont(pixelFont(font(), 12));
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, white(0.91));
    palette.setColor(QPalette::PlaceholderText, secondary());
    edit->setPalette(palette);
    if (const std::optional<DesktopWidgetBoard::Draft> draft = m_board->draft(slot))
        edit->setText(draft->text);
    QPointer<DesktopWidgetBoard> board = m_board;
    connect(edit, &QLineEdit::textEdited, this, [board, slot](const QString &text) {
        if (board)
            board->setDraftText(slot, text);
    });
    connect(edit, &QLineEdit::returnPressed, this, [board, slot] {
        if (board)
            board->saveDraft(slot);
    });
    std::function<void()> up;
    if (!slot.taskID) {
        const Section section = slot.section;
        up = [this, section] {
            DesktopWidgetRowList *list = widgets(section).list;
            if (DesktopWidgetRow *last = list->rowAt(list->count() - 1))
                focusRow(section, last);
        };
    }
    edit->installEventFilter(new EditorFocus(m_board, id, std::move(up), edit));
    layout->addWidget(edit, 1);
    m_editors.insert(id, edit);
    m_editorSlots.insert(id, slot);

    if (!slot.taskID) {
        auto *save = widgetButton([board, slot] {
            if (board)
                board->saveDraft(slot);
        });
        save->setObjectName(u"saveDraftButton"_s);
        setWidgetButton(save, u"保存事项"_s, u"checkmark"_s);
        layout->addWidget(save);
        auto *cancel = widgetButton([board, slot] {
            if (board)
                board->removeDraft(slot);
        });
        cancel->setObjectName(u"cancelDraftButton"_s);
        setWidgetButton(cancel, u"取消编辑"_s, u"xmark"_s);
        layout->addWidget(cancel);
    }
    if (slot.entry) {
        // An entry comes from the add line, which keeps the keyboard.
        m_appeared.insert(id);
    } else if (!m_appeared.contains(id)) {
        // An editor takes the focus once, when it first shows.
        m_appeared.insert(id);
        QTimer::singleShot(0, this, [this, id] {
            QLineEdit *shown = editor(id);
            if (!shown || !m_board)
                return;
            m_board->setEditing(id);
            shown->setFocus(Qt::OtherFocusReason);
            if (m_selectOnFocus.remove(id))
                shown->selectAll();
            m_scroll->ensureWidgetVisible(shown);
        });
    }
    return field;
}

void DesktopWidgetBoardView::updateDraftField(QWidget *field)
{
    // While a change runs the editor goes on taking text (the board keeps what is typed on), and
    // only its buttons wait. An entry whose Return is still to be saved shows its text as it will
    // be sent; one that was not saved is the user's to change, save again or cancel.
    const QUuid id = field->property("draftID").toUuid();
    const DesktopWidgetBoard::DraftSlot slot = m_editorSlots.value(id);
    const bool pending = slot.entry && m_board->isPending(slot);
    for (auto *button : field->findChildren<NativeInteractivePlainButtonStyle *>())
        button->setEnabled(!m_board->isSaving() && !pending);
    if (!slot.entry)
        return;
    QLineEdit *edit = fieldEdit(field);
    edit->setReadOnly(pending);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, white(pending ? 0.58 : 0.91));
    edit->setPalette(palette);
    edit->setAccessibleDescription(pending ? QString() : DesktopWidgetBoard::unsavedStatus);
}

void DesktopWidgetBoardView::replaceDraftText(const QUuid &id, const QString &text)
{
    QLineEdit *edit = editor(id);
    if (!edit || edit->text() == text)
        return;
    // The caret stays after the same character: what went was before it.
    const int cursor = std::max(0, edit->cursorPosition() - int(edit->text().size() - text.size()));
    edit->setText(text);
    edit->setCursorPosition(std::min(cursor, int(text.size())));
}

void DesktopWidgetBoardView::removeDraftField(QWidget *field, const std::function<void()> &takeKeyboard)
{
    const QUuid id = field->property("draftID").toUuid();
    // Before the editor goes, so that Qt does not hand its keyboard to whatever comes next.
    if (takeKeyboard && (holdsFocus(field) || m_escaped == id))
        takeKeyboard();
    if (m_escaped == id)
        m_escaped = QUuid();
    m_editors.remove(id);
    m_editorSlots.remove(id);
    m_appeared.remove(id);
    m_selectOnFocus.remove(id);
    delete field;
}

void DesktopWidgetBoardView::setCurrentRow(Section section, DesktopWidgetRow *row)
{
    SectionWidgets &s = widgets(section);
    for (QWidget *shown : s.list->shownWidgets()) {
        if (auto *each = qobject_cast<DesktopWidgetRow *>(shown))
            each->setCurrent(each == row);
    }
    s.currentID = row ? row->task().id : QString();
    s.currentIndex = row ? std::max(0, s.list->indexOf(s.currentID)) : 0;
}

void DesktopWidgetBoardView::focusRow(Section section, DesktopWidgetRow *row)
{
    setCurrentRow(section, row);
    row->setFocus(Qt::OtherFocusReason);
    m_scroll->ensureWidgetVisible(row, 0, 4);
}

void DesktopWidgetBoardView::rowAction(Section section, DesktopWidgetRow *row, DesktopWidgetRow::Action action)
{
    using Action = DesktopWidgetRow::Action;
    SectionWidgets &s = widgets(section);
    const int index = s.list->indexOf(row->task().id);
    if (index < 0)
        return;
    const int count = s.list->count();
    const OrvTask task = row->task();
    switch (action) {
    case Action::previous:
    case Action::next:
    case Action::first:
    case Action::last: {
        if (action == Action::next && index == count - 1) {
            // Past the last row: the section's first entry or its add line, when one is open.
            QWidget *below = s.entryFields.isEmpty() ? s.newItemField.data() : s.entryFields.constFirst().data();
            if (QLineEdit *edit = fieldEdit(below)) {
                edit->setFocus(Qt::OtherFocusReason);
                m_scroll->ensureWidgetVisible(edit);
            }
            return;
        }
        int target = index;
        if (action == Action::previous)
            target = std::max(index - 1, 0);
        else if (action == Action::next)
            target = index + 1;
        else
            target = action == Action::first ? 0 : count - 1;
        if (target != index)
            focusRow(section, s.list->rowAt(target));
        return;
    }
    case Action::toggle:
        // As the row's toggle: not while a change runs.
        if (!m_board->isSaving())
            m_board->toggleCompletion(task);
        return;
    case Action::rename:
        if (!m_board->isSaving())
            editFromKeyboard(section, task);
        return;
    case Action::remove:
        // The same confirmation as the delete button's; afterwards the keyboard comes back here.
        if (!m_board->isSaving()) {
            m_deletingFrom = section;
            m_board->setDeleting(task);
        }
        return;
    }
}

void DesktopWidgetBoardView::editFromKeyboard(Section section, const OrvTask &task)
{
    // As Tab into a field selects its text, a rename begun from the keyboard starts with the whole
    // title selected, so that typing replaces it.
    const DesktopWidgetBoard::DraftSlot slot = DesktopWidgetBoard::rowSlot(section, task);
    m_board->editTask(task, slot);
    // An anniversary's row opens the anniversary editor, which gives the keyboard back here.
    if (task.isGeneratedAnniversary() && m_board->editingAnniversary())
        m_editingAnniversaryFrom = section;
    const std::optional<DesktopWidgetBoard::Draft> draft = m_board->draft(slot);
    if (!draft)
        return;
    if (QLineEdit *shown = editor(draft->id); shown && m_appeared.contains(draft->id)) {
        shown->setFocus(Qt::OtherFocusReason);
        shown->selectAll();
        return;
    }
    m_selectOnFocus.insert(draft->id);
}

void DesktopWidgetBoardView::showRowMenu(Section section, DesktopWidgetRow *row, const QPoint &globalPosition,
                                         bool byKeyboard)
{
    auto *menu = new QMenu(row);
    menu->setObjectName(u"rowMenu"_s);
    // Read by the item it acts on.
    menu->setAccessibleName(row->task().title);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *edit = menu->addAction(u"编辑"_s);
    edit->setEnabled(!m_board->isSaving());
    QPointer<DesktopWidgetBoard> board = m_board;
    QPointer<DesktopWidgetRow> guard = row;
    connect(edit, &QAction::triggered, this, [this, board, guard, section, byKeyboard] {
        if (!board || !guard || board->isSaving())
            return;
        if (byKeyboard)
            editFromKeyboard(section, guard->task());
        else
            board->editTask(guard->task(), DesktopWidgetBoard::rowSlot(section, guard->task()));
    });
    menu->popup(globalPosition);
    if (byKeyboard)
        menu->setActiveAction(edit);
}

void DesktopWidgetBoardView::returnFocusToSection(Section section)
{
    // Looked up when the keyboard arrives: while the window waits for its activation, the board
    // may rebuild the section's rows (the closed editor's change).
    QPointer<DesktopWidgetBoardView> self = this;
    NativeKeyboardFocus::give(window(), [self, section]() -> QWidget * {
        if (!self)
            return nullptr;
        DesktopWidgetRow *row = self->currentRow(section);
        if (!row)
            return self->widgets(section).add;
        self->setCurrentRow(section, row);
        self->m_scroll->ensureWidgetVisible(row, 0, 4);
        return row;
    });
}

DesktopWidgetRow *DesktopWidgetBoardView::currentRow(Section section) const
{
    const SectionWidgets &s = widgets(section);
    return s.list->row(s.currentID);
}

QWidget *DesktopWidgetBoardView::rowWidget(Section section, const QString &taskID) const
{
    return widgets(section).list->row(taskID);
}

QLineEdit *DesktopWidgetBoardView::editor(const QUuid &id) const
{
    return m_editors.value(id);
}
