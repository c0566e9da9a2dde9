#pragma once

// The rows of one section of the desktop widget's board, placed by the list itself, followed by
// the section's editor lines (its entries and its add line). A section may hold hundreds of items
// (a busy month) while the board shows a screenful: an item gets its row widget once it comes near
// the part of the board in view (rows in view at once, those of a margin around it in the next
// turn), or earlier, a few at a time while the event loop has nothing else to do
// (makeRowsAhead()), so that scrolling finds its rows made; it keeps it from then on. Until then
// it takes the height that its measure gives, the height its row will have, so that the board's
// length and scrolling are right from the start.

#include "controls/coalesced_refresh.h"
#include "model/orv_records.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class DesktopWidgetRow;

class DesktopWidgetRowList final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int spacing = 4;

    struct Delegate
    {
        // Makes and fills the row of an item, a child of the list.
        std::function<DesktopWidgetRow *(const OrvTask &)> make;
        // The height of an item's row at a width, without making it.
        std::function<int(const OrvTask &, int width)> measure;
    };

    explicit DesktopWidgetRowList(Delegate delegate, QWidget *parent = nullptr);

    // The items in the order shown. The rows of items that stay are kept and handed their item;
    // those of items gone are taken out and returned, for the caller to let go of. No row is made
    // here: updateVisibleRows() makes those that came near the area in view.
    QList<DesktopWidgetRow *> setItems(const QList<OrvTask> &items);
    // The editor lines below the items, in order.
    void setFields(const QList<QWidget *> &fields);
    // Measures of the rows not made may have changed (a section entering delete mode).
    void remeasure();

    int count() const { return int(m_items.size()); }
    const OrvTask &itemAt(int index) const { return m_items.at(index).task; }
    int indexOf(const QString &id) const { return m_indexByID.value(id, -1); }
    // The row of an item, when it was made.
    DesktopWidgetRow *row(const QString &id) const;
    // The row of the item at `index`, made now when it was not.
    DesktopWidgetRow *rowAt(int index);
    // The rows made, and then the editor lines, in the order shown.
    QList<QWidget *> shownWidgets() const;

    // Where the part of the board in view is, in the list's coordinates.
    void setVisibleAreaSource(std::function<QRect()> source);
    // Makes the rows that came near the area in view (after new items, or a scroll).
    void updateVisibleRows();
    // Makes rows not made yet that lie within `aheadPages` heights of the area in view, those
    // below it first (nearest first), then those above it, until `deadline`; rowsMade() is not
    // emitted for them.
    struct Ahead
    {
        bool made = false; // rows were made
        bool left = false; // rows within that reach are still to be made
    };
    Ahead makeRowsAhead(const QDeadlineTimer &deadline);
    // How far the area in view is from the list (0 when they meet), for the caller to make the
    // rows of the nearest list ahead first.
    int distanceFromVisibleArea() const;
    static constexpr int aheadPages = 25;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // Rows were made outside a setItems(): the focus chain has new members.
    void rowsMade();

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    struct Item
    {
        OrvTask task;
        QPointer<DesktopWidgetRow> row;
        int top = 0;
        int height = 0;
        // The last two measures (a layout asks at the widths with and without a scroll bar).
        struct Measure
        {
            int width = -1;
            int height = 0;
        };
        std::array<Measure, 2> measures;
    };

    int itemHeight(const Item &item, int width) const;
    // Places the rows made and the fields; true when the list's height changed.
    bool place();
    // Makes the rows in view (and, when `margin`, those near it); true when any was made.
    bool makeNearRows(bool margin);
    DesktopWidgetRow *make(Item &item);
    void applyVisibleArea(bool margin = false);

    Delegate m_delegate;
    mutable QList<Item> m_items;
    QHash<QString, int> m_indexByID;
    QList<QPointer<QWidget>> m_fields;
    std::function<QRect()> m_visibleArea;
    int m_placedHeight = -1;
    bool m_made = false; // rows were made since rowsMade() was last emitted
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
    bool m_marginWaits = false; // rows near the area in view wait to be made
    CoalescedRefresh m_margin{this, [this] { applyVisibleArea(true); }};
};
