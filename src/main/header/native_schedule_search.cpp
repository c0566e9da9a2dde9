/*
 * Shows the items and summaries matching a query in a panel sized to its results. setContent()
 * stores the data and calls rebuild(), which searches, resets the list model and fixes the panel's
 * size: rows show the list, a query without matches shows a message, and otherwise the height is
 * 0. The delegate paints from the model's roles and reads the panel's width through a pointer. A
 * click goes through choose() to the opening callback, while the keyboard's row is set from
 * outside with setCurrentRow().
 */
#include "main/header/native_schedule_search.h"

#include "controls/native_contrast.h"
#include "controls/native_text_tool_tip.h"
#include "controls/native_pointer_feedback.h"
#include "main/header/search_results_accessibility.h"
#include "platform/native_appearance.h"

#include <QAbstractListModel>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// Numbered from past Qt::UserRole to keep clear of Qt's own roles, some of which data() answers
// too.
enum Role { TitleRole = Qt::UserRole + 1, CaptionRole, DayRole, TaskRole };

QColor primary(qreal alpha)
{
    // The appearance is read at each call, so colours made while painting follow a switch between
    // light and dark.
    QColor color = NativeAppearance::isDark() ? Qt::white : Qt::black;
    color.setAlphaF(alpha);
    return color;
}

// Lays `text` out in at most `maxLines` lines of `width`, the last one elided; returns the lines'
// texts and whether everything fitted.
QStringList wrapLines(const QString &text, const QFont &font, qreal width, int maxLines, bool *fits = nullptr)
{
    QStringList lines;
    const QFontMetricsF metrics(font);
    bool complete = true;
    // QTextLayout does not break at a newline by itself, so each paragraph gets its own layout.
    // The line count runs on across them.
    for (const QString &paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, font);
        // A word longer than a line breaks inside it rather than running past the row.
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width decides where the line ends, so textLength() means something only after
            // this.
            line.setLineWidth(width);
            // The last allowed line takes the whole rest of the paragraph instead of its wrapped
            // piece, so that the elision has something to cut. With two lines allowed, a title
            // needing three shows its first line in full and the rest shortened to the width.
            if (lines.size() == maxLines - 1) {
                const QString rest = paragraph.mid(line.textStart());
                if (metrics.horizontalAdvance(rest) > width)
                    complete = false;
                lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
                break;
            }
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
        if (lines.size() >= maxLines)
            break;
    }
    // Text with more paragraphs than lines was cut even if each shown line fits: "a", "b" and "c"
    // on separate lines with a limit of two stop after "b".
    if (lines.size() >= maxLines && text.count(u'\n') + 1 > maxLines)
        complete = false;
    if (fits)
        *fits = complete;
    return lines;
}

} // namespace

// The matched rows; titles and captions are made when a row is first shown.
class SearchResultsModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    void reset(const QList<OrvTask> &tasks, const QList<NativeSummary> &summaries, const ScheduleSearch::Matches &matches)
    {
        // The matches are positions in the two lists, so all three are replaced inside one reset;
        // a row read against a mix of old and new would show the wrong entry. The reset also
        // clears the selection, so new results start without a keyboard row.
        beginResetModel();
        m_tasks = tasks;
        m_summaries = summaries;
        m_matches = matches;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_matches.count());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const int row = index.row();
        if (row < 0 || row >= rowCount())
            return {};
        QString title, day, taskID;
        std::optional<PlanScope> scope;
        // Matched items come first, then matched summaries. With 3 items and 2 summaries, row 4 is
        // the summary match at 4 - 3 = 1.
        if (row < m_matches.tasks.size()) {
            const OrvTask &task = m_tasks.at(m_matches.tasks.at(row));
            title = task.title;
            day = task.day;
            scope = task.scope;
            taskID = task.id;
        } else {
            // A summary leaves the scope and the item id empty, which sets it apart from an item
            // in the captions and for the opening callback. Its own id serves as the day.
            const NativeSummary &summary = m_summaries.at(m_matches.summaries.at(row - m_matches.tasks.size()));
            title = summary.text;
            day = summary.id;
        }
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
        case TitleRole:
            return title;
        case CaptionRole:
            // The newline makes two paragraphs for wrapLines(), which puts the kind above the
            // period.
            return ScheduleSearch::kindCaption(scope) + u'\n' + ScheduleSearch::periodLabel(day, scope);
        case Qt::AccessibleDescriptionRole:
            // The caption the eye reads beside the title: the kind and the period.
            return ScheduleSearch::kindCaption(scope) + QStringLiteral("，") + ScheduleSearch::periodLabel(day, scope);
        case DayRole:
            return day;
        case TaskRole:
            return taskID;
        default:
            return {};
        }
    }

private:
    QList<OrvTask> m_tasks;
    QList<NativeSummary> m_summaries;
    ScheduleSearch::Matches m_matches;
};

namespace {

// One result row: the title (12 px, two lines) on the left, the captions (caption style, two
// lines, right-aligned, shrinking to three quarters when needed) on the right.
class ResultDelegate final : public QStyledItemDelegate
{
public:
    // The pointer leads to the panel's own width, so sizeHint() follows a new width without being
    // told. The delegate does not own it.
    explicit ResultDelegate(qreal *panelWidth, QObject *parent) : QStyledItemDelegate(parent), m_width(panelWidth) {}

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return QSize(int(*m_width), ScheduleSearch::resultHeight);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Paired with the restore() at the end: the view paints its rows with one painter, and the
        // font, pen and render hint set here would otherwise carry over to the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF cell = option.rect;
        // What the row shows on: the panel, lightened under the pointer.
        QColor behind = NativeScheduleSearch::materialFill();
        if (option.state & QStyle::State_MouseOver) {
            // The pressed look needs the pointer over the row as well, so dragging off a held row
            // removes its highlight.
            const bool pressed = option.state & QStyle::State_Sunken;
            const QColor highlight = NativePointerFeedback::highlightColor(
                pressed ? NativePointerFeedback::pressedOpacity : NativePointerFeedback::hoverOpacity);
            QPainterPath shape;
            shape.addRoundedRect(cell.adjusted(4, 2, -4, -2), NativePointerFeedback::defaultRadius,
                                 NativePointerFeedback::defaultRadius);
            painter->fillPath(shape, highlight);
            behind = QColor(NativeContrast::over(highlight, behind).rgb()); // as painted, 8 bits a channel
        }
        // The row the search field's Down and Up reached, its ring standing out on what the row
        // shows on.
        if (option.state & QStyle::State_Selected)
            NativePointerFeedback::paintFocusRing(*painter, cell.adjusted(4, 2, -4, -2),
                                                  NativePointerFeedback::defaultRadius,
                                                  NativePointerFeedback::focusRingColorOn(option.palette, behind));
        // The row's own width: a scroll bar, when the list has one, takes its share.
        const ScheduleSearch::RowColumns columns = ScheduleSearch::rowColumns(cell.width());
        // From the left, a row is 12 px of inset, the title column, 8 px of gap and the caption
        // column. The caption's box below therefore starts at left + title width + 8.
        const qreal left = cell.left() + 12;

        const QFont titleFont = ResultDelegate::titleFont(option.font);
        const QStringList titleLines =
            wrapLines(index.data(TitleRole).toString(), titleFont, columns.title, 2);
        drawLines(painter, titleLines, titleFont, QRectF(left, cell.top(), columns.title, cell.height()),
                  Qt::AlignLeft, primary(0.85));

        QFont captionFont = option.font;
        captionFont.setWeight(QFont::Normal);
        const QString caption = index.data(CaptionRole).toString();
        QStringList captionLines;
        // 10 px, shrinking to no less than three quarters of it when two lines do not hold it.
        for (int size : {10, 9, 8}) {
            // Three quarters of 10 is 7.5, so 8 is the smallest whole size allowed. If even that
            // does not fit, the lines of this last try are kept, elided.
            captionFont.setPixelSize(size);
            bool fits = false;
            captionLines = wrapLines(caption, captionFont, columns.caption, 2, &fits);
            if (fits)
                break;
        }
        drawLines(painter, captionLines, captionFont,
                  QRectF(left + columns.title + 8, cell.top(), columns.caption, cell.height()), Qt::AlignRight,
                  primary(0.65));
        painter->restore();
    }

    // Hovering a title cut after its two lines shows it whole.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString title = index.data(TitleRole).toString();
        bool fits = true;
        // Font, column width and line limit must match those in paint(), or the tip would appear
        // for titles shown whole or be absent for cut ones.
        wrapLines(title, titleFont(option.font), ScheduleSearch::rowColumns(option.rect.width()).title, 2, &fits);
        if (fits) {
            // Takes away a tip left from another row. Returning true marks the event as handled,
            // so no default tip follows.
            NativeTextToolTip::hideText();
            return true;
        }
        NativeTextToolTip::showText(event->globalPos(), title, view);
        return true;
    }

private:
    static QFont titleFont(QFont font)
    {
        // paint() and helpEvent() both measure with this font, which keeps their line breaks the
        // same.
        font.setPixelSize(12);
        font.setWeight(QFont::Normal);
        return font;
    }

    static void drawLines(QPainter *painter, const QStringList &lines, const QFont &font, const QRectF &box,
                          Qt::Alignment horizontal, const QColor &color)
    {
        const QFontMetricsF metrics(font);
        const qreal lineHeight = metrics.height();
        // Centres the block of lines in the box: two lines of 15 in a height of 40 start (40 - 30)
        // / 2 = 5 below the top.
        qreal y = box.top() + (box.height() - lineHeight * lines.size()) / 2;
        painter->setFont(font);
        painter->setPen(color);
        for (const QString &line : lines) {
            painter->drawText(QRectF(box.left(), y, box.width(), lineHeight), horizontal | Qt::AlignVCenter, line);
            y += lineHeight;
        }
    }

    qreal *m_width;
};

} // namespace

NativeScheduleSearch::NativeScheduleSearch(QList<OrvTask> tasks, QList<NativeSummary> summaries, qreal width,
                                           OpenResult openDay, std::function<void()> close,
                                           QString externalQuery, QWidget *parent)
    : QFrame(parent), m_width(width), m_openDay(std::move(openDay)), m_close(std::move(close))
{
    installSearchResultsAccessibility();
    setObjectName(QStringLiteral("scheduleSearchPanel"));
    // Neither the panel nor the list accepts the focus, so a click on a result does not take the
    // keyboard away from the search field.
    setFocusPolicy(Qt::NoFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_model = new SearchResultsModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("searchResultsList"));
    m_list->setAccessibleName(QStringLiteral("搜索结果"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ResultDelegate(&m_width, m_list));
    // Lets the view measure one row and use that size for the rest. This holds because sizeHint()
    // ignores the index; rows of differing height would need it off.
    m_list->setUniformItemSizes(true);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Clicks choose at once and select nothing; only the keyboard's row is selected, by
    // setCurrentRow.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    // With tracking and hover events on, rows light up while the pointer moves with no button
    // held.
    m_list->setMouseTracking(true);
    m_list->viewport()->setAttribute(Qt::WA_Hover);
    // The viewport paints no background of its own, so the panel's rounded fill shows behind the
    // rows.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral(
        "QListView { background: transparent; }"
        "QScrollBar:vertical { width: 7px; background: transparent; margin: 4px 1px 4px 0; }"
        "QScrollBar::handle:vertical { background: rgba(128, 128, 128, 0.45); border-radius: 3px; min-height: 24px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) { choose(index.row()); });
    column->addWidget(m_list);

    m_empty = new QLabel(QStringLiteral("没有找到相关内容"), this);
    m_empty->setObjectName(QStringLiteral("searchNoResults"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setContentsMargins(12, 12, 12, 12);
    m_empty->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont subheadline = m_empty->font();
    subheadline.setPixelSize(11);
    m_empty->setFont(subheadline);
    QPalette palette = m_empty->palette();
    palette.setColor(QPalette::WindowText, primary(0.5));
    m_empty->setPalette(palette);
    column->addWidget(m_empty);

    // Comes last because rebuild() uses the model, the list and the label made above.
    setContent(std::move(tasks), std::move(summaries), width, std::move(externalQuery));
}

NativeScheduleSearch::~NativeScheduleSearch() = default;

void NativeScheduleSearch::setContent(QList<OrvTask> tasks, QList<NativeSummary> summaries, qreal width,
                                      QString externalQuery)
{
    m_tasks = std::move(tasks);
    m_summaries = std::move(summaries);
    m_width = width;
    m_query = std::move(externalQuery);
    rebuild();
}

void NativeScheduleSearch::rebuild()
{
    // The positions found here refer to m_tasks and m_summaries as they are now, so the model gets
    // the same lists in the next step.
    const ScheduleSearch::Matches matches = ScheduleSearch::search(m_tasks, m_summaries, m_query);
    m_model->reset(m_tasks, m_summaries, matches);
    // Emptiness is judged by the parsed query, not the raw text, so input that parses to nothing
    // brings up no "not found" message.
    const bool queried = !ScheduleSearch::Query(m_query).isEmpty();
    const qsizetype n = matches.count();
    m_list->setVisible(n > 0);
    m_empty->setVisible(queried && n == 0);
    if (n > 0)
        m_list->setFixedHeight(ScheduleSearch::listHeight(n));
    // The bar is forced on or off rather than left to the view, so its share of the row width, and
    // with it the column widths, depends only on the number of rows.
    m_list->setVerticalScrollBarPolicy(n > ScheduleSearch::visibleRows ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // New results start at the top, whatever was scrolled into view before.
    m_list->scrollToTop();
    const int w = qRound(m_width);
    m_empty->setFixedWidth(w);
    setFixedWidth(w);
    // The label is asked for its height directly, without waiting for the layout to run. At height
    // 0 the panel is collapsed, not hidden.
    const int height = n > 0 ? ScheduleSearch::listHeight(n) : queried ? m_empty->sizeHint().height() : 0;
    setFixedHeight(height);
}

int NativeScheduleSearch::resultCount() const
{
    return m_model->rowCount();
}

QString NativeScheduleSearch::resultTitle(int row) const
{
    // A row out of range gives an invalid index and so an empty string. The same goes for the
    // three getters below.
    return m_model->index(row).data(TitleRole).toString();
}

QString NativeScheduleSearch::resultCaption(int row) const
{
    return m_model->index(row).data(CaptionRole).toString();
}

QString NativeScheduleSearch::resultDay(int row) const
{
    return m_model->index(row).data(DayRole).toString();
}

QString NativeScheduleSearch::resultTaskID(int row) const
{
    // Empty for a summary as well, since only items have an id here.
    return m_model->index(row).data(TaskRole).toString();
}

void NativeScheduleSearch::choose(int row)
{
    if (row < 0 || row >= resultCount())
        return;
    // Nothing in the panel is used after this call, so the callback may close the panel or replace
    // its content. Without a callback a choice does nothing.
    if (m_openDay)
        m_openDay(resultDay(row), resultTaskID(row));
}

int NativeScheduleSearch::currentRow() const
{
    // The selection is what counts, not the view's current index, which a mouse press can move
    // without selecting. No selection gives -1.
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void NativeScheduleSearch::setCurrentRow(int row)
{
    // Setting the same row again would scroll the list back to it, so it is left alone.
    if (row == currentRow())
        return;
    // A row outside the results, such as -1, means no row at all.
    if (row < 0 || row >= resultCount()) {
        m_list->selectionModel()->clear();
        return;
    }
    const QModelIndex index = m_model->index(row);
    // Goes straight to the selection model, because the list's NoSelection mode stops only
    // selecting through user input in the view. ClearAndSelect keeps a single row selected, as
    // currentRow() expects.
    m_list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_list->scrollTo(index);
}

void NativeScheduleSearch::keyPressEvent(QKeyEvent *event)
{
    // Without a close callback, Escape takes the normal path below, where an unhandled key goes on
    // to the parent widget.
    if (event->key() == Qt::Key_Escape && m_close) {
        m_close();
        return;
    }
    QFrame::keyPressEvent(event);
}

QColor NativeScheduleSearch::materialFill()
{
    // Opaque here: the rows blend their highlight over this colour to choose a focus ring that
    // stands out, and paintEvent() lowers the alpha on its own copy.
    return NativeAppearance::isDark() ? QColor(38, 38, 40) : QColor(252, 252, 252);
}

void NativeScheduleSearch::paintEvent(QPaintEvent *)
{
    // The material: a near-opaque fill in a rounded rectangle, with a hairline inside its edge.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half pixel centres the 1 px outline on pixels. At a width of 300 it runs at 0.5 and
    // 299.5 and fills the first and last columns; on the bare edge, half of it would fall outside
    // the widget and be clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    shape.addRoundedRect(r, cornerRadius, cornerRadius);
    QColor fill = materialFill();
    fill.setAlphaF(0.97);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(primary(0.1), 1));
    painter.drawPath(shape);
}
