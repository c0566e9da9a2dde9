#pragma once

// The search results panel (NativeScheduleSearch): the tasks whose titles contain the query,
// then the summaries whose text contains it (at most 100 and 50, in the order given), each row a
// title with its kind and period captions. Four rows show at a time and the rest scroll; rows are
// painted as they scroll into view. Without a match it says "没有找到相关内容"; with an empty query
// it is empty. Choosing a row calls openDay with its day key and its item's id (empty for a
// summary); Escape reaching the panel calls close. The panel never takes the keyboard focus, so typing stays in the search field; the row
// the field's Down and Up have reached is its current row, drawn with the focus ring and shown
// to assistive technology as selected.

#include "main/header/schedule_search.h"
#include "model/orv_records.h"

#include <QFrame>

#include <functional>

class QLabel;
class QListView;
class SearchResultsModel;

class NativeScheduleSearch final : public QFrame
{
    Q_OBJECT
public:
    static constexpr int resultHeight = ScheduleSearch::resultHeight;
    static constexpr int cornerRadius = ScheduleSearch::cornerRadius;

    // Opens a chosen result: its day key and its item's id (empty for a summary).
    using OpenResult = std::function<void(const QString &day, const QString &taskID)>;

    NativeScheduleSearch(QList<OrvTask> tasks, QList<NativeSummary> summaries, qreal width, OpenResult openDay,
                         std::function<void()> close, QString externalQuery, QWidget *parent = nullptr);
    ~NativeScheduleSearch() override;

    // New candidates, width or query: the matching runs afresh.
    void setContent(QList<OrvTask> tasks, QList<NativeSummary> summaries, qreal width, QString externalQuery);

    // The panel's fill, on which its rows and the ring of the row with the keyboard are drawn.
    static QColor materialFill();

    // The period caption of a result (ScheduleSearch::periodLabel).
    static QString periodLabel(const QString &key, std::optional<PlanScope> scope)
    {
        return ScheduleSearch::periodLabel(key, scope);
    }

    // What the panel lists: the rows' titles, captions ("kind\nperiod") and day keys.
    int resultCount() const;
    QString resultTitle(int row) const;
    QString resultCaption(int row) const;
    QString resultDay(int row) const;
    QString resultTaskID(int row) const;
    // Chooses a row as a click would.
    void choose(int row);

    // The row the keyboard is on (-1: none); it is scrolled into view.
    int currentRow() const;
    void setCurrentRow(int row);

    QListView *list() const { return m_list; }
    QLabel *emptyLabel() const { return m_empty; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();

    QList<OrvTask> m_tasks;
    QList<NativeSummary> m_summaries;
    qreal m_width;
    OpenResult m_openDay;
    std::function<void()> m_close;
    QString m_query;
    SearchResultsModel *m_model = nullptr;
    QListView *m_list = nullptr;
    QLabel *m_empty = nullptr;
};
