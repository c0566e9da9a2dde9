/*
 * Builds the form for adding or editing one anniversary and turns its input into a JSON object for
 * the save callback. The constructor takes its starting values from the original or from today,
 * fills the widgets and only then connects them, so filling runs no handler. Afterwards name, year
 * and visibility are read from their widgets, while calendar, month, day and both reminders live
 * in members that the handlers update. Year, month and calendar changes go through
 * limitMayHaveChanged(), which adapts the day list before refresh() decides whether saving is
 * allowed. submit() checks that again and saves.
 */
#include "settings/native_anniversary_editor.h"

#include "controls/native_account_style.h"
#include "controls/native_mac_compact_editor.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_segment_selection.h"
#include "controls/native_text_field_length.h"
#include "model/native_anniversary_dates.h"
#include "model/text_limits.h"
#include "settings/native_editor_save.h"
#include "settings/native_settings_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int contentSpacing = 9;
constexpr int rowSpacing = 8;
constexpr int labelWidth = 42;
constexpr int yearFieldWidth = 96;
constexpr int anniversaryPickerWidth = 64;
constexpr int anniversaryHintFontSize = 11;
// Equals labelWidth plus rowSpacing (42 + 8), so the hint starts where the controls of the rows
// start; change the three together.
constexpr int hintIndent = 50;
constexpr int dividerPadding = 1;

const QString solarText = u"solar"_s;
const QString lunarText = u"lunar"_s;

// Fills a picker with values and their labels, selecting `selection`, without announcing it.
void fill(QComboBox *picker, const QList<QPair<qint64, QString>> &choices, qint64 selection)
{
    // Clearing and refilling moves the current index. Unblocked, the picker's handler would read
    // an empty item as 0 and overwrite the month, day or reminder being shown.
    const QSignalBlocker blocker(picker);
    picker->clear();
    for (const auto &[value, label] : choices)
        picker->addItem(label, value);
    // findData() gives -1, no selection, for a value that is not in the list, so callers pass
    // choices that include the selection.
    picker->setCurrentIndex(picker->findData(selection));
}

// The values from..to, plus `selection` when it lies outside them, in ascending order.
QList<QPair<qint64, QString>> numbered(qint64 from, qint64 to, qint64 selection, const QString &unit)
{
    QList<qint64> values;
    for (qint64 value = from; value <= to; ++value)
        values.append(value);
    // Keeps a stored value visible instead of silently changing it: 1 to 30 with a selection of 31
    // gives 31 entries, the last being 31.
    if (!values.contains(selection))
        values.append(selection);
    std::sort(values.begin(), values.end());
    QList<QPair<qint64, QString>> choices;
    for (qint64 value : values)
        choices.append({value, QString::number(value) + unit});
    return choices;
}

} // namespace

const QList<qint64> &NativeAnniversaryEditor::reminderOptions()
{
    // Days before the anniversary: 0 is the day itself, and -1 stands for no reminder and is left
    // out of the saved advances.
    static const QList<qint64> options{-1, 0, 1, 2, 3, 7, 14, 30, 60, 90};
    return options;
}

NativeAnniversaryEditor::NativeAnniversaryEditor(std::optional<NativeAnniversary> original, Save save,
                                                 QWidget *parent, QDate today)
    : QWidget(parent), m_original(std::move(original)), m_save(std::move(save)), m_today(today)
{
    setObjectName(u"anniversaryEditor"_s);
    // Used only for the defaults below. m_today keeps its invalid value, so without a given day
    // fields() asks for the current date again when saving.
    const QDate now = m_today.isValid() ? m_today : QDate::currentDate();
    QString name;
    QString year;
    bool visible = true;
    if (m_original) {
        name = m_original->name;
        m_calendar = m_original->calendar;
        year = m_original->year ? QString::number(*m_original->year) : QString();
        m_month = m_original->month;
        m_day = m_original->day;
        // A missing entry reads as -1, no reminder. An original with the single advance 7
        // therefore shows 7 in the first picker and no reminder in the second.
        m_first = m_original->advances.value(0, -1);
        m_second = m_original->advances.value(1, -1);
        visible = m_original->visible;
    } else {
        m_calendar = solarText;
        year = QString::number(now.isValid() ? now.year() : 2026);
        m_month = now.isValid() ? now.month() : 1;
        m_day = now.isValid() ? now.day() : 1;
        m_first = 0;
        m_second = -1;
    }

    QWidget *content = buildContent();
    m_name->setText(name);
    m_year->setText(year);
    m_visible->setChecked(visible);
    // Any other calendar value leaves both segments unchecked, and m_calendar keeps that value
    // until a segment is clicked.
    if (m_calendar == solarText)
        m_solar->setChecked(true);
    else if (m_calendar == lunarText)
        m_lunar->setChecked(true);
    // Must be set before fillDayPicker(), which takes the length of its list from m_shownLimit,
    // and after the year text, calendar and month, from which dayLimit() works it out.
    m_shownLimit = dayLimit();
    fillMonthPicker();
    fillDayPicker();
    fillReminderPicker(m_firstPicker, m_first);
    fillReminderPicker(m_secondPicker, m_second);

    m_editor = new NativeMacCompactEditor(
        title(), false, [this] { Q_EMIT dismissRequested(); }, [this] { submit(); }, width, content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);

    connect(m_name, &QLineEdit::textChanged, this, &NativeAnniversaryEditor::refresh);
    // The year can change the length of February, so it needs more than the plain refresh() that
    // the name gets.
    connect(m_year, &QLineEdit::textChanged, this, &NativeAnniversaryEditor::limitMayHaveChanged);
    // clicked comes only from the user or a simulated click, so the setChecked() calls above could
    // not trigger it, whatever the order.
    connect(m_solar, &QAbstractButton::clicked, this, [this] { chooseCalendar(solarText); });
    connect(m_lunar, &QAbstractButton::clicked, this, [this] { chooseCalendar(lunarText); });
    connect(m_monthPicker, &QComboBox::currentIndexChanged, this, [this] {
        // The new month has to be stored first, because limitMayHaveChanged() computes the limit
        // from m_month.
        m_month = m_monthPicker->currentData().toLongLong();
        limitMayHaveChanged();
    });
    // The day affects neither the limit nor canSave(), so storing it is enough.
    connect(m_dayPicker, &QComboBox::currentIndexChanged, this,
            [this] { m_day = m_dayPicker->currentData().toLongLong(); });
    connect(m_firstPicker, &QComboBox::currentIndexChanged, this, [this] {
        m_first = m_firstPicker->currentData().toLongLong();
        // Refilling inside the picker's own handler does not recurse, since fill() blocks the
        // picker's signals.
        fillReminderPicker(m_firstPicker, m_first);
    });
    connect(m_secondPicker, &QComboBox::currentIndexChanged, this, [this] {
        m_second = m_secondPicker->currentData().toLongLong();
        fillReminderPicker(m_secondPicker, m_second);
    });
    refresh();
}

QWidget *NativeAnniversaryEditor::buildContent()
{
    // Has no parent yet; the constructor hands it to the compact editor. Only widgets are made
    // here, while their values and connections follow in the constructor.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(contentSpacing);

    m_name = new QLineEdit(content);
    NativeTextFieldLength::takeWholeText(m_name);
    m_name->setObjectName(u"anniversaryNameField"_s);
    m_name->setPlaceholderText(u"例如：生日或结婚纪念日"_s);
    m_name->setAccessibleName(u"名称"_s);
    m_name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(labelledRow(u"名称"_s, {m_name}, content));

    auto *segments = new QWidget(content);
    segments->setAccessibleName(u"历法"_s);
    auto *segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(0);
    auto *group = new QButtonGroup(segments);
    // Checking one segment unchecks the other, and a click on the checked one leaves it checked.
    group->setExclusive(true);
    const auto segment = [&](const QString &text, const QString &objectName) {
        auto *button = new QPushButton(text, segments);
        button->setObjectName(objectName);
        button->setCheckable(true);
        // Keeps Enter in a surrounding dialog from pressing a segment.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
        // The control as a whole takes the highlight (below); each segment shows the focus ring.
        auto *focusRing = new NativePointerFeedback(button);
        focusRing->setHighlightsHover(false);
        focusRing->setDrawsFocusRing(true);
        group->addButton(button);
        segmentRow->addWidget(button);
        return button;
    };
    m_solar = segment(u"公历"_s, u"solarButton"_s);
    m_lunar = segment(u"农历"_s, u"lunarButton"_s);
    NativeSegmentSelection::attach({m_solar, m_lunar});
    segments->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    nativePointerFeedback(segments);
    column->addWidget(labelledRow(u"历法"_s, {segments}, content));

    m_year = new QLineEdit(content);
    NativeTextFieldLength::takeWholeText(m_year);
    m_year->setObjectName(u"yearField"_s);
    m_year->setPlaceholderText(u"年份（可留空）"_s);
    m_year->setAccessibleName(u"年份"_s);
    m_year->setFixedWidth(yearFieldWidth);
    m_monthPicker = new QComboBox(content);
    m_monthPicker->setObjectName(u"monthPicker"_s);
    m_monthPicker->setAccessibleName(u"月"_s);
    m_monthPicker->setFixedWidth(anniversaryPickerWidth);
    nativePointerFeedback(m_monthPicker);
    m_dayPicker = new QComboBox(content);
    m_dayPicker->setObjectName(u"dayPicker"_s);
    m_dayPicker->setAccessibleName(u"日"_s);
    m_dayPicker->setFixedWidth(anniversaryPickerWidth);
    nativePointerFeedback(m_dayPicker);
    // Accessible names must be set before this call, because labelledRow() copies those of the
    // month and day pickers into their hidden labels.
    column->addWidget(labelledRow(u"日期"_s, {m_year, m_monthPicker, m_dayPicker}, content));

    m_yearHint = NativeAccountStyle::plainLabel(u"年份须在 1900–2100 之间，也可留空。"_s,
                                                NativeAccountStyle::sizedFont(font(), anniversaryHintFontSize), content);
    m_yearHint->setObjectName(u"yearHint"_s);
    m_yearHint->setContentsMargins(hintIndent, 0, 0, 0);
    NativeAccountStyle::setTextColor(m_yearHint, NativeAccountStyle::secondary(this));
    column->addWidget(m_yearHint);

    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setContentsMargins(0, dividerPadding, 0, dividerPadding);
    column->addWidget(divider);

    m_firstPicker = new QComboBox(content);
    m_firstPicker->setObjectName(u"firstReminderPicker"_s);
    m_firstPicker->setAccessibleName(u"提醒一"_s);
    nativePointerFeedback(m_firstPicker);
    column->addWidget(labelledRow(u"提醒一"_s, {m_firstPicker}, content));
    m_secondPicker = new QComboBox(content);
    m_secondPicker->setObjectName(u"secondReminderPicker"_s);
    m_secondPicker->setAccessibleName(u"提醒二"_s);
    nativePointerFeedback(m_secondPicker);
    column->addWidget(labelledRow(u"提醒二"_s, {m_secondPicker}, content));

    m_visible = new QCheckBox(u"截图中显示"_s, content);
    m_visible->setObjectName(u"visibleCheckBox"_s);
    nativePointerFeedback(m_visible);
    column->addWidget(m_visible, 0, Qt::AlignLeft);
    return content;
}

// Puts a caption and its controls in one row. `controls` must not be empty, as the first one
// becomes the caption's buddy. Adding a control to the layout also moves it from its former parent
// to the row, which then owns it.
QWidget *NativeAnniversaryEditor::labelledRow(const QString &label, const QList<QWidget *> &controls,
                                              QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(rowSpacing);
    QLabel *caption = NativeAccountStyle::plainLabel(label, font(), row);
    caption->setFixedWidth(labelWidth);
    NativeAccountStyle::setTextColor(caption, NativeAccountStyle::secondary(this));
    layout->addWidget(caption);
    // Assistive technology finds a control's label through the label's buddy: the caption labels
    // the first control; a further one (the date's month and day) gets a label of its own, unseen,
    // since a drop-down is otherwise read by the value it shows.
    caption->setBuddy(controls.first());
    for (QWidget *control : controls) {
        if (control != controls.first()) {
            auto *unseen = new QLabel(control->accessibleName(), row);
            unseen->setTextFormat(Qt::PlainText);
            unseen->setBuddy(control);
            unseen->hide();
        }
        layout->addWidget(control);
    }
    layout->addStretch(0);
    return row;
}

QString NativeAnniversaryEditor::title() const
{
    return m_original ? u"编辑纪念日"_s : u"添加纪念日"_s;
}

QString NativeAnniversaryEditor::name() const
{
    return m_name->text();
}

QString NativeAnniversaryEditor::year() const
{
    return m_year->text();
}

bool NativeAnniversaryEditor::visible() const
{
    return m_visible->isChecked();
}

// The highest day to offer for a date. The lunar calendar has one fixed limit, whatever the year
// and month. In the solar calendar a valid year counts: 2023 with month 2 gives 28, 2024 gives 29.
// An empty or invalid year falls back to yearWithoutYear.
int NativeAnniversaryEditor::dayLimit(const QString &calendar, const QString &year, qint64 month)
{
    if (calendar == lunarText)
        return lunarDayLimit;
    // Only a valid year sets the month lengths: the years passed through while typing one
    // ("2", "20", "202") must not lower the day of a 29 February.
    qint64 y = yearWithoutYear;
    if (!year.isEmpty() && validYear(year))
        y = *NativeSettingsText::strictInteger(year);
    // QDate would be invalid for such a month and report 0 days, leaving an empty range, so the
    // longest month length is used.
    if (month < 1 || month > 12)
        return 31;
    return QDate(int(y), int(month), 1).daysInMonth();
}

int NativeAnniversaryEditor::dayLimit() const
{
    return dayLimit(m_calendar, year(), m_month);
}

bool NativeAnniversaryEditor::validYear(const QString &year)
{
    // The year is optional, so an empty field neither shows the hint nor prevents saving.
    if (year.isEmpty())
        return true;
    const std::optional<qint64> value = NativeSettingsText::strictInteger(year);
    return value && *value >= minimumYear && *value <= maximumYear;
}

bool NativeAnniversaryEditor::validYear() const
{
    return validYear(year());
}

bool NativeAnniversaryEditor::canSave() const
{
    // Also false while a save is running, which keeps submit() from starting a second one.
    return !m_saving && validYear() && !NativeSettingsText::isBlank(name())
           && !TextLimits::tooLong(TextLimits::anniversaryName, name());
}

QString NativeAnniversaryEditor::reminderLabel(qint64 days)
{
    if (days < 0)
        return u"不提醒"_s;
    if (days == 0)
        return u"当天"_s;
    return u"提前 "_s + QString::number(days) + u" 天"_s;
}

QList<QPair<qint64, QString>> NativeAnniversaryEditor::reminder(qint64 selection)
{
    QList<qint64> values = reminderOptions();
    // An off-list value such as 5 is sorted in between 3 and 7, so an existing reminder stays
    // selectable as it is.
    if (!values.contains(selection))
        values.append(selection);
    std::sort(values.begin(), values.end());
    QList<QPair<qint64, QString>> choices;
    for (qint64 value : values)
        choices.append({value, reminderLabel(value)});
    return choices;
}

// The values handed to the save callback. Reminders that are off are skipped rather than sent as
// -1: first off and second 7 gives [7], which a later edit shows in the first picker. A year that
// does not parse becomes null.
QJsonObject NativeAnniversaryEditor::fields() const
{
    QJsonArray advances;
    if (m_first >= 0)
        advances.append(m_first);
    if (m_second >= 0)
        advances.append(m_second);
    const std::optional<qint64> yearValue = NativeSettingsText::strictInteger(year());
    QString startDate;
    // An edit keeps the start date the anniversary already has; a new one, or an original without
    // a date, gets today's.
    if (m_original && m_original->startDate)
        startDate = *m_original->startDate;
    else
        startDate = NativeAnniversaryDates::key(m_today.isValid() ? m_today : QDate::currentDate());
    return QJsonObject{
        {u"name"_s, name()},
        {u"calendar"_s, m_calendar},
        {u"month"_s, m_month},
        {u"day"_s, m_day},
        {u"year"_s, yearValue ? QJsonValue(*yearValue) : QJsonValue(QJsonValue::Null)},
        {u"advances"_s, advances},
        {u"visible"_s, visible()},
        {u"version"_s, m_original ? m_original->version : 0},
        {u"startDate"_s, startDate},
    };
}

// Runs the save once canSave() allows it, and does nothing when no callback was given. The steps
// passed on are the refresh of the form, the save itself and the request to dismiss the editor.
orv::GuardedTask<> NativeAnniversaryEditor::submit()
{
    if (!canSave() || !m_save)
        co_return;
    NativeEditorSave::Steps steps{[this] { refresh(); },
                                  [save = m_save, values = fields()] { return save(values); },
                                  [this] { Q_EMIT dismissRequested(); }};
    co_await NativeEditorSave::run(this, m_saving, std::move(steps));
}

void NativeAnniversaryEditor::chooseCalendar(const QString &calendar)
{
    m_calendar = calendar;
    limitMayHaveChanged();
}

// Rebuilds the day list only when its length changes. Going from January 31 to April lowers the
// limit from 31 to 30 and the day to 30; returning to January offers 31 again but leaves the day
// at 30.
void NativeAnniversaryEditor::limitMayHaveChanged()
{
    const int limit = dayLimit();
    if (limit != m_shownLimit) {
        m_shownLimit = limit;
        // Lowered before refilling: fillDayPicker() would otherwise add the old day as an extra
        // entry, and the blocked signals mean the picker cannot correct m_day itself.
        m_day = std::min<qint64>(m_day, limit);
        fillDayPicker();
    }
    refresh();
}

void NativeAnniversaryEditor::fillMonthPicker()
{
    fill(m_monthPicker, numbered(1, 12, m_month, u" 月"_s), m_month);
}

void NativeAnniversaryEditor::fillDayPicker()
{
    fill(m_dayPicker, numbered(1, m_shownLimit, m_day, u" 日"_s), m_day);
}

void NativeAnniversaryEditor::fillReminderPicker(QComboBox *picker, qint64 selection)
{
    // An off-list value leaves the choices once another one is picked.
    const QList<QPair<qint64, QString>> choices = reminder(selection);
    // Nothing to do when list and selection already match. With an off-list 5 the picker has 11
    // entries; picking 7 needs only the 10 standard ones, so the counts differ and the refill
    // drops the 5.
    if (picker->count() == choices.size() && picker->currentData().toLongLong() == selection)
        return;
    fill(picker, choices, selection);
}

void NativeAnniversaryEditor::refresh()
{
    // Shown only for a filled-in year that is not a whole number in range.
    m_yearHint->setVisible(!validYear());
    if (m_editor)
        m_editor->setCanSave(canSave());
}
