#include "main/header/orv_month_picker.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_accessible_tree.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_keyboard_focus.h"
#include "controls/native_pointer_feedback.h"
#include "main/header/schedule_header_actions.h"
#include "main/header/schedule_header_symbols.h"
#include "main/state/header_state.h"
#include "platform/native_appearance.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int cellRadius = 8;
constexpr int columns = 3;

QColor grey(qreal white)
{
    return QColor::fromRgbF(white, white, white);
}

QColor background()
{
    return NativeAppearance::isDark() ? QColor(36, 36, 38) : QColor(252, 252, 252);
}

NativeInteractivePlainButtonStyle *yearArrow(ScheduleHeaderSymbols::Symbol symbol, const QString &name,
                                             const QString &accessibleName, QWidget *parent)
{
    auto *button = new NativeInteractivePlainButtonStyle(parent);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->setFixedSize(34, 34);
    button->setIcon(ScheduleHeaderSymbols::icon(symbol, 14, NativeAppearance::isDark() ? Qt::white : Qt::black,
                                                parent->devicePixelRatioF()));
    button->setIconSize(QSize(14, 14));
    return button;
}

} // namespace

OrvMonthPicker::OrvMonthPicker(const MainScreenContext &context, int currentYear, int currentMonth, QWidget *anchor)
    : QFrame(anchor, Qt::Popup), m_context(context), m_anchor(anchor), m_currentYear(currentYear),
      m_currentMonth(currentMonth)
{
    setObjectName(QStringLiteral("monthPicker"));
    setAccessibleName(QStringLiteral("选择年月"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(fixedWidth);
    // The focus rings are drawn on the picker's own background, and stand out against it.
    QPalette own = palette();
    own.setColor(QPalette::Window, background());
    own.setColor(QPalette::Base, background());
    setPalette(own);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);

    auto *yearRow = new QHBoxLayout;
    m_previousYear = yearArrow(ScheduleHeaderSymbols::Symbol::chevronLeft, QStringLiteral("previousYearButton"),
                               QStringLiteral("上一年"), this);
    m_nextYear = yearArrow(ScheduleHeaderSymbols::Symbol::chevronRight, QStringLiteral("nextYearButton"),
                           QStringLiteral("下一年"), this);
    m_yearMenu = new QComboBox(this);
    m_yearMenu->setObjectName(QStringLiteral("yearMenu"));
    m_yearMenu->setAccessibleName(QStringLiteral("年份"));
    m_yearMenu->setFixedWidth(102);
    QFont small = m_yearMenu->font();
    small.setPixelSize(11);
    m_yearMenu->setFont(small);
    for (int year = ScheduleHeaderActions::firstYear; year <= ScheduleHeaderActions::lastYear; ++year)
        m_yearMenu->addItem(QStringLiteral("%1年").arg(year), year);
    nativePointerFeedback(m_yearMenu);
    m_yearMenu->view()->installEventFilter(this);
    // The year list opens in a window of its own, which a screen reader announces by its name.
    m_yearMenu->view()->setAccessibleName(m_yearMenu->accessibleName());
    m_yearMenu->view()->window()->setAccessibleName(m_yearMenu->accessibleName());
    yearRow->addWidget(m_previousYear);
    yearRow->addStretch();
    yearRow->addWidget(m_yearMenu);
    yearRow->addStretch();
    yearRow->addWidget(m_nextYear);
    // Tab goes along the row as it shows: 上一年, the year, 下一年.
    NativeKeyboardFocus::followLayoutOrder(yearRow);
    column->addLayout(yearRow);

    auto *divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("monthPickerDivider"));
    divider->setFixedHeight(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 0.3);"));
    NativeAccessibleTree::markSeparator(divider);
    column->addWidget(divider);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(5);
    for (int month = 1; month <= 12; ++month) {
        auto *cell = new QPushButton(QStringLiteral("%1月").arg(month), this);
        cell->setObjectName(QStringLiteral("monthCell%1").arg(month));
        cell->setCheckable(true);
        cell->setFocusPolicy(Qt::TabFocus);
        cell->setMinimumSize(10, 31);
        cell->setCursor(Qt::PointingHandCursor);
        nativePointerFeedback(cell, cellRadius);
        // One month among twelve: read as radio buttons, the month shown checked.
        NativeAccessibleRoles::markRadioButton(cell);
        cell->installEventFilter(this);
        connect(cell, &QPushButton::clicked, this, [this, month] {
            // The header closes the picker as the month picker flag goes false.
            ScheduleHeaderActions::of(m_context)->chooseMonth(m_context.header->desktopPickerYear(), month);
            close();
        });
        grid->addWidget(cell, (month - 1) / 3, (month - 1) % 3);
        m_cells.append(cell);
    }
    column->addLayout(grid);

    HeaderState *header = m_context.header;
    connect(m_previousYear, &QAbstractButton::clicked, this,
            [header] { header->setDesktopPickerYear(header->desktopPickerYear() - 1); });
    connect(m_nextYear, &QAbstractButton::clicked, this,
            [header] { header->setDesktopPickerYear(header->desktopPickerYear() + 1); });
    connect(m_yearMenu, &QComboBox::activated, this, [this, header](int index) {
        header->setDesktopPickerYear(m_yearMenu->itemData(index).toInt());
    });
    connect(header, &StateGroup::changed, this, &OrvMonthPicker::refresh);
    refresh();
}

void OrvMonthPicker::setCurrent(int currentYear, int currentMonth)
{
    if (currentYear == m_currentYear && currentMonth == m_currentMonth)
        return;
    m_currentYear = currentYear;
    m_currentMonth = currentMonth;
    refresh();
}

void OrvMonthPicker::refresh()
{
    const int year = m_context.header->desktopPickerYear();
    m_previousYear->setEnabled(ScheduleHeaderActions::canGoToPreviousYear(year));
    m_nextYear->setEnabled(ScheduleHeaderActions::canGoToNextYear(year));
    // Never index the list with a year it does not hold: outside it, no year is selected.
    m_yearMenu->setCurrentIndex(ScheduleHeaderActions::yearIndex(year));

    const bool dark = NativeAppearance::isDark();
    for (int month = 1; month <= 12; ++month) {
        QPushButton *cell = m_cells.at(month - 1);
        const bool selected = ScheduleHeaderActions::isSelectedMonth(year, m_currentYear, m_currentMonth, month);
        cell->setChecked(selected);
        QFont font = cell->font();
        font.setPixelSize(13);
        font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
        cell->setFont(font);
        const QColor text = selected == dark ? Qt::black : Qt::white;
        const QColor background = selected ? (dark ? Qt::white : Qt::black) : grey(dark ? 0.075 : 0.96);
        // The style's own focus look (a faint tint and outline) gives way to the shared ring.
        cell->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px;"
                                           " outline: none; }")
                                .arg(text.name(), background.name()));
    }
}

void OrvMonthPicker::popUp()
{
    adjustSize();
    const QPoint below = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, m_anchor->height()));
    QPoint origin(below.x() - width() / 2, below.y() + 4);
    if (const QScreen *screen = m_anchor->screen()) {
        const QRect area = screen->availableGeometry();
        origin.setX(std::clamp(origin.x(), area.left(), std::max(area.left(), area.right() - width())));
    }
    move(origin);
    // Opened from the keyboard (the title had it), the month shown takes it with its ring; after a
    // click it takes it quietly, and the ring shows from the first key on.
    m_keyboard = m_anchor->hasFocus();
    show();
    if (QPushButton *shown = monthCell(std::clamp(m_currentMonth, 1, 12)))
        shown->setFocus(m_keyboard ? Qt::TabFocusReason : Qt::MouseFocusReason);
}

bool OrvMonthPicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_yearMenu->view() && event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel) && m_yearMenu->view()->isVisible()) {
        // The year list closes on this Escape, whose key press then reaches the picker: that press
        // is the list's, and must not close the picker too. It follows at once, in this turn.
        m_escapeClosedList = true;
        QTimer::singleShot(0, this, [this] { m_escapeClosedList = false; });
    }
    if (event->type() == QEvent::KeyPress) {
        const qsizetype at = m_cells.indexOf(watched);
        if (at >= 0 && moveBetweenMonths(int(at) + 1, static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QFrame::eventFilter(watched, event);
}

bool OrvMonthPicker::moveBetweenMonths(int month, const QKeyEvent *event)
{
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    // Four rows of three: the arrows move within the grid and stop at its edges.
    int target = month;
    switch (event->key()) {
    case Qt::Key_Left:
        target = std::max(1, month - 1);
        break;
    case Qt::Key_Right:
        target = std::min(12, month + 1);
        break;
    case Qt::Key_Up:
        target = month - columns >= 1 ? month - columns : month;
        break;
    case Qt::Key_Down:
        target = month + columns <= 12 ? month + columns : month;
        break;
    case Qt::Key_Home:
        target = 1;
        break;
    case Qt::Key_End:
        target = 12;
        break;
    default:
        return false;
    }
    m_keyboard = true;
    monthCell(target)->setFocus(Qt::OtherFocusReason);
    return true;
}

void OrvMonthPicker::keyPressEvent(QKeyEvent *event)
{
    if (m_escapeClosedList && event->matches(QKeySequence::Cancel)) {
        m_escapeClosedList = false;
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

void OrvMonthPicker::closeEvent(QCloseEvent *event)
{
    // Closed after keys were used in it, the keyboard goes back to the title with its ring: moved
    // there before the popup goes, as the popup's closing only hands back the focus the title had.
    if (m_keyboard && m_anchor->isVisible() && isAncestorOf(QApplication::focusWidget()))
        m_anchor->setFocus(Qt::OtherFocusReason);
    QFrame::closeEvent(event);
}

void OrvMonthPicker::mousePressEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (!rect().contains(mapFromGlobal(global)) && m_anchor->rect().contains(m_anchor->mapFromGlobal(global))) {
        // The press closes the picker; it must not reach the title and open it again.
        setAttribute(Qt::WA_NoMouseReplay);
        Q_EMIT anchorPressed();
    }
    QFrame::mousePressEvent(event);
}

void OrvMonthPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool dark = NativeAppearance::isDark();
    painter.fillRect(rect(), background());
    QColor stroke = dark ? Qt::white : Qt::black;
    stroke.setAlphaF(0.12);
    painter.setPen(stroke);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
