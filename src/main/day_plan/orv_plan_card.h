#pragma once

// One plan card of the day plan: the month plan "本月计划", the week plan "本周计划" or the day
// plan "今日安排". Under its title row it lists the items of its period as numbered rows, then
// the new items waiting in the save queue, then the inline add field while it is open here;
// without any of them it says "暂无事项". The daily card also carries the date strip above its
// title and the daily summary below its rows (both supplied by their own parts).
//
// The card is told what to show (setContent) and keeps one row per item id and per queue entry,
// updated in place, so a row keeps its identity (and a title editor inside it) when items before
// it come or go. It places its rows itself: a card may hold thousands of them, so an item gets its
// row widget only once it comes near the area in view (setVisibleArea) and keeps it from then on.
//
// Keyboard: the card's rows (its items, then its queued entries) are one Tab stop that enters at
// the card's current row, as in Qt's item views; Up and Down (Home, End) move the current row,
// and Down from the last row reaches the open inline field (Up from the field comes back). The
// other keys of a row are announced for the card's owner (rowKeyRequested); a failed queued entry
// retries on Return. When the current item goes, its neighbour becomes current and keeps the
// keyboard if the item had it.
//
// Assistive technology reads the card's title as a heading and the daily card's date caption as a
// label, before the card's controls and rows in the order shown.

#include "main/day_plan/orv_task_row.h"
#include "main/day_plan/orv_task_row_style.h"
#include "main/day_plan/plan_row_keys.h"
#include "model/orv_records.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class NativeInteractivePlainButtonStyle;
class OrvQueuedTaskRow;
class QLabel;
class QPainter;

class OrvPlanCard final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 22;
    static constexpr int topPadding = 20;
    static constexpr int bottomPadding = 14;
    static constexpr int stackSpacing = 10;
    static constexpr int minimumPlanHeight = 190; // month and week cards
    static constexpr int cornerRadius = 13;
    static constexpr QSize addButtonSize{37, 32};

    // A new item in the save queue.
    struct QueuedEntry
    {
        QUuid id;
        QString text;
        bool failed = false;

        bool operator==(const QueuedEntry &) const = default;
    };

    // What the card lists.
    struct Content
    {
        QList<OrvTask> items;
        QList<QueuedEntry> queued;
        bool fieldOpen = false;
        // The selected day (its caption on the daily card).
        QDate day;
    };

    // What the rows are drawn with.
    struct Environment
    {
        QList<NativeCalendar> calendars;
        std::optional<NativeSchedulePreferences> preferences;
        QColor accent;
        bool dark = false;
        bool busy = false;
        QHash<QString, QString> pendingTitles;
    };

    explicit OrvPlanCard(PlanScope scope, QWidget *parent = nullptr);
    ~OrvPlanCard() override;

    PlanScope scope() const { return m_scope; }
    QString title() const { return m_scope.title(); }
    // "2026年5月4日" on the daily card, empty on the others.
    QString dayCaption() const;

    void setContent(const Content &content, const Environment &environment);
    bool hasContent() const;

    // In a pair the card grows to the height it is given; its content stays at the top.
    void setFillsPairedHeight(bool fills);
    bool fillsPairedHeight() const { return m_fillsPairedHeight; }

    // Where the card is in view, in card coordinates, asked whenever rows are placed: items far
    // outside it get no row widget yet, and rows far outside it are hidden (never one holding a
    // title editor). Items in view get their rows at once, those near it once the card has
    // painted.
    // Without a source every item has its row.
    void setVisibleAreaSource(std::function<QRect()> source);
    // Asks the source again (the view scrolled).
    void updateVisibleRows();

    // Parts supplied by others (the card does not own them beyond parenting them).
    void setDateStrip(QWidget *strip);       // daily card only
    void setSummarySection(QWidget *summary); // daily card only
    void setInlineField(QWidget *field);     // shown in the field row while the field is open

    // The items in card order, and the row widgets made so far, in card order.
    QList<OrvTask> items() const;
    QList<OrvTaskRow *> itemRows() const;
    // The row widget of an item, if it has one yet; ensureRow makes it (placed, shown).
    OrvTaskRow *rowFor(const QString &taskID) const;
    OrvTaskRow *ensureRow(const QString &taskID);
    const QList<OrvQueuedTaskRow *> &queuedRows() const { return m_queuedRows; }
    OrvQueuedTaskRow *fieldRow() const { return m_fieldRow; }
    NativeInteractivePlainButtonStyle *addButton() const { return m_addButton; }
    QWidget *inlineField() const { return m_inlineField; }

    // The keyboard's place among the rows: the index of the current row (items first, then queued
    // entries; -1 without rows) and its widget (made when needed).
    int currentIndex() const { return rowCount() > 0 ? m_currentIndex : -1; }
    OrvPlanRow *currentRow() const { return m_currentRow; }
    // Makes row `index` current; with `focus` it takes the keyboard too.
    void setCurrentIndex(int index, bool focus);
    // Makes the item's row current and gives it the keyboard.
    void focusItem(const QString &taskID);
    // The card's Tab stops in order: the add button, the current row, the failed entries'
    // "重试", the open field.
    QList<QWidget *> tabStops() const;
    // The daily card's strip and summary, as placed.
    QWidget *dateStrip() const { return m_dateStrip; }
    QWidget *summarySection() const { return m_summary; }
    // Where the painted title and the caption lie (card coordinates).
    QRect titleRect() const;
    QRect captionRect() const;
    QLabel *emptyLabel() const { return m_emptyLabel; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void addRequested();
    void completionRequested(const OrvTask &task);
    // A click on an item's title; `position` is where in the title's text (-1: not by a click).
    void titleClicked(const OrvTask &task, int position);
    void settingsRequested(const OrvTask &task, const QPoint &globalPosition);
    void retryRequested(const QUuid &entryID);
    // A key for an item's row: toggle, activate (rename), menu or remove.
    void rowKeyRequested(const OrvTask &task, PlanRowKey key);
    // The current row changed, or the card's Tab stops did.
    void currentRowChanged(QWidget *row);
    void tabStopsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static void installAccessibleFactory();
    // Places every child for the width and returns the height the card needs (the dividers'
    // positions are kept for painting when `place` is true).
    int layoutFor(int width, bool place) const;
    void relayout();
    void applyVisibleArea();
    void makeMarginRowsAfterPaint();
    // Parents a daily-card part supplied by another part of the screen.
    void adoptPart(QPointer<QWidget> &slot, QWidget *part);
    // One item of the card: what its row shows, its place, and its widget once made.
    struct Item
    {
        QString key; // the item's id; a repeated id gets a suffix
        OrvTask task;
        int number = 0;
        OrvTaskRow::Look look;
        OrvTaskRowStyle::WrappedText title;
        OrvTaskRow *row = nullptr;
        int top = 0;
        int height = 0;
    };

    OrvTaskRow *makeRow(Item &item);
    // The item's row, made if need be, and shown.
    OrvTaskRow *shownRow(Item &item);
    int rowCount() const { return int(m_items.size() + m_queuedRows.size()); }
    // The "重试" buttons of the failed entries, in row order.
    QList<QWidget *> retryButtons() const;
    OrvPlanRow *rowAt(int index);
    QString keyAt(int index) const;
    // After the content changed: the current row by its key, else the one now at its place.
    void restoreCurrent(bool focus);
    void rowKey(OrvPlanRow *row, PlanRowKey key);
    void wireRow(OrvPlanRow *row);
    void retire(QWidget *row);
    struct Tints;
    OrvTaskRow::Look lookFor(const OrvTask &task, const Environment &environment, const Tints &tints) const;
    int titleRowHeight() const;
    void paintOutline(QPainter &painter, const QRectF &outline, const QRect &exposed) const;

    const PlanScope m_scope;
    bool m_fillsPairedHeight = false;
    QDate m_day;
    bool m_fieldOpen = false;

    QList<std::shared_ptr<Item>> m_items;
    QHash<QString, std::shared_ptr<Item>> m_itemsByKey;
    QList<OrvQueuedTaskRow *> m_queuedRows;
    // The "重试" buttons the card's stops were last given.
    QList<QPointer<QWidget>> m_shownRetries;
    QHash<QUuid, OrvQueuedTaskRow *> m_queuedByID;
    OrvQueuedTaskRow *m_fieldRow = nullptr;
    QPointer<QWidget> m_inlineField;
    QPointer<QWidget> m_dateStrip;
    QPointer<QWidget> m_summary;
    std::function<QRect()> m_visibleAreaSource;
    QString m_currentKey;
    int m_currentIndex = 0;
    QPointer<OrvPlanRow> m_currentRow;
    int m_placedWidth = -1;
    bool m_marginWaits = false;
    bool m_marginQueued = false;
    bool m_makingMargin = false;

    NativeInteractivePlainButtonStyle *m_addButton = nullptr;
    QLabel *m_emptyLabel = nullptr;

    mutable QList<int> m_dividers; // y of each divider, from the last placing layout
    mutable int m_titleTop = 0;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};
