// The plan card's access without a pointer: the keyboard among its rows, and what assistive
// technology reads of it.

#include "main/day_plan/orv_plan_card.h"

#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_painted_part_accessible.h"
#include "controls/native_pointer_feedback.h" // completes the type behind the button's inline accessor
#include "main/day_plan/orv_queued_task_row.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLabel>

namespace {

// The card: its title as a heading, the daily card's caption as a label, then its controls and
// rows in the order shown (the widgets' own order follows when they were made).
class PlanCardAccessible final : public QAccessibleWidget
{
public:
    // The title and caption are painted, not widgets, so each is registered as a part whose text
    // and rectangle are read from the card through callbacks when asked for. A later change of day
    // needs no new registration.
    explicit PlanCardAccessible(OrvPlanCard *card) : QAccessibleWidget(card, QAccessible::Grouping)
    {
        QPointer<OrvPlanCard> guard = card;
        m_heading = NativePaintedPartAccessible::register_(
            card, {QAccessible::Heading, [guard] { return guard->title(); }, {}, [guard] { return guard->titleRect(); }});
        m_caption = NativePaintedPartAccessible::register_(
            card, {QAccessible::StaticText, [guard] { return guard->dayCaption(); }, {},
                   [guard] { return guard->captionRect(); }});
    }
    ~PlanCardAccessible() override
    {
        // The two parts live as long as this interface and are deleted by id, since no widget of
        // their own would take them along.
        QAccessible::deleteAccessibleInterface(m_heading);
        QAccessible::deleteAccessibleInterface(m_caption);
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name)
            return card()->title();
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int index) const override
    {
        // The list is built anew on each call, so an index holds only until a row is made, hidden
        // or removed. An index outside the list gives null.
        const QList<QAccessibleInterface *> list = children();
        return index >= 0 && index < list.size() ? list.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return int(children().indexOf(const_cast<QAccessibleInterface *>(child)));
    }

private:
    OrvPlanCard *card() const { return static_cast<OrvPlanCard *>(widget()); }
    // Reading order is set here by hand. Both child() and indexOfChild() use this list, so they
    // cannot disagree about a position.
    QList<QAccessibleInterface *> children() const
    {
        const OrvPlanCard *card = this->card();
        QList<QAccessibleInterface *> list;
        auto add = [&list](QWidget *widget) {
            // isHidden() looks at the widget's own state, so children still count while a parent
            // of the card is hidden, which isVisible() would not allow.
            if (widget && !widget->isHidden())
                list << QAccessible::queryAccessibleInterface(widget);
        };
        add(card->dateStrip());
        list << QAccessible::accessibleInterface(m_heading);
        // Without this check, cards with no caption would offer a label with no text.
        if (!card->dayCaption().isEmpty())
            list << QAccessible::accessibleInterface(m_caption);
        add(card->addButton());
        // These are the row widgets made so far; an item that has none yet is not among the
        // children.
        for (OrvTaskRow *row : card->itemRows())
            add(row);
        for (OrvQueuedTaskRow *row : card->queuedRows())
            add(row);
        add(card->fieldRow());
        add(card->emptyLabel());
        add(card->summarySection());
        return list;
    }

    QAccessible::Id m_heading = 0;
    QAccessible::Id m_caption = 0;
};

QAccessibleInterface *planCardAccessible(const QString &className, QObject *object)
{
    // Qt asks installed factories by class name; null leaves other classes to the remaining
    // factories. The name match is what makes the cast valid.
    if (className == QLatin1String("OrvPlanCard"))
        return new PlanCardAccessible(static_cast<OrvPlanCard *>(object));
    return nullptr;
}

} // namespace

void OrvPlanCard::installAccessibleFactory()
{
    // The static initializer runs once per process, so further cards do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(planCardAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

OrvPlanRow *OrvPlanCard::rowAt(int index)
{
    // One index runs over items, then queued entries: with 3 items and 2 entries, index 4 is
    // queued row 1. For an item this is more than a lookup, as shownRow() makes and shows a
    // missing widget.
    if (index < 0 || index >= rowCount())
        return nullptr;
    if (index >= m_items.size())
        return m_queuedRows.at(index - m_items.size());
    return shownRow(*m_items.at(index));
}

QString OrvPlanCard::keyAt(int index) const
{
    if (index < 0 || index >= rowCount())
        return {};
    if (index < m_items.size())
        return m_items.at(index)->key;
    // Queued rows are hashed by id, so the key is found by searching the values. The id's text
    // form is what restoreCurrent() and rowKey() parse back into a QUuid.
    for (auto it = m_queuedByID.cbegin(); it != m_queuedByID.cend(); ++it) {
        if (it.value() == m_queuedRows.at(index - m_items.size()))
            return it.key().toString();
    }
    return {};
}

void OrvPlanCard::restoreCurrent(bool focus)
{
    if (rowCount() == 0) {
        if (m_currentRow)
            m_currentRow->setCurrent(false);
        // Read before the pointer is cleared. If the row widget is already destroyed, the QPointer
        // is null and only a focus request still announces the stops.
        const bool changed = m_currentRow;
        m_currentRow = nullptr;
        m_currentIndex = 0;
        if (changed || focus)
            Q_EMIT tabStopsChanged();
        // With no row left, the keyboard goes to the open field, or else to the add button.
        if (focus && m_fieldOpen && m_inlineField)
            m_inlineField->setFocus(Qt::OtherFocusReason);
        else if (focus)
            m_addButton->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The key is tried before the index because rows may have moved. Text that is no UUID parses
    // to a null id and matches no queued entry.
    int index = -1;
    if (const auto found = m_itemsByKey.constFind(m_currentKey); found != m_itemsByKey.cend())
        index = int(m_items.indexOf(*found));
    else if (const QUuid id(m_currentKey); !id.isNull() && m_queuedByID.contains(id))
        index = int(m_items.size() + m_queuedRows.indexOf(m_queuedByID.value(id)));
    // The current row is gone, so the one now at its place follows. If index 4 was the last of 5
    // rows, qMin(4, 3) picks the new last row; if index 1 went, the former row 2 is taken.
    if (index < 0)
        index = qMin(m_currentIndex, rowCount() - 1);
    setCurrentIndex(index, focus);
}

void OrvPlanCard::setCurrentIndex(int index, bool focus)
{
    if (rowCount() == 0)
        return;
    index = qBound(0, index, rowCount() - 1);
    m_currentIndex = index;
    // Index and key are stored together, even when the row stays the same, so that
    // restoreCurrent() can find the row again after a content change.
    m_currentKey = keyAt(index);
    OrvPlanRow *row = rowAt(index);
    if (row != m_currentRow) {
        if (m_currentRow)
            m_currentRow->setCurrent(false);
        // This must be set before takeKeyboard() below: the row's focused signal returns to
        // wireRow()'s handler, which stops at once for the current row.
        m_currentRow = row;
        row->setCurrent(true);
        QWidget::setTabOrder(m_addButton, row);
        Q_EMIT tabStopsChanged();
    }
    if (focus) {
        // currentRowChanged goes out only when the keyboard moves, even to the same row; a silent
        // change of row is announced by tabStopsChanged alone.
        row->takeKeyboard();
        Q_EMIT currentRowChanged(row);
    }
}

void OrvPlanCard::focusItem(const QString &taskID)
{
    // An unknown id leaves both the current row and the keyboard where they are.
    if (const auto found = m_itemsByKey.constFind(taskID); found != m_itemsByKey.cend())
        setCurrentIndex(int(m_items.indexOf(*found)), true);
}

QList<QWidget *> OrvPlanCard::tabStops() const
{
    QList<QWidget *> stops{m_addButton};
    if (m_currentRow)
        stops << m_currentRow;
    // Failed entries' "重试" follow the rows (right after its own row when that is the current one).
    stops << retryButtons();
    if (m_fieldOpen && m_inlineField)
        stops << m_inlineField;
    return stops;
}

QList<QWidget *> OrvPlanCard::retryButtons() const
{
    QList<QWidget *> buttons;
    for (OrvQueuedTaskRow *row : m_queuedRows) {
        // A row that returns no button adds no stop.
        if (QWidget *retry = row->retryButton())
            buttons << retry;
    }
    return buttons;
}

void OrvPlanCard::wireRow(OrvPlanRow *row)
{
    connect(row, &OrvPlanRow::keyRequested, this, [this, row](PlanRowKey key) { rowKey(row, key); });
    // Assistive technology may give the keyboard to a row: it becomes the current one.
    connect(row, &OrvPlanRow::focused, this, [this, row] {
        if (row == m_currentRow)
            return;
        for (int index = 0; index < rowCount(); ++index) {
            // Compares the stored pointer instead of calling rowAt(), which would make widgets for
            // all items passed on the way.
            const bool match = index < m_items.size() ? m_items.at(index)->row == row
                                                      : m_queuedRows.at(index - m_items.size()) == row;
            if (match) {
                // The row already has the keyboard, so focus is not requested again.
                setCurrentIndex(index, false);
                return;
            }
        }
    });
}

void OrvPlanCard::rowKey(OrvPlanRow *row, PlanRowKey key)
{
    // The index below belongs to the current row; a key from another row would act on the wrong
    // entry.
    if (row != m_currentRow)
        return;
    const int index = m_currentIndex;
    switch (key) {
    case PlanRowKey::previous:
        // On the first row this selects index 0 again, so Up does not leave the card.
        setCurrentIndex(qMax(0, index - 1), true);
        return;
    case PlanRowKey::next:
        if (index + 1 < rowCount())
            setCurrentIndex(index + 1, true);
        else if (m_fieldOpen && m_inlineField)
            m_inlineField->setFocus(Qt::OtherFocusReason);
        return;
    case PlanRowKey::first:
        setCurrentIndex(0, true);
        return;
    case PlanRowKey::last:
        setCurrentIndex(rowCount() - 1, true);
        return;
    default:
        break;
    }
    if (index < m_items.size()) {
        Q_EMIT rowKeyRequested(m_items.at(index)->task, key);
        return;
    }
    // Past the items the current row can only be a queued one, which makes the cast valid.
    auto *queued = static_cast<OrvQueuedTaskRow *>(row);
    // Of the remaining keys, queued entries answer just to activate, and only after a failed save.
    // m_currentKey holds the entry's id as text.
    if (key == PlanRowKey::activate && queued->failed())
        Q_EMIT retryRequested(QUuid(m_currentKey));
}

bool OrvPlanCard::eventFilter(QObject *watched, QEvent *event)
{
    // Up from the open field goes back to the last row.
    if (watched == m_inlineField && event->type() == QEvent::KeyPress && rowCount() > 0) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out because some platforms set it for arrow keys. Up with
        // Shift or another modifier stays with the field.
        if (key->key() == Qt::Key_Up && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            setCurrentIndex(rowCount() - 1, true);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
