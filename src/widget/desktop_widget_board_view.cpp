#include "widget/desktop_widget_board_view.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_fitted_label.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_keyboard_focus.h"
#include "controls/native_notification_center.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_settings_sheet.h"
#include "model/orv_model.h"
#include "settings/native_anniversary_editor.h"
#include "widget/desktop_widget_board_style.h"
#include "widget/desktop_widget_confirmation.h"
#include "widget/desktop_widget_row_list.h"
#include "widget/desktop_widget_status_line.h"
#include "widget/desktop_widget_symbol.h"
#include "widget/desktop_widget_sync_label.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <utility>

using namespace Qt::StringLiterals;
using namespace DesktopWidgetBoardStyle;
using Section = DesktopWidgetBoard::Section;

namespace {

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

// The widgets of a layout that can take the keyboard, in the order shown; rows count even while
// another row of their section is its Tab stop.
void collectFocusChain(const QLayout *layout, QList<QWidget *> &chain)
{
    const auto visit = [&chain](QWidget *widget) {
        if ((widget->focusPolicy() & Qt::TabFocus) || qobject_cast<DesktopWidgetRow *>(widget))
            chain.append(widget);
        if (widget->layout())
            collectFocusChain(widget->layout(), chain);
    };
    for (int index = 0; index < layout->count(); ++index) {
        QLayoutItem *item = layout->itemAt(index);
        if (QWidget *widget = item->widget()) {
            if (widget->isHidden())
                continue;
            if (const auto *list = qobject_cast<DesktopWidgetRowList *>(widget)) {
                // Places its rows itself: those made, then its editor lines.
                for (QWidget *shown : list->shownWidgets())
                    visit(shown);
                continue;
            }
            visit(widget);
        } else if (const QLayout *inner = item->layout()) {
            collectFocusChain(inner, chain);
        }
    }
}

bool isInside(const QWidget *widget, const QWidget *container)
{
    for (const QWidget *parent = widget->parentWidget(); parent; parent = parent->parentWidget()) {
        if (parent == container)
            return true;
        if (parent == container->parentWidget() || parent->isWindow())
            return false;
    }
    return false;
}

// Whether Tab from `first` already comes to `second`, past the widgets inside `first`. So it is
// for nearly every pair of a long chain once set, and this sees it for far less than
// QWidget::setTabOrder() (which looks up both widgets' windows and walks every one's ancestors).
bool tabFollows(const QWidget *first, const QWidget *second)
{
    if (first->focusProxy() || second->focusProxy())
        return false;
    const QWidget *next = first->nextInFocusChain();
    while (next != second && next != first && isInside(next, first))
        next = next->nextInFocusChain();
    return next == second;
}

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
    // No Tab stop of its own (it could show no focus); it scrolls to whatever takes the keyboard.
    m_scroll->setFocusPolicy(Qt::NoFocus);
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
    // Rows are made as they come near the part in view, and ahead of it in idle turns.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &DesktopWidgetBoardView::updateVisibleRows);
    m_ahead = new QTimer(this);
    m_ahead->setSingleShot(true);
    m_ahead->setInterval(0);
    connect(m_ahead, &QTimer::timeout, this, &DesktopWidgetBoardView::makeRowsAhead);
    m_scroll->viewport()->installEventFilter(this);

    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(15);
    layout->addWidget(buildHeader());
    auto *plans = new QWidget;
    auto *plansLayout = new QVBoxLayout(plans);
    plansLayout->setContentsMargins(0, 0, 0, 0);
    plansLayout->setSpacing(9);
    plansLayout->addWidget(buildSection(Section::month));
    plansLayout->addWidget(buildSection(Section::week));
    layout->addWidget(plans);
    auto *separator = new QFrame;
    separator->setObjectName(u"separator"_s);
    separator->setFixedHeight(1);
    separator->setAutoFillBackground(true);
    QPalette separatorPalette = separator->palette();
    separatorPalette.setColor(QPalette::Window, white(0.16));
    separator->setPalette(separatorPalette);
    layout->addWidget(separator);
    layout->addWidget(buildSection(Section::today));
    auto *tomorrow = new QWidget;
    auto *tomorrowLayout = new QVBoxLayout(tomorrow);
    tomorrowLayout->setContentsMargins(0, 8, 0, 0);
    tomorrowLayout->addWidget(buildSection(Section::tomorrow));
    layout->addWidget(tomorrow);
    m_layout->addWidget(column);
    m_layout->addStretch(1);

    OrvModel *model = board->model();

    connect(board, &DesktopWidgetBoard::changed, this, &DesktopWidgetBoardView::scheduleRefresh);
    // At once, not at the end of the turn: an open confirmation always names the item that "删除"
    // would delete.
    connect(board, &DesktopWidgetBoard::changed, this, &DesktopWidgetBoardView::syncDialogs);
    // At once: a key typed before the next refresh goes on from the replaced text.
    connect(board, &DesktopWidgetBoard::draftTextReplaced, this, &DesktopWidgetBoardView::replaceDraftText);
    connect(board, &DesktopWidgetBoard::draftOpened, this, [this](const QUuid &id) {
        // After the refresh that shows the new editor.
        QTimer::singleShot(0, this, [this, id] { showDraft(id); });
    });
    if (model) {
        for (auto signal : {&OrvModel::tasksChanged, &OrvModel::calendarsChanged, &OrvModel::anniversariesChanged,
                            &OrvModel::anniversaryOccurrencesChanged, &OrvModel::preferencesChanged}) {
            const bool appearance = signal != &OrvModel::tasksChanged;
            connect(model, signal, this, [this, appearance] {
                ++m_modelVersion;
                if (appearance)
                    ++m_appearanceVersion;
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
    // Only when what the board shows changed, not for its sync flags.
    const QString boardKey = m_board->layoutKey();
    const QString key = boardKey + u'\n' + QString::number(m_modelVersion);
    if (key == m_layoutKey) {
        updateSyncButton();
        syncDialogs();
        return;
    }
    m_layoutKey = key;
    const QString fillContext = boardKey + u'\n' + QString::number(m_appearanceVersion);
    m_refillRows = fillContext != m_fillContext;
    m_fillContext = fillContext;
    updateHeader();
    // The sections' items change only with the model's records or the board's day; the tasks may
    // be many, so a refresh for the board's own state does not go through them again.
    const QDate day = m_board->date().date();
    if (m_rowsVersion != m_modelVersion || m_rowsDay != day) {
        m_rows = m_board->allRows();
        m_rowsVersion = m_modelVersion;
        m_rowsDay = day;
    }
    for (Section section : DesktopWidgetBoard::allSections)
        updateSection(section, m_rows.at(size_t(section)));
    fixTabOrder();
    syncDialogs();
    m_ahead->start();
}

void DesktopWidgetBoardView::updateVisibleRows()
{
    for (const SectionWidgets &s : m_sections)
        s.list->updateVisibleRows();
    m_ahead->start();
}

void DesktopWidgetBoardView::makeRowsAhead()
{
    // A few ms a turn: a key or a scroll that comes meanwhile waits no longer than that.
    constexpr std::chrono::milliseconds budget{3};
    const QDeadlineTimer deadline(budget);
    std::array<DesktopWidgetRowList *, 4> lists;
    for (size_t index = 0; index < lists.size(); ++index)
        lists.at(index) = m_sections.at(index).list;
    std::stable_sort(lists.begin(), lists.end(), [](const DesktopWidgetRowList *a, const DesktopWidgetRowList *b) {
        return a->distanceFromVisibleArea() < b->distanceFromVisibleArea();
    });
    bool made = false;
    bool left = false;
    for (DesktopWidgetRowList *list : lists) {
        if (deadline.hasExpired()) {
            left = true;
            break;
        }
        const DesktopWidgetRowList::Ahead ahead = list->makeRowsAhead(deadline);
        made = made || ahead.made;
        left = left || ahead.left;
    }
    if (made)
        fixTabOrder();
    if (left)
        m_ahead->start();
}

bool DesktopWidgetBoardView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        redrawSymbols();
        break;
    case QEvent::Show:
        m_ahead->start();
        [[fallthrough]];
    case QEvent::ScreenChangeInternal:
        // Another screen, maybe with another pixel ratio.
        if (!qFuzzyCompare(devicePixelRatioF(), m_symbolRatio))
            redrawSymbols();
        break;
    case QEvent::FontChange:
        ++m_appearanceVersion;
        for (const SectionWidgets &s : m_sections)
            s.list->remeasure();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool DesktopWidgetBoardView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        updateVisibleRows();
    return QWidget::eventFilter(watched, event);
}

QWidget *DesktopWidgetBoardView::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(u"header"_s);
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_greeting = new NativeFittedLabel(QString(), NativeFittedLabel::Fit::elide);
    m_greeting->setObjectName(u"greeting"_s);
    m_greeting->setFont(pixelFont(font(), 19, QFont::DemiBold));
    setTextColour(m_greeting, Qt::white);
    layout->addWidget(m_greeting);

    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(7);
    m_dateLine = plainLabel(QString(), pixelFont(font(), 11, QFont::Medium), secondary(), u"dateLine"_s);
    m_dateLine->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line->addWidget(m_dateLine);
    line->addSpacing(4);
    line->addStretch(1);
    m_statusLine = new DesktopWidgetStatusLine;
    m_statusLine->setFont(pixelFont(font(), 10));
    setTextColour(m_statusLine, secondary());
    line->addWidget(m_statusLine);
    const OrvModel *model = m_board->model();
    m_syncLabel = new DesktopWidgetSyncLabel(model ? model->desktopSyncClock() : nullptr,
                                             [board = m_board] { return board ? board->date().date() : QDate(); },
                                             header);
    QPalette palette = m_syncLabel->palette();
    palette.setColor(QPalette::WindowText, secondary());
    m_syncLabel->setPalette(palette);
    line->addWidget(m_syncLabel);
    QPointer<DesktopWidgetBoard> board = m_board;
    m_syncButton = widgetButton([board] {
        if (board)
            board->sync(true);
    });
    m_syncButton->setObjectName(u"syncButton"_s);
    setWidgetButton(m_syncButton, u"同步"_s, u"arrow.clockwise"_s);
    line->addWidget(m_syncButton);
    layout->addLayout(line);
    return header;
}

void DesktopWidgetBoardView::updateHeader()
{
    m_greeting->setText(m_board->greeting());
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    m_dateLine->setText(chinese.toString(m_board->date().date(), u"yyyy年M月d日dddd"_s));
    // The status line stands in for the last-sync label while there is a status.
    const std::optional<QString> &status = m_board->status();
    const bool statusShown = status && !status->isEmpty();
    m_statusLine->setStatus(statusShown ? *status : QString());
    m_syncLabel->setStatusShown(statusShown); // and follows the day the board shows
    updateSyncButton();
}

void DesktopWidgetBoardView::updateSyncButton()
{
    if (!m_board)
        return;
    const OrvModel *model = m_board->model();
    m_syncButton->setEnabled(!m_board->isSyncing() && !(model && model->busy()));
}

QWidget *DesktopWidgetBoardView::buildSection(Section which)
{
    SectionWidgets &s = widgets(which);
    const bool daily = DesktopWidgetBoard::scope(which).value() == PlanScope::daily;
    s.widget = new QWidget;
    s.widget->setObjectName(u"section:"_s + sectionName(which));
    s.layout = new QVBoxLayout(s.widget);
    s.layout->setContentsMargins(0, 0, 0, 0);
    s.layout->setSpacing(7);

    s.titleLine = new QHBoxLayout;
    s.titleLine->setContentsMargins(0, 0, 0, 0);
    s.titleLine->setSpacing(8);
    QLabel *title = plainLabel(DesktopWidgetBoard::title(which), pixelFont(font(), daily ? 14 : 12, QFont::DemiBold),
                               white(daily ? 1 : 0.79), u"sectionTitle"_s);
    NativeAccessibleRoles::markHeading(title);
    s.titleLine->addWidget(title);
    s.titleLine->addStretch(1);
    QPointer<DesktopWidgetBoard> board = m_board;
    s.add = widgetButton([board, which] {
        if (board)
            board->addItem(which);
    });
    s.add->setObjectName(u"addButton"_s);
    setWidgetButton(s.add, u"添加"_s + DesktopWidgetBoard::title(which), u"plus"_s);
    s.titleLine->addWidget(s.add);
    // Four sections have a button of the same title: its section tells them apart, and its
    // checked state says whether the section is in delete mode (its name stays as it turns). A click or assistive technology's
    // toggle checks or unchecks it; the board follows, and the button shows the board's mode.
    s.mode = widgetButton([] {});
    s.mode->setObjectName(u"deleteModeButton"_s);
    s.mode->setCheckable(true);
    s.mode->setAccessibleName(u"删除事项"_s);
    s.mode->setAccessibleDescription(DesktopWidgetBoard::title(which));
    connect(s.mode, &QAbstractButton::toggled, this, [this, board, which](bool on) {
        if (board && board->isDeleteMode(which) != on)
            board->toggleDeleteMode(which);
        widgets(which).mode->setChecked(board && board->isDeleteMode(which));
    });
    s.titleLine->addWidget(s.mode);
    s.layout->addLayout(s.titleLine);

    s.list = new DesktopWidgetRowList(
        {[this, which](const OrvTask &task) {
             DesktopWidgetRow *row = makeRow(task, which);
             fillRow(row, which);
             return row;
         },
         [this, which](const OrvTask &task, int width) { return rowHeight(task, which, width); }});
    s.list->setObjectName(u"rows"_s);
    s.layout->addWidget(s.list);
    // Rows made (while scrolling, or for a key that moves to them) join the focus chain in their
    // place at once: the next key may be Tab.
    connect(s.list, &DesktopWidgetRowList::rowsMade, this, &DesktopWidgetBoardView::fixTabOrder);
    DesktopWidgetRowList *list = s.list;
    s.list->setVisibleAreaSource([this, list] {
        const QPoint top = list->mapFrom(m_content, QPoint(0, m_scroll->verticalScrollBar()->value()));
        return QRect(top, m_scroll->viewport()->size());
    });
    return s.widget;
}

void DesktopWidgetBoardView::updateSection(Section which, const QList<OrvTask> &rows)
{
    SectionWidgets &s = widgets(which);
    const bool empty = rows.isEmpty() && !m_board->draft(m_board->newItemSlot(which))
        && m_board->entries(which).isEmpty();
    const bool daily = DesktopWidgetBoard::scope(which).value() == PlanScope::daily;
    const bool saving = m_board->isSaving();

    // "暂无" beside the title of an empty month or week, "暂无事项" under that of an empty day.
    if (empty && !s.emptyText) {
        s.emptyText = plainLabel(daily ? u"暂无事项"_s : u"暂无"_s, pixelFont(font(), 10), secondary(), u"emptyText"_s);
        if (daily)
            s.layout->insertWidget(1, s.emptyText);
        else
            s.titleLine->insertWidget(1, s.emptyText);
    } else if (!empty && s.emptyText) {
        delete s.emptyText.data();
    }
    s.add->setEnabled(!saving);
    const bool deleteMode = m_board->isDeleteMode(which);
    setWidgetButton(s.mode, deleteMode ? u"退出删除模式"_s : u"删除事项"_s,
                    deleteMode ? u"minus.circle.fill"_s : u"minus"_s);
    s.mode->setChecked(deleteMode);
    s.mode->setEnabled(!rows.isEmpty() && !saving);

    s.list->setVisible(!empty);
    updateRows(which, rows);
}

NativeInteractivePlainButtonStyle *DesktopWidgetBoardView::widgetButton(std::function<void()> action)
{
    auto *button = new NativeInteractivePlainButtonStyle;
    button->setFixedSize(22, 20);
    button->setIconSize(QSize(12, 12));
    connect(button, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    return button;
}

void DesktopWidgetBoardView::setWidgetButton(NativeInteractivePlainButtonStyle *button, const QString &title,
                                             const QString &icon, const QColor &color)
{
    const QColor ink = color.isValid() ? color : secondary();
    if (button->property("symbol").toString() != icon || button->property("ink").value<QColor>() != ink) {
        if (m_symbolRatio == 0)
            m_symbolRatio = devicePixelRatioF();
        button->setIcon(m_symbols.icon(icon, 12, ink, m_symbolRatio));
        button->setProperty("symbol", icon);
        button->setProperty("ink", ink);
    }
    button->setToolTip(title);
    // A checkable button keeps the name it first had: its check tells the state its title says.
    if (!button->isCheckable() || button->accessibleName().isEmpty())
        button->setAccessibleName(title);
}

void DesktopWidgetBoardView::redrawSymbols()
{
    m_symbols.clear();
    m_symbolRatio = devicePixelRatioF();
    for (auto *button : findChildren<NativeInteractivePlainButtonStyle *>()) {
        const QString symbol = button->property("symbol").toString();
        if (!symbol.isEmpty())
            button->setIcon(m_symbols.icon(symbol, 12, button->property("ink").value<QColor>(), m_symbolRatio));
    }
}

void DesktopWidgetBoardView::fixTabOrder()
{
    QList<QWidget *> chain;
    collectFocusChain(m_layout, chain);
    // QWidget::setTabOrder() (Qt 6.4) leaves alone a pair of which either takes no focus. The rows
    // that are not their section's Tab stop would then keep whatever place in the chain they were
    // made in (the window's end), and once one of them became the Tab stop, Tab would go on from
    // there. While the order is set they are Tab stops, so that each row has its place in the
    // order shown, whenever and in whatever order it was made.
    QList<QWidget *> resting;
    for (QWidget *widget : std::as_const(chain)) {
        if (widget->focusPolicy() == Qt::NoFocus) {
            resting.append(widget);
            widget->setFocusPolicy(Qt::TabFocus);
        }
    }
    for (qsizetype index = 1; index < chain.size(); ++index) {
        if (!tabFollows(chain.at(index - 1), chain.at(index)))
            QWidget::setTabOrder(chain.at(index - 1), chain.at(index));
    }
    for (QWidget *widget : std::as_const(resting))
        widget->setFocusPolicy(Qt::NoFocus);
}

DesktopWidgetBoardView::SectionWidgets &DesktopWidgetBoardView::widgets(Section section)
{
    return m_sections.at(size_t(section));
}

const DesktopWidgetBoardView::SectionWidgets &DesktopWidgetBoardView::widgets(Section section) const
{
    return m_sections.at(size_t(section));
}

QWidget *DesktopWidgetBoardView::sectionWidget(Section section) const
{
    return widgets(section).widget;
}

QDialog *DesktopWidgetBoardView::confirmation() const
{
    return m_confirmation;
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
    // The keyboard is the user's: once the editor is gone, its row (or add button) takes it back
    // from the window, where Escape leaves it.
    if (!m_board->draft(m_editorSlots.value(id)))
        m_escaped = id;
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

void DesktopWidgetBoardView::keepKeyboard(const QDialog *closing)
{
    // The dialog stands on its own, so once it goes the window manager hands the keyboard to a
    // window of its choice: the main window (the widget lies below it, on every workspace). Asked
    // before the dialog goes, the keyboard comes straight back to the widget instead, and nothing
    // the closing dialog does with its focus on the way reaches assistive technology.
    if (window()->isVisible() && QApplication::activeWindow() == closing)
        NativeKeyboardFocus::requestActivation(window());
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
            if (const std::optional<Section> from = std::exchange(m_deletingFrom, std::nullopt))
                returnFocusToSection(*from);
        });
        connect(dialog, &DesktopWidgetConfirmation::aboutToHide, this, [this, dialog] { keepKeyboard(dialog); });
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
        m_deletingFrom.reset();
        dialog->close();
    }

    const std::optional<NativeAnniversary> &anniversary = m_board->editingAnniversary();
    if (anniversary && (!m_anniversaryEditor || m_anniversaryEditorID != anniversary->id)) {
        delete m_anniversaryEditor.data();
        // The settings' anniversary editor, in a dialog of the widget's window.
        NativeAnniversaryEditor::Save save = [board](QJsonObject fields) {
            return DesktopWidgetBoard::saveAnniversaryOf(board, std::move(fields));
        };
        auto *editor = new NativeAnniversaryEditor(*anniversary, std::move(save), nullptr, m_board->date().date());
        auto *dialog = new NativeSettingsSheet(anniversary->id, editor, m_board->model(), nullptr);
        QPointer<QDialog> closing = dialog;
        connect(editor, &NativeAnniversaryEditor::dismissRequested, dialog, [closing] {
            if (closing)
                closing->close();
        });
        dialog->setObjectName(u"anniversaryEditor"_s);
        // Named by its title, for the window list and assistive technology alike.
        dialog->setWindowTitle(editor->title());
        connect(dialog, &QDialog::finished, this, [this, dialog, board] {
            // The keyboard stays in the widget: back on the row the editor came from, rather than
            // wherever the window system puts it once the editor's window goes (the widget's own
            // window, with the keyboard on nothing in it).
            // (The editor has just hidden; unless the activation has moved on to another window
            // of the app, it is still the editor's, no window's or already the widget's.)
            const std::optional<Section> from = std::exchange(m_editingAnniversaryFrom, std::nullopt);
            QWidget *active = QApplication::activeWindow();
            if (from && (!active || active == dialog || active == window()))
                returnFocusToSection(*from);
            if (board)
                board->setEditingAnniversary(std::nullopt);
        });
        connect(dialog, &NativeSettingsSheet::aboutToHide, this, [this, dialog] { keepKeyboard(dialog); });
        m_anniversaryEditor = dialog;
        m_anniversaryEditorID = anniversary->id;
        present(dialog);
    } else if (!anniversary && m_anniversaryEditor) {
        QDialog *dialog = m_anniversaryEditor;
        m_anniversaryEditor.clear();
        dialog->close();
    }
}
