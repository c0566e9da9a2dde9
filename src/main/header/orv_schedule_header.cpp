/*
 * Builds the top bar for either of two faces, home or calendar, around a shared month title.
 * Buttons and keys don't change the bar directly: they call into the header actions or the state
 * groups, whose changed signals schedule a refresh that reads the state back into the title, the
 * search text, the expand caption and the month picker. The picker is opened and closed only by
 * that refresh, while the event filter reports a picker that was hidden from elsewhere. The
 * geometry handlers fit the row into the width available, centre it and publish the search field's
 * rectangle. The constructor must make the title before it builds a face, and apply the icons
 * after it.
 */
#include "main/header/orv_schedule_header.h"

#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_notification_center.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_text_field_length.h"
#include "controls/native_text_focus_filter.h"
#include "controls/schedule_metrics.h"
#include "main/header/home_sync.h"
#include "main/header/orv_month_picker.h"
#include "main/header/orv_sync_chip.h"
#include "main/header/schedule_header_actions.h"
#include "main/main_screen_view.h"
#include "main/state/calendar_nav_state.h"
#include "main/state/header_state.h"
#include "main/state/main_screen_focus.h"
#include "main/state/screen_navigation.h"
#include "main/state/search_state.h"
#include "main/state/sync_chip_state.h"
#include "platform/native_appearance.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>

using Symbol = ScheduleHeaderSymbols::Symbol;

namespace {

constexpr int headerSymbolSize = 15;
constexpr QSize searchFieldSize{220, 32};
constexpr int searchFieldRadius = 9;
// The field's border and padding on each side (its style sheet), and the margin Qt keeps
// between them and the text.
constexpr int searchFieldInset = 1 + 11;
constexpr int lineEditTextMargin = 2;
// How far the bar's side insets and the gaps between its parts may shrink in a narrow window.
constexpr int minimumSideInset = 12;
constexpr int partSpacing = 12;
constexpr int minimumPartSpacing = 6;

// The search field asks for its full width, and in a narrow window gives way first, down to the
// width that still shows its whole placeholder.
class HeaderSearchField : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    QSize sizeHint() const override { return searchFieldSize; }
    QSize minimumSizeHint() const override
    {
        // Measured from the current font and placeholder on each call. A placeholder 56 pixels
        // wide gives 56 + 2 * (12 + 2) = 84 as the narrowest field.
        const int placeholder = fontMetrics().horizontalAdvance(placeholderText());
        return QSize(placeholder + 2 * (searchFieldInset + lineEditTextMargin), searchFieldSize.height());
    }
};

// Evaluated at each use, never cached. Anything that bakes the result in, such as an icon or a
// style sheet, has to be made again when the colour scheme changes.
QColor labelColor()
{
    return NativeAppearance::isDark() ? Qt::white : Qt::black;
}

} // namespace

// The parts are created as children of the header, but adding them to the row reparents them to
// m_content, so their positions are relative to the centred content and not to the bar.
OrvScheduleHeader::OrvScheduleHeader(const MainScreenContext &context, bool calendar, QWidget *parent)
    : QWidget(parent), m_context(context), m_calendar(calendar)
{
    setObjectName(calendar ? QStringLiteral("calendarScheduleHeader") : QStringLiteral("homeScheduleHeader"));
    setMinimumHeight(minimumBarHeight);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QFont bar = font();
    bar.setPixelSize(13);
    bar.setWeight(QFont::DemiBold);
    setFont(bar);

    // The content is at most 1306 wide and centred; resizeEvent places it.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("scheduleHeaderContent"));
    m_content->setMinimumHeight(minimumBarHeight);
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(sideInset, 0, sideInset, 0);
    row->setSpacing(partSpacing);

    // The lambdas below capture this pointer by value, so the actions object has to live as long
    // as the buttons connected to it.
    ScheduleHeaderActions *actions = ScheduleHeaderActions::of(m_context);

    m_title = new NativeInteractivePlainButtonStyle(this);
    m_title->setObjectName(QStringLiteral("monthTitleButton"));
    QFont titleFont = bar;
    titleFont.setPixelSize(calendar ? calendarTitleSize : ScheduleMetrics::monthHeaderSize);
    titleFont.setWeight(QFont::ExtraBold);
    m_title->setFont(titleFont);
    m_title->setMinimumHeight(40);
    m_title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_title, &QAbstractButton::clicked, this, [this, actions] { actions->tapTitle(m_calendar); });

    if (calendar)
        buildCalendar(row);
    else
        buildHome(row);
    // Has to follow the build of the face, because it finds the icon buttons among the children
    // that exist at this moment.
    applySymbols();

    // A burst of changes from these four groups goes through the one pending flag of m_refresh, so
    // the slot may be called often without each call rebuilding the bar.
    for (StateGroup *group : std::initializer_list<StateGroup *>{m_context.navigation, m_context.calendarNav,
                                                                 m_context.header, m_context.search})
        connect(group, &StateGroup::changed, this, &OrvScheduleHeader::scheduleRefresh);
    // Icons and the field's style sheet hold fixed colours and are made anew. The background and
    // divider take theirs while painting, so a repaint is enough for them.
    connect(NativeAppearance::instance(), &NativeAppearance::colorSchemeChanged, this, [this] {
        applySymbols();
        applyFieldStyle();
        update();
    });
    // Called directly, not scheduled, so that the title has its text and fixed size before the
    // header is first laid out.
    refresh();
}

// An open picker is deleted here, while the header is still whole. The filter comes off first and
// the flag is set, so that the picker's hiding during its deletion is not reported as a dismissal
// by the user.
OrvScheduleHeader::~OrvScheduleHeader()
{
    if (m_picker) {
        m_closingPicker = true;
        m_picker->removeEventFilter(this);
        m_pickerFiltered = nullptr;
        delete m_picker;
    }
}

void OrvScheduleHeader::buildHome(QHBoxLayout *row)
{
    ScheduleHeaderActions *actions = ScheduleHeaderActions::of(m_context);
    m_previousMonth = iconButton(Symbol::chevronLeft, QStringLiteral("上个月"), QStringLiteral("previousMonthButton"));
    m_nextMonth = iconButton(Symbol::chevronRight, QStringLiteral("下个月"), QStringLiteral("nextMonthButton"));
    m_previousMonth->setFixedSize(24, 32);
    m_nextMonth->setFixedSize(24, 32);
    connect(m_previousMonth, &QAbstractButton::clicked, this, [actions] { actions->stepMonth(-1); });
    connect(m_nextMonth, &QAbstractButton::clicked, this, [actions] { actions->stepMonth(1); });

    m_search = new HeaderSearchField(this);
    NativeTextFieldLength::takeWholeText(m_search);
    m_search->setObjectName(QStringLiteral("scheduleSearchField"));
    m_search->setPlaceholderText(QStringLiteral("搜索事项"));
    m_search->setAccessibleName(QStringLiteral("搜索事项"));
    m_search->setFixedHeight(searchFieldSize.height());
    // With the fixed maximum and the Preferred policy, the field ranges between its placeholder
    // minimum and 220 pixels; spare width beyond that goes to the expanding spacer.
    m_search->setMaximumWidth(searchFieldSize.width());
    m_search->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    applyFieldStyle();
    // Its focus ring follows its rounded border.
    m_search->setProperty(NativeTextFocusFilter::focusFrameRadiusProperty, searchFieldRadius);
    // The filter serves two ends: Escape and the result keys are taken before the field sees them,
    // and the field's own moves and resizes update the stored search frame.
    m_search->installEventFilter(this);
    // desktopSearchFocused follows the field's keyboard focus and moves it.
    if (m_context.focus)
        m_context.focus->registerSearchField(m_search);
    // Typing writes to the state, whose change leads back to refreshSearchField(). The loop ends
    // there, since the text already matches and is not set again.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_context.search->setDesktopSearch(text); });
    connect(NativeNotificationCenter::defaultCenter(), &NativeNotificationCenter::didEscapeInput, this,
            &OrvScheduleHeader::escapeInput);

    row->addWidget(m_previousMonth);
    row->addWidget(m_title);
    row->addWidget(m_nextMonth);
    row->addWidget(m_search);
    // Pushes the toolbar to the right edge. A spacer counts as an empty layout item, which is why
    // fitRow() passes over it.
    row->addSpacerItem(new QSpacerItem(4, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(6);
    auto *today = toolbarButton(QStringLiteral("今日"), QStringLiteral("todayButton"));
    connect(today, &QAbstractButton::clicked, this, [actions] { actions->selectToday(); });
    auto *calendar = toolbarButton(QStringLiteral("月历"), QStringLiteral("calendarButton"));
    connect(calendar, &QAbstractButton::clicked, this, [actions] { actions->openCalendar(); });
    m_sync = iconButton(Symbol::arrowClockwise, QStringLiteral("同步"), QStringLiteral("syncButton"));
    connect(m_sync, &QAbstractButton::clicked, this, [this] { HomeSync::of(m_context)->start(); });
    m_more = iconButton(Symbol::ellipsis, QStringLiteral("更多"), QStringLiteral("moreButton"));
    connect(m_more, &QAbstractButton::clicked, this, [actions] { actions->toggleMore(); });
    for (QWidget *button : {static_cast<QWidget *>(today), static_cast<QWidget *>(calendar),
                            static_cast<QWidget *>(m_sync), static_cast<QWidget *>(m_more)})
        toolbar->addWidget(button);
    row->addLayout(toolbar);
    // Tab goes through the bar in the order shown (the title button was made first).
    const QList<QWidget *> order{m_previousMonth, m_title, m_nextMonth, m_search, today, calendar, m_sync, m_more};
    // Links neighbours pairwise: the eight widgets need seven calls, each continuing from the
    // widget the previous call placed.
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order.at(i), order.at(i + 1));

    // Keyboard: the platform's Command-S and Command-F. Shortcuts of a hidden face do not fire.
    auto *syncShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    syncShortcut->setObjectName(QStringLiteral("syncShortcut"));
    connect(syncShortcut, &QShortcut::activated, this, [this] { HomeSync::of(m_context)->start(); });
    auto *searchShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    searchShortcut->setObjectName(QStringLiteral("searchShortcut"));
    // Only the state is set here; the focus object registered with the field above is what moves
    // the keyboard. Nothing happens while the calendar is in front.
    connect(searchShortcut, &QShortcut::activated, this, [this] {
        if (!m_context.navigation->showCalendar())
            m_context.search->setDesktopSearchFocused(true);
    });

    // The chip is not part of the row: it stays a direct child of the header, made after m_content
    // and so stacked above it, and placeChip() centres it by hand.
    m_chip = new OrvSyncChip(m_context, this);

    // The factory is optional, and it needs m_more as its anchor, so the call comes after the
    // toolbar is complete.
    if (actions->morePopover)
        actions->morePopover(m_context, m_more);
}

// This face has no search field, sync button or chip. The methods shared by both faces therefore
// test m_search and m_chip before using them, just as they test m_expand for the home face.
void OrvScheduleHeader::buildCalendar(QHBoxLayout *row)
{
    ScheduleHeaderActions *actions = ScheduleHeaderActions::of(m_context);
    row->addWidget(m_title);
    row->addSpacerItem(new QSpacerItem(4, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(6);
    auto *home = toolbarButton(QStringLiteral("首页"), QStringLiteral("homeButton"));
    connect(home, &QAbstractButton::clicked, this, [this] { m_context.navigation->setShowCalendar(false); });
    auto *today = toolbarButton(QStringLiteral("今日"), QStringLiteral("todayButton"));
    connect(today, &QAbstractButton::clicked, this, [actions] { actions->jumpToToday(); });
    m_expand = toolbarButton(QStringLiteral("展开"), QStringLiteral("expandButton"));
    connect(m_expand, &QAbstractButton::clicked, this, [actions] { actions->toggleExpansion(); });
    toolbar->addWidget(home);
    toolbar->addWidget(today);
    toolbar->addWidget(m_expand);
    row->addLayout(toolbar);
}

// The fixed size keeps the toolbar still when a caption changes, as the expand button's does
// between its two texts. The month arrows replace the size with a narrower one afterwards.
NativeInteractivePlainButtonStyle *OrvScheduleHeader::toolbarButton(const QString &caption, const QString &name)
{
    auto *button = new NativeInteractivePlainButtonStyle(caption, this);
    button->setObjectName(name);
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    button->setFont(font);
    button->setFixedSize(44, 32);
    return button;
}

// The symbol is only recorded as a property; applySymbols() draws it. A button made later than the
// constructor's call would stay blank until the next scheme change. The accessible name stands in
// for the missing caption.
NativeInteractivePlainButtonStyle *OrvScheduleHeader::iconButton(Symbol symbol, const QString &accessibleName,
                                                                  const QString &name)
{
    auto *button = toolbarButton(QString(), name);
    button->setAccessibleName(accessibleName);
    button->setProperty("headerSymbol", int(symbol));
    button->setIconSize(QSize(headerSymbolSize, headerSymbolSize));
    return button;
}

void OrvScheduleHeader::applySymbols()
{
    for (auto *button : findChildren<NativeInteractivePlainButtonStyle *>()) {
        const QVariant symbol = button->property("headerSymbol");
        // Tests whether the property exists, not its value, so a symbol whose number is 0 still
        // gets its icon while plain text buttons are left alone.
        if (symbol.isValid())
            button->setIcon(ScheduleHeaderSymbols::icon(Symbol(symbol.toInt()), headerSymbolSize, labelColor(),
                                                        devicePixelRatioF()));
    }
}

// The 1-pixel border and 11-pixel padding must agree with searchFieldInset, from which the field's
// minimum width is computed; changing one alone would cut off the placeholder or waste room. In
// dark mode the border becomes rgba(255, 255, 255, 0.12).
void OrvScheduleHeader::applyFieldStyle()
{
    if (!m_search)
        return;
    // A rounded 1-pixel border in the quaternary grey, the text inset by 12.
    const QColor border = labelColor();
    m_search->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid rgba(%1, %2, %3, 0.12); border-radius: %4px;"
                                           " padding: 0 11px; background: transparent; }")
                                .arg(border.red())
                                .arg(border.green())
                                .arg(border.blue())
                                .arg(searchFieldRadius));
}

void OrvScheduleHeader::scheduleRefresh()
{
    m_refresh.schedule();
}

// Lets a caller bring the bar up to date without waiting for the scheduled pass; with nothing
// pending it does no work.
void OrvScheduleHeader::refreshNow()
{
    if (m_refresh.pending())
        refresh();
}

void OrvScheduleHeader::refresh()
{
    // Cleared before the work, so that a change raised by the steps below can request another pass
    // instead of being wiped out at the end.
    m_refresh.clear();
    ScheduleHeaderActions *actions = ScheduleHeaderActions::of(m_context);
    const QString title = ScheduleHeaderActions::title(actions->displayedMonth(m_calendar));
    // The comparison spares the relayout on the many state changes that leave the month alone.
    if (m_title->text() != title) {
        m_title->setText(title);
        m_title->setAccessibleName(QStringLiteral("选择年月，") + title);
        // The button has a fixed size, so it must be resized by hand for each new text; the height
        // never falls below 40.
        m_title->setFixedSize(m_title->sizeHint().expandedTo(QSize(0, 40)));
        // A wider title may leave the bar less room.
        fitRow(m_content->width());
    }
    if (m_expand)
        m_expand->setText(m_context.calendarNav->calendarExpanded() ? QStringLiteral("收起") : QStringLiteral("展开"));
    refreshSearchField();
    refreshPicker();
}

// The text is set only when it differs, because setText() moves the cursor to the end and drops
// the selection, which would disturb someone typing in the middle.
void OrvScheduleHeader::refreshSearchField()
{
    if (!m_search)
        return;
    const SearchState &search = *m_context.search;
    if (m_search->text() != search.desktopSearch())
        m_search->setText(search.desktopSearch());
}

// Brings the picker in line with the state: it is created when wanted and absent, given the
// current month when already open, and closed when no longer wanted. A hidden header counts as not
// wanting one, so only a visible face opens it.
void OrvScheduleHeader::refreshPicker()
{
    ScheduleHeaderActions *actions = ScheduleHeaderActions::of(m_context);
    const QDate month = actions->displayedMonth(m_calendar);
    const bool presented = actions->isPickerPresented(m_calendar) && isVisible();
    if (presented && !m_picker) {
        m_picker = new OrvMonthPicker(m_context, ScheduleHeaderActions::yearOf(month),
                                      ScheduleHeaderActions::monthOf(month), m_title);
        // Installed before popUp(), so that a hide at any time after the opening is noticed.
        m_picker->installEventFilter(this);
        m_pickerFiltered = m_picker;
        connect(m_picker, &OrvMonthPicker::anchorPressed, this, [this, actions] {
            m_context.header->setDesktopPickerYear(ScheduleHeaderActions::yearOf(actions->displayedMonth(m_calendar)));
        });
        m_picker->popUp();
    } else if (presented) {
        m_picker->setCurrent(ScheduleHeaderActions::yearOf(month), ScheduleHeaderActions::monthOf(month));
    } else if (m_picker) {
        // The flag marks this close as the header's own. Without it the hide could be taken for a
        // user's dismissal and be reported back to the actions that had already asked for it.
        m_closingPicker = true;
        // The picker deletes itself once closed; no event of its destruction may reach the filter.
        m_picker->removeEventFilter(this);
        m_pickerFiltered = nullptr;
        m_picker->close();
        m_closingPicker = false;
        m_picker = nullptr;
    }
}

bool OrvScheduleHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search) {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
                // Escape is consumed here, so the line edit does not handle it as well.
                m_context.clearDesktopSearch();
                return true;
            }
            if (searchKey(static_cast<QKeyEvent *>(event)))
                return true;
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            storeSearchFrame();
            break;
        default:
            break;
        }
    } else if (watched == m_pickerFiltered && event->type() == QEvent::Hide && !m_closingPicker) {
        // Closed by a click outside (or a chosen month): only the face in front may close it.
        // Compared as a plain object: a picker on its way out is no OrvMonthPicker any more.
        watched->removeEventFilter(this);
        // Both pointers are dropped before the actions are told, so a refresh that follows finds
        // no picker and can open a new one.
        m_pickerFiltered = nullptr;
        m_picker = nullptr;
        ScheduleHeaderActions::of(m_context)->pickerDismissed(m_calendar);
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true when the key was used for the results; false hands it on to the line edit, for
// which it keeps its normal editing meaning.
bool OrvScheduleHeader::searchKey(QKeyEvent *event)
{
    // The field keeps the focus and its text while Down and Up walk the results below it.
    SearchState *search = m_context.search;
    // The keypad modifier is ignored because arrows and Enter may carry it by themselves. Any
    // other modifier, as in Shift+Down, leaves the key to the field.
    if (!search->searching() || (event->modifiers() & ~Qt::KeypadModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Down:
        search->setDesktopResultCursor(search->desktopResultCursor() + 1);
        return true;
    case Qt::Key_Up:
        search->setDesktopResultCursor(search->desktopResultCursor() - 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A negative cursor means that no result is chosen, so Return goes to the field.
        if (search->desktopResultCursor() < 0)
            return false;
        search->openResultAtCursor();
        return true;
    default:
        return false;
    }
}

// The notification is not tied to this field, so the focus state is checked first; an Escape meant
// for another input leaves the search as it is.
void OrvScheduleHeader::escapeInput()
{
    if (m_context.search->desktopSearchFocused())
        m_context.clearDesktopSearch();
}

// The rectangle is in window coordinates, so it changes when the field moves in the row and also
// when the whole header moves, which sends the field no event. That is why both the filter and the
// header's own handlers call this. While the field is hidden the last stored frame remains.
void OrvScheduleHeader::storeSearchFrame()
{
    if (m_search && m_search->isVisible())
        m_context.search->setDesktopSearchFrame(QRect(m_search->mapTo(window(), QPoint(0, 0)), m_search->size()));
}

void OrvScheduleHeader::placeChip()
{
    if (!m_chip)
        return;
    // The size is settled before the position, which depends on it: a chip 100 wide in a bar of
    // 900 goes to x = 400.
    m_chip->adjustSize();
    m_chip->move((width() - m_chip->width()) / 2, (height() - m_chip->height()) / 2);
}

void OrvScheduleHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), MainScreenView::screenBackground());
    QColor divider = labelColor();
    divider.setAlphaF(0.12);
    // Drawn on the header and not on m_content, so the line spans the full width even where the
    // content is narrower and centred.
    painter.fillRect(QRect(0, height() - 1, width(), 1), divider);
}

QSize OrvScheduleHeader::sizeHint() const
{
    return m_content->sizeHint().expandedTo(QSize(0, minimumBarHeight));
}

// A minimum width of 0 keeps the bar from limiting how narrow the window may become; fitRow()
// deals with the shortage.
QSize OrvScheduleHeader::minimumSizeHint() const
{
    return QSize(0, minimumBarHeight);
}

void OrvScheduleHeader::fitRow(int contentWidth)
{
    // Where the parts do not fit at their full spacing, what gives way after the search field's
    // extra width (its minimum keeps the placeholder) is first the side insets, then the gaps
    // between the parts; every part keeps its whole text.
    auto *row = static_cast<QHBoxLayout *>(m_content->layout());
    int parts = 0;
    int count = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *item = row->itemAt(i);
        if (item->isEmpty())
            continue; // the flexible space takes no spacing of its own
        // The minimum is the fixed size for the buttons and the placeholder width for the search
        // field, so a shortage is counted only once the field has given up all its extra width.
        parts += item->minimumSize().width();
        ++count;
    }
    const int gaps = std::max(0, count - 1);
    int over = parts + gaps * partSpacing + 2 * sideInset - contentWidth;
    int inset = sideInset;
    int spacing = partSpacing;
    if (over > 0) {
        // Each pixel cut comes off both sides, hence the halving, rounded up: a shortage of 5
        // takes 3 from each inset, if that much is available, and leaves -1, so the gaps stay
        // untouched.
        const int cut = std::min((over + 1) / 2, sideInset - minimumSideInset);
        inset -= cut;
        over -= 2 * cut;
    }
    // Rounded up as well: a shortage of 13 over 4 gaps takes 4 from each, giving a spacing of 8. A
    // shortage of 40 would give 2 and is held at 6. The toolbar's inner spacing is not changed.
    if (over > 0 && gaps > 0)
        spacing = std::max(minimumPartSpacing, partSpacing - (over + gaps - 1) / gaps);
    // Left and right insets are always set alike, so comparing one is enough. Unchanged values are
    // not set again, which avoids needless layout passes.
    if (row->contentsMargins().left() != inset)
        row->setContentsMargins(inset, 0, inset, 0);
    if (row->spacing() != spacing)
        row->setSpacing(spacing);
}

void OrvScheduleHeader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int contentWidth = std::min(width(), maxContentWidth);
    // Margins and gaps are settled before the content gets its geometry, so the row is laid out
    // with values that suit the new width. The fit starts from the full spacing each time, so a
    // widened bar regains its room.
    fitRow(contentWidth);
    m_content->setGeometry((width() - contentWidth) / 2, 0, contentWidth, height());
    placeChip();
    storeSearchFrame();
}

void OrvScheduleHeader::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    storeSearchFrame();
}

void OrvScheduleHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Covers palette changes that come without a colour scheme change; only the painted background
    // and divider are renewed here.
    if (event->type() == QEvent::PaletteChange)
        update();
}
