#pragma once

// One plan card of the day plan: the month plan "本月计划", the week plan "本周计划" or the day
// plan "今日安排". Under its title row it lists the items of its period as numbered rows, then
// the new items waiting in the save queue, then the inline add field while it is open here;
// without any of them it says "暂无事项". The daily card also carries the date strip above its
// title and the daily summary below its rows (both supplied by their own parts).
//
// The card is told what to show (setContent) and keeps one row widget per item id and per queue
// entry, updated in place, so a row keeps its identity (and a title editor inside it) when items
// before it come or go. It places its rows itself: a card may hold thousands of them.

#include "main/orv_task_row.h"
#include "model/orv_records.h"

#include <QColor>
#include <QDate>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

class NativeInteractivePlainButtonStyle;
class OrvQueuedTaskRow;
class QLabel;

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

    // Parts supplied by others (the card does not own them beyond parenting them).
    void setDateStrip(QWidget *strip);       // daily card only
    void setSummarySection(QWidget *summary); // daily card only
    void setInlineField(QWidget *field);     // shown in the field row while the field is open

    // The rows in card order.
    const QList<OrvTaskRow *> &itemRows() const { return m_itemRows; }
    OrvTaskRow *rowFor(const QString &taskID) const { return m_rowsByID.value(taskID); }
    const QList<OrvQueuedTaskRow *> &queuedRows() const { return m_queuedRows; }
    OrvQueuedTaskRow *fieldRow() const { return m_fieldRow; }
    NativeInteractivePlainButtonStyle *addButton() const { return m_addButton; }
    QLabel *emptyLabel() const { return m_emptyLabel; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void addRequested();
    void completionRequested(const OrvTask &task);
    void settingsRequested(const OrvTask &task, const QPoint &globalPosition);
    void titleRequested(const OrvTask &task);
    void retryRequested(const QUuid &entryID);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Places every child for the width and returns the height the card needs (the dividers'
    // positions are kept for painting when `place` is true).
    int layoutFor(int width, bool place) const;
    void relayout();
    // Parents a daily-card part supplied by another part of the screen.
    void adoptPart(QPointer<QWidget> &slot, QWidget *part);
    OrvTaskRow *takeRow(const QString &key, QHash<QString, OrvTaskRow *> &spare);
    void retire(QWidget *row);
    OrvTaskRow::Look lookFor(const OrvTask &task, const Environment &environment) const;
    int titleRowHeight() const;

    const PlanScope m_scope;
    bool m_fillsPairedHeight = false;
    QDate m_day;
    bool m_fieldOpen = false;

    QList<OrvTaskRow *> m_itemRows;
    QHash<QString, OrvTaskRow *> m_rowsByID; // keyed by item id (repeated ids get a suffix)
    QList<OrvQueuedTaskRow *> m_queuedRows;
    QHash<QUuid, OrvQueuedTaskRow *> m_queuedByID;
    OrvQueuedTaskRow *m_fieldRow = nullptr;
    QPointer<QWidget> m_inlineField;
    QPointer<QWidget> m_dateStrip;
    QPointer<QWidget> m_summary;

    NativeInteractivePlainButtonStyle *m_addButton = nullptr;
    QLabel *m_emptyLabel = nullptr;

    mutable QList<int> m_dividers; // y of each divider, from the last placing layout
    mutable int m_titleTop = 0;
    mutable int m_cachedWidth = -1;
    mutable int m_cachedHeight = 0;
};
