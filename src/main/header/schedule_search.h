#pragma once

// The matching and captions of the header search, without widgets: which tasks and summaries a
// query finds (case- and accent-insensitive containment, at most 100 tasks and 50 summaries, in
// the order given), the kind and period captions of a result, the day a result opens, and where
// the results panel sits over the main screen.

#include "model/orv_records.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace ScheduleSearch {

// At most this many task and summary results are listed.
inline constexpr int taskLimit = 100;
inline constexpr int summaryLimit = 50;
// Height of one result row; at most this many rows show before the list scrolls.
inline constexpr int resultHeight = 40;
inline constexpr int visibleRows = 4;
inline constexpr int cornerRadius = 10;
// The panel's widest and the header content's widest; the panel's offsets in the header.
inline constexpr int maxWidth = 460;
inline constexpr int headerMaxWidth = 1306;
inline constexpr int headerInset = 24;
inline constexpr int fieldOffset = 194;
inline constexpr int topOffset = 53;

// The text as the matcher compares it: decomposed, without combining marks, case-folded. Folding
// both sides and testing plain containment is what makes "cafe" find "CAFÉ".
QString fold(QStringView text);

// A query prepared once per keystroke: trimmed of white space and newlines, then folded.
class Query
{
public:
    explicit Query(QStringView text);

    // The trimmed query is empty: nothing is searched.
    bool isEmpty() const { return m_folded.isEmpty(); }
    // The text contains the query (case- and accent-insensitive).
    bool matches(QStringView text) const;

private:
    QString m_folded;
};

// What a query finds, in the order given: tasks by title (first 100), then summaries by text
// (first 50). Indexes into the candidate lists.
struct Matches
{
    QList<qsizetype> tasks;
    QList<qsizetype> summaries;

    qsizetype count() const { return tasks.size() + summaries.size(); }
};

Matches search(const QList<OrvTask> &tasks, const QList<NativeSummary> &summaries, QStringView query);

// "月计划", "周计划", "日程"; "总结" for a summary (no scope).
QString kindCaption(std::optional<PlanScope> scope);

// Three integers from a day key split at "-" (empty pieces and pieces that are not integers
// dropped); none unless exactly three remain.
std::optional<std::array<qint64, 3>> keyNumbers(QStringView key);

// The period of a result: "2026年5月4日" for a day or a summary, "2026年5月" for a month,
// "2026/5/4–5/10" (or "2026/12/28–2027/1/3" across a year) for a week; the key unchanged when
// it is not three integers or not a date.
QString periodLabel(const QString &key, std::optional<PlanScope> scope);

// The day a result opens: the key's date, none when the key is not a date.
std::optional<QDate> resultDay(QStringView key);

// The panel over a main screen content `contentWidth` wide: its width and its left offset (its
// top offset is topOffset).
struct Placement
{
    qreal width = 0;
    qreal leading = 0;

    bool operator==(const Placement &) const = default;
};
Placement placement(qreal contentWidth);

// Height of the list for n results (n > 0): four rows at most, the rest scroll.
int listHeight(qsizetype n);

// The columns of a row `panelWidth` wide: the title's width and the caption's width.
struct RowColumns
{
    qreal title = 0;
    qreal caption = 0;
};
RowColumns rowColumns(qreal panelWidth);

} // namespace ScheduleSearch
