#include "widget/desktop_widget_board_view.h"

#include "app/native_interactive_plain_button_style.h"
#include "app/native_notification_center.h"
#include "app/native_pointer_feedback.h"
#include "model/orv_model.h"
#include "settings/native_anniversary_editor.h"
#include "settings/native_settings_sheet.h"
#include "widget/desktop_widget_confirmation.h"
#include "widget/desktop_widget_symbol.h"
#include "widget/desktop_widget_sync_label.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Section = DesktopWidgetBoard::Section;

namespace {

QColor white(qreal opacity)
{
    QColor colour(Qt::white);
    colour.setAlphaF(float(opacity));
    return colour;
}

// The secondary style of text on the widget's dark background.
QColor secondary()
{
    return white(0.55);
}

QFont pixelFont(const QFont &base, int pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &colour, const QString &name = {})
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QString sectionName(Section section)
{
    switch (section) {
    case Section::month:
        return u"month"_s;
    case Section::week:
        return u"week"_s;
    case Section::today:
        return u"today"_s;
    case Section::tomorrow:
        return u"tomorrow"_s;
    }
    return {};
}

// A tooltip that never reads outside text as markup.
QString plainToolTip(const QString &text)
{
    return u"<p style='white-space:pre-wrap'>"_s + text.toHtmlEscaped() + u"</p>"_s;
}

// A row's title: double click and the context menu's "编辑" run the edit action.
class TitleLabel final : public QLabel
{
public:
    std::function<void()> edit;

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && edit) {
            edit();
            return;
        }
        QLabel::mouseDoubleClickEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        QMenu menu(this);
        QAction *action = menu.addAction(u"编辑"_s);
        action->setEnabled(isEnabled());
        if (menu.exec(event->globalPos()) == action && edit)
            edit();
    }
};

// Follows the focus of one inline editor into the board's `editing`.
class EditorFocus final : public QObject
{
public:
    EditorFocus(DesktopWidgetBoard *board, QUuid id, QObject *parent) : QObject(parent), m_board(board), m_id(id) {}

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
        }
        return false;
    }

private:
    QPointer<DesktopWidgetBoard> m_board;
    QUuid m_id;
};

} // namespace

DesktopWidgetBoardView::DesktopWidgetBoardView(DesktopWidgetBoard *board, QWidget *parent)
    : QWidget(parent), m_board(board)
{
    setObjectName(u"desktopWidgetBoard"_s);
    board->setParent(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"boardScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setAttribute(Qt::WA_TranslucentBackground);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    m_content = new QWidget;
    m_content->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(m_content);
    m_layout->setContentsMargins(18, 18, 18, 18);
    m_layout->setSpacing(0);
    m_scroll->setWidget(m_content);
    // The scroll area paints its widget's background unless told not to, after setWidget().
    m_content->setAutoFillBackground(false);
    outer->addWidget(m_scroll);

    OrvModel *model = board->model();

    connect(board, &DesktopWidgetBoard::changed, this, &DesktopWidgetBoardView::scheduleRefresh);
    // At once, not at the end of the turn: an open confirmation always names the item that "删除"
    // would delete.
    connect(board, &DesktopWidgetBoard::changed, this, &DesktopWidgetBoardView::syncDialogs);
    connect(board, &DesktopWidgetBoard::draftOpened, this, [this](const QUuid &id) {
        // After the refresh that shows the new editor.
        QTimer::singleShot(0, this, [this, id] { showDraft(id); });
    });
    if (model) {
        for (auto signal : {&OrvModel::tasksChanged, &OrvModel::calendarsChanged, &OrvModel::anniversariesChanged,
                            &OrvModel::anniversaryOccurrencesChanged, &OrvModel::preferencesChanged}) {
            connect(model, signal, this, [this] {
                ++m_modelVersion;
                scheduleRefresh();
            });
        }
        connect(model, &OrvModel::busyChanged, this, &DesktopWidgetBoardView::scheduleRefresh);
    }
    connect(NativeNotificationCenter::defaultCenter(), &NativeNotificationCenter::didEscapeInput, this,
            &DesktopWidgetBoardView::escapeInput);
    refresh();
}

DesktopWidgetBoardView::~DesktopWidgetBoardView()
{
    // The dialogs go with the view, without reporting back to it.
    for (QDialog *dialog : {static_cast<QDialog *>(m_confirmation.data()), m_anniversaryEditor.data()}) {
        if (dialog)
            dialog->disconnect(this);
    }
    delete m_confirmation.data();
    delete m_anniversaryEditor.data();
}

void DesktopWidgetBoardView::scheduleRefresh()
{
    m_refresh.schedule();
}

void DesktopWidgetBoardView::refreshNow()
{
    refresh();
}

void DesktopWidgetBoardView::refresh()
{
    m_refresh.clear();
    if (!m_board)
        return;
    // Laying out again makes every widget anew, the editors too (an input method's composition
    // in them would end): only when what the board shows changed, not for its sync flags.
    const QString key = m_board->layoutKey() + u'\n' + QString::number(m_modelVersion);
    if (key == m_layoutKey && m_syncButton) {
        updateSyncButton();
        syncDialogs();
        return;
    }
    m_layoutKey = key;
    // The editors are made again; their cursors come back with them.
    QHash<QUuid, int> cursors;
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        if (it.value())
            cursors.insert(it.key(), it.value()->cursorPosition());
    }
    m_editors.clear();
    m_editorSlots.clear();
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(15);
    layout->addWidget(header());
    auto *plans = new QWidget;
    auto *plansLayout = new QVBoxLayout(plans);
    plansLayout->setContentsMargins(0, 0, 0, 0);
    plansLayout->setSpacing(9);
    plansLayout->addWidget(section(Section::month));
    plansLayout->addWidget(section(Section::week));
    layout->addWidget(plans);
    auto *separator = new QFrame;
    separator->setObjectName(u"separator"_s);
    separator->setFixedHeight(1);
    separator->setAutoFillBackground(true);
    QPalette separatorPalette = separator->palette();
    separatorPalette.setColor(QPalette::Window, white(0.16));
    separator->setPalette(separatorPalette);
    layout->addWidget(separator);
    layout->addWidget(section(Section::today));
    auto *tomorrow = new QWidget;
    auto *tomorrowLayout = new QVBoxLayout(tomorrow);
    tomorrowLayout->setContentsMargins(0, 8, 0, 0);
    tomorrowLayout->addWidget(section(Section::tomorrow));
    layout->addWidget(tomorrow);
    m_layout->addWidget(column);
    m_layout->addStretch(1);

    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        if (!it.value())
            continue;
        if (cursors.contains(it.key()))
            it.value()->setCursorPosition(cursors.value(it.key()));
        if (m_board->editing() == it.key())
            it.value()->setFocus(Qt::OtherFocusReason);
    }
    syncDialogs();
}

QWidget *DesktopWidgetBoardView::header()
{
    auto *header = new QWidget;
    header->setObjectName(u"header"_s);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    QLabel *greeting = plainLabel(m_board->greeting(), pixelFont(font(), 19, QFont::DemiBold), Qt::white,
                                  u"greeting"_s);
    layout->addWidget(greeting);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(7);
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    QLabel *date = plainLabel(chinese.toString(m_board->date().date(), u"yyyy年M月d日dddd"_s),
                              pixelFont(font(), 11, QFont::Medium), secondary(), u"dateLine"_s);
    date->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(date);
    line->addSpacing(4);
    line->addStretch(1);
    if (m_board->status()) {
        QLabel *status = plainLabel(*m_board->status(), pixelFont(font(), 10), secondary(), u"statusLine"_s);
        status->setToolTip(plainToolTip(*m_board->status()));
        status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        status->setMinimumWidth(0);
        line->addWidget(status, 0, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        const OrvModel *model = m_board->model();
        auto *label = new DesktopWidgetSyncLabel(model ? model->desktopSyncClock() : nullptr,
                                                 [board = m_board] { return board ? board->date().date() : QDate(); },
                                                 header);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, secondary());
        label->setPalette(palette);
        line->addWidget(label);
    }
    QPointer<DesktopWidgetBoard> board = m_board;
    auto *sync = widgetButton(u"同步"_s, u"arrow.clockwise"_s, [board] {
        if (board)
            board->sync(true);
    });
    sync->setObjectName(u"syncButton"_s);
    m_syncButton = sync;
    updateSyncButton();
    line->addWidget(sync);
    layout->addLayout(line);
    return header;
}

void DesktopWidgetBoardView::updateSyncButton()
{
    if (!m_syncButton || !m_board)
        return;
    const OrvModel *model = m_board->model();
    m_syncButton->setEnabled(!m_board->isSyncing() && !(model && model->busy()));
}

QWidget *DesktopWidgetBoardView::section(Section which)
{
    auto *widget = new QWidget;
    widget->setObjectName(u"section:"_s + sectionName(which));
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);

    const QList<OrvTask> rows = m_board->rows(which);
    const DesktopWidgetBoard::DraftSlot newSlot = m_board->newItemSlot(which);
    const std::optional<DesktopWidgetBoard::Draft> newDraft = m_board->draft(newSlot);
    const bool empty = rows.isEmpty() && !newDraft;
    const bool daily = which == Section::today || which == Section::tomorrow;

    auto *titleLine = new QHBoxLayout;
    titleLine->setContentsMargins(0, 0, 0, 0);
    titleLine->setSpacing(8);
    QLabel *title = plainLabel(DesktopWidgetBoard::title(which),
                               pixelFont(font(), daily ? 14 : 12, QFont::DemiBold), white(daily ? 1 : 0.79),
                               u"sectionTitle"_s);
    title->setAccessibleDescription(u"heading"_s);
    titleLine->addWidget(title);
    if (!daily && empty)
        titleLine->addWidget(plainLabel(u"暂无"_s, pixelFont(font(), 10), secondary(), u"emptyText"_s));
    titleLine->addStretch(1);
    QPointer<DesktopWidgetBoard> board = m_board;
    auto *add = widgetButton(u"添加"_s + DesktopWidgetBoard::title(which), u"plus"_s, [board, which] {
        if (board)
            board->addItem(which);
    });
    add->setObjectName(u"addButton"_s);
    add->setEnabled(!m_board->isSaving());
    titleLine->addWidget(add);
    const bool deleteMode = m_board->isDeleteMode(which);
    auto *mode = widgetButton(deleteMode ? u"退出删除模式"_s : u"删除事项"_s,
                              deleteMode ? u"minus.circle.fill"_s : u"minus"_s, [board, which] {
                                  if (board)
                                      board->toggleDeleteMode(which);
                              });
    mode->setObjectName(u"deleteModeButton"_s);
    mode->setEnabled(!rows.isEmpty() && !m_board->isSaving());
    titleLine->addWidget(mode);
    layout->addLayout(titleLine);

    if (daily && empty)
        layout->addWidget(plainLabel(u"暂无事项"_s, pixelFont(font(), 10), secondary(), u"emptyText"_s));
    if (!empty) {
        auto *list = new QVBoxLayout;
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(4);
        for (const OrvTask &task : rows)
            list->addWidget(taskRow(task, which));
        if (newDraft) {
            QWidget *editor = draftField(newSlot, newDraft->id);
            editor->setContentsMargins(29, 0, 0, 0);
            list->addWidget(editor);
        }
        layout->addLayout(list);
    }
    return widget;
}

QWidget *DesktopWidgetBoardView::taskRow(const OrvTask &task, Section section)
{
    auto *row = new QWidget;
    row->setObjectName(u"row:"_s + task.id);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    const bool saving = m_board->isSaving();
    QPointer<DesktopWidgetBoard> board = m_board;

    auto *toggle = widgetButton(task.done ? u"标记未完成"_s : u"标记完成"_s,
                                task.done ? u"checkmark.circle.fill"_s : u"circle"_s,
                                [board, task] {
                                    if (board)
                                        board->toggleCompletion(task);
                                },
                                m_board->tint(task, secondary()));
    toggle->setObjectName(u"toggle"_s);
    toggle->setEnabled(!saving);
    layout->addWidget(toggle, 0, Qt::AlignTop);

    const DesktopWidgetBoard::DraftSlot slot = DesktopWidgetBoard::rowSlot(section, task);
    if (const std::optional<DesktopWidgetBoard::Draft> draft = m_board->draft(slot)) {
        layout->addWidget(draftField(slot, draft->id), 1, Qt::AlignTop);
    } else {
        auto *title = new TitleLabel;
        title->setObjectName(u"title"_s);
        title->setTextFormat(Qt::PlainText);
        title->setText(task.title);
        title->setWordWrap(true);
        title->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        const bool daily = section == Section::today || section == Section::tomorrow;
        QFont font = pixelFont(this->font(), 12, daily && !task.done ? QFont::Medium : QFont::Normal);
        font.setStrikeOut(task.done);
        title->setFont(font);
        QPalette palette = title->palette();
        palette.setColor(QPalette::WindowText, white(task.done ? 0.58 : 0.91));
        title->setPalette(palette);
        title->setToolTip(task.isGeneratedAnniversary() ? u"双击编辑纪念日"_s : u"双击编辑事项"_s);
        title->edit = [board, task, slot] {
            if (board && !board->isSaving())
                board->editTask(task, slot);
        };
        layout->addWidget(title, 1, Qt::AlignTop);
    }

    if (m_board->isDeleteMode(section)) {
        auto *remove = widgetButton(u"删除事项"_s, u"xmark.circle.fill"_s,
                                    [board, task] {
                                        if (board)
                                            board->setDeleting(task);
                                    },
                                    QColor(0xFF, 0x45, 0x3A));
        remove->setObjectName(u"deleteButton"_s);
        remove->setEnabled(!saving);
        layout->addWidget(remove, 0, Qt::AlignTop);
    }
    return row;
}

QWidget *DesktopWidgetBoardView::draftField(const DesktopWidgetBoard::DraftSlot &slot, const QUuid &id)
{
    auto *field = new QWidget;
    field->setObjectName(u"draft"_s);
    auto *layout = new QHBoxLayout(field);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    field->setEnabled(!m_board->isSaving());

    auto *edit = new QLineEdit;
    edit->setObjectName(u"draftField"_s);
    edit->setPlaceholderText(u"输入事项，回车保存"_s);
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
    edit->installEventFilter(new EditorFocus(m_board, id, edit));
    layout->addWidget(edit, 1);
    m_editors.insert(id, edit);
    m_editorSlots.insert(id, slot);

    if (!slot.taskID) {
        auto *save = widgetButton(u"保存事项"_s, u"checkmark"_s, [board, slot] {
            if (board)
                board->saveDraft(slot);
        });
        save->setObjectName(u"saveDraftButton"_s);
        layout->addWidget(save);
        auto *cancel = widgetButton(u"取消编辑"_s, u"xmark"_s, [board, slot] {
            if (board)
                board->removeDraft(slot);
        });
        cancel->setObjectName(u"cancelDraftButton"_s);
        layout->addWidget(cancel);
    }
    if (!m_appeared.contains(id)) {
        // An editor takes the focus once, when it first shows.
        m_appeared.insert(id);
        QTimer::singleShot(0, this, [this, id] {
            QLineEdit *shown = editor(id);
            if (!shown || !m_board)
                return;
            m_board->setEditing(id);
            shown->setFocus(Qt::OtherFocusReason);
        });
    }
    return field;
}

NativeInteractivePlainButtonStyle *DesktopWidgetBoardView::widgetButton(const QString &title, const QString &icon,
                                                                        std::function<void()> action,
                                                                        const QColor &color)
{
    auto *button = new NativeInteractivePlainButtonStyle;
    button->setFixedSize(22, 20);
    const QColor ink = color.isValid() ? color : secondary();
    button->setIcon(QIcon(DesktopWidgetSymbol::pixmap(icon, 12, ink, devicePixelRatioF())));
    button->setIconSize(QSize(12, 12));
    button->setToolTip(title);
    button->setAccessibleName(title);
    button->setProperty("symbol", icon);
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    return button;
}

QWidget *DesktopWidgetBoardView::sectionWidget(Section section) const
{
    return m_content->findChild<QWidget *>(u"section:"_s + sectionName(section));
}

QWidget *DesktopWidgetBoardView::rowWidget(Section section, const QString &taskID) const
{
    QWidget *widget = sectionWidget(section);
    return widget ? widget->findChild<QWidget *>(u"row:"_s + taskID) : nullptr;
}

QDialog *DesktopWidgetBoardView::confirmation() const
{
    return m_confirmation;
}

QLineEdit *DesktopWidgetBoardView::editor(const QUuid &id) const
{
    return m_editors.value(id);
}

void DesktopWidgetBoardView::showDraft(const QUuid &id)
{
    QLineEdit *edit = editor(id);
    if (!edit || !m_board)
        return;
    // In view at the bottom, then focused.
    QWidget *field = edit->parentWidget();
    const QPoint bottom = field->mapTo(m_content, QPoint(0, field->height()));
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int viewport = m_scroll->viewport()->height();
    if (bottom.y() > bar->value() + viewport || bottom.y() - field->height() < bar->value())
        bar->setValue(std::clamp(bottom.y() - viewport + 18, bar->minimum(), bar->maximum()));
    m_board->setEditing(id);
    edit->setFocus(Qt::OtherFocusReason);
}

void DesktopWidgetBoardView::escapeInput()
{
    if (!m_board || !m_board->editing())
        return;
    const QUuid id = *m_board->editing();
    if (!m_editorSlots.contains(id))
        return;
    m_board->escapeDraft(m_editorSlots.value(id), id);
}

void DesktopWidgetBoardView::present(QDialog *dialog)
{
    // A dialog transient for the widget's window would share its place below every other window,
    // so it stands on its own, over the widget.
    dialog->setWindowModality(Qt::NonModal);
    dialog->adjustSize();
    const QRect area = window()->geometry();
    QRect frame(QPoint(), dialog->size());
    frame.moveCenter(QPoint(area.center().x(), area.top() + area.height() / 3));
    frame.moveLeft(std::max(frame.left(), area.left()));
    dialog->move(frame.topLeft());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void DesktopWidgetBoardView::syncDialogs()
{
    QPointer<DesktopWidgetBoard> board = m_board;
    const std::optional<OrvTask> &deleting = m_board->deleting();
    if (deleting && !m_confirmation) {
        auto *dialog = new DesktopWidgetConfirmation(u"删除事项？"_s, deleting->title, u"删除"_s, u"取消"_s);
        dialog->setObjectName(u"deleteConfirmation"_s);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [this, dialog, board](int result) {
            if (m_confirmation != dialog)
                return; // closed because the board no longer asks
            m_confirmation.clear();
            const QString asked = m_confirmationID;
            if (!board)
                return;
            // "删除" removes exactly the item the confirmation names.
            if (result == QDialog::Accepted && board->deleting() && board->deleting()->id == asked)
                board->confirmDeletion();
            else
                board->setDeleting(std::nullopt);
        });
        m_confirmation = dialog;
        m_confirmationID = deleting->id;
        present(dialog);
    } else if (deleting && deleting->id != m_confirmationID) {
        // Another row's delete button while the confirmation is open: it asks about that item now.
        m_confirmationID = deleting->id;
        m_confirmation->setMessage(deleting->title);
        m_confirmation->raise();
        m_confirmation->activateWindow();
    } else if (!deleting && m_confirmation) {
        QDialog *dialog = m_confirmation;
        m_confirmation.clear();
        dialog->close();
    }

    const std::optional<NativeAnniversary> &anniversary = m_board->editingAnniversary();
    if (anniversary && (!m_anniversaryEditor || m_anniversaryEditorID != anniversary->id)) {
        delete m_anniversaryEditor.data();
        // The settings' anniversary editor, in a dialog of the widget's window.
        NativeAnniversaryEditor::Save save = [board](QJsonObject fields) -> QCoro::Task<bool> {
            if (!board)
                return []() -> QCoro::Task<bool> { co_return false; }();
            return board->saveAnniversary(std::move(fields));
        };
        auto *editor = new NativeAnniversaryEditor(*anniversary, std::move(save), nullptr, m_board->date().date());
        auto *dialog = new NativeSettingsSheet(anniversary->id, editor, m_board->model(), nullptr);
        QPointer<QDialog> closing = dialog;
        connect(editor, &NativeAnniversaryEditor::dismissRequested, dialog, [closing] {
            if (closing)
                closing->close();
        });
        dialog->setObjectName(u"anniversaryEditor"_s);
        connect(dialog, &QDialog::finished, this, [board] {
            if (board)
                board->setEditingAnniversary(std::nullopt);
        });
        m_anniversaryEditor = dialog;
        m_anniversaryEditorID = anniversary->id;
        present(dialog);
    } else if (!anniversary && m_anniversaryEditor) {
        QDialog *dialog = m_anniversaryEditor;
        m_anniversaryEditor.clear();
        dialog->close();
    }
}
