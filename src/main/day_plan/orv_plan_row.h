#pragma once

// What every row of a plan card shares with the keyboard: the rows of a card (its items, its
// queued entries) are one Tab stop, as in Qt's item views; only the card's current row takes
// Tab. A row that holds the keyboard reports the keys of PlanRowKey to its card, which acts on
// them, and shows the focus ring of the shared pointer feedback while the keyboard put it there.
//
// Rows are painted as one widget each; assistive technology sees the painted parts a row lists
// (accessibleParts) as its children, before its child widgets (a field, a button). The parts are
// made only when assistive technology first asks for the row.

#include "controls/native_painted_part_accessible.h"
#include "main/day_plan/plan_row_keys.h"

#include <QAccessible>
#include <QList>
#include <QWidget>

class QPainter;

class OrvPlanRow : public QWidget
{
    Q_OBJECT
public:
    explicit OrvPlanRow(QWidget *parent = nullptr);

    // Whether this is its card's Tab stop.
    bool isCurrent() const { return focusPolicy() != Qt::NoFocus; }
    void setCurrent(bool current);
    // Gives the row the keyboard as a key would (it shows the ring), also while its window is
    // inactive (behind a confirmation), where the focus arrives only with the activation.
    void takeKeyboard();
    // The row holds the keyboard and the keyboard put it there: it draws the focus ring.
    bool showsFocusRing() const { return m_keyboardFocus && hasFocus(); }

    // One painted part as assistive technology sees it (rect in row coordinates).
    using AccessiblePart = NativePaintedPartAccessible::Part;
    virtual QList<AccessiblePart> accessibleParts() = 0;
    // The row's own name ("" for none).
    virtual QString accessibleRowName() const = 0;

Q_SIGNALS:
    void keyRequested(PlanRowKey key);
    // The row took the keyboard focus.
    void focused();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    // The ring inside the row's edge, while showsFocusRing().
    void paintFocusRing(QPainter &painter) const;

private:
    bool m_keyboardFocus = false;
};
