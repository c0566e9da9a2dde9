// The layout of the settings panel: the header that stays above the form, and the form's rows.

#include "settings/native_schedule_panel_sheet.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_account_panel.h"
#include "controls/native_account_style.h"
#include "controls/native_fitted_label.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_pointer_feedback.h"
#include "model/orv_model.h"
#include "settings/native_schedule_panel_actions.h"
#include "settings/native_settings_symbols.h"
#include "settings/native_upcoming_anniversary_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using Symbol = NativeSettingsSymbols::Symbol;

namespace {

// Horizontal space for the header's controls is what the two side paddings leave: at the panel's
// 492 width, 492 - 2 * 22 = 448. A longer title or another button has to fit in that.
constexpr int headerHorizontalPadding = 22;
constexpr int headerVerticalPadding = 10;
constexpr int headerSpacing = 2;
constexpr int headerRowSpacing = 5;
// The 14 symbol centred in a 28 square leaves 7 on each side, so the clickable area is larger than
// the glyph. The bell and the add button share these sizes and so line up in the capsule.
constexpr int panelIconWidth = 28;
constexpr int panelIconHeight = 28;
constexpr int panelIconSymbol = 14;
constexpr int closeButtonSize = 24;
constexpr int closeSymbolSize = 10;
constexpr qreal closeCircleOpacity = 0.06;
constexpr int closeLeadingSpace = 6;
constexpr int footnoteFontSize = 11;
constexpr int captionFontSize = 11;
// Paddings nest: at a width of 492 the form leaves 492 - 2 * 16 = 460 for a section, and its box
// leaves 460 - 2 * 10 = 440 for a row, before anything a scroll bar takes.
constexpr int formPadding = 16;
constexpr int formSpacing = 14;
constexpr int sectionSpacing = 6;
constexpr int boxPadding = 10;
constexpr int boxSpacing = 6;
constexpr qreal boxRadius = 8;
constexpr int colorRowSwatchSize = 14;
constexpr int chevronSize = 10;
constexpr int calendarDotSize = 10;
constexpr int menuButtonSize = 32;
constexpr int menuSymbolSize = 14;

// The action group of the header: its buttons on a capsule with a faint outline.
class CapsuleGroup : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Paints the capsule behind the buttons, which are child widgets and so draw on top of it. The
    // colours are read from the palette on each paint.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The one-wide pen is centred on the path, so half of it would fall outside the widget
        // without this inset of 0.5 per side. A group 28 high gives an area 27 high and a radius
        // of 13.5, which makes both ends half circles.
        const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal radius = area.height() / 2;
        painter.setPen(QPen(NativeAccountStyle::primary(this, 0.1), 1));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(area, radius, radius);
    }
};

// The header bar: a filled background with a divider along its bottom edge.
class HeaderBar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The background goes first, since it covers the whole widget and would hide the divider if
    // painted after it. The divider takes the last row of pixels, which buildHeader() keeps free
    // of controls through its bottom margin.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.fillRect(QRect(0, height() - 1, width(), 1), NativeAccountStyle::primary(this, 0.12));
    }
};

// Makes a button that shows only a symbol, so the label is needed twice: as the name for assistive
// technology and as the tooltip. The icon's colour and pixel ratio are taken from the parent at
// the time of the call, so the parent must already have its palette.
NativeInteractivePlainButtonStyle *iconButton(Symbol symbol, const QString &objectName, const QString &label,
                                              QWidget *parent)
{
    auto *button = new NativeInteractivePlainButtonStyle(parent);
    button->setObjectName(objectName);
    button->setAccessibleName(label);
    button->setToolTip(label);
    button->setIconSize(QSize(panelIconSymbol, panelIconSymbol));
    button->setIcon(NativeSettingsSymbols::icon(symbol, panelIconSymbol, NativeAccountStyle::primary(parent),
                                                parent->devicePixelRatioF()));
    button->setFixedSize(panelIconWidth, panelIconHeight);
    return button;
}

// Fixes the label to the pixmap's logical size rather than its pixel count, so the layout neither
// stretches nor crops it: 28 by 28 pixels with a ratio of 2 give a label of 14 by 14.
QLabel *pixmapLabel(const QPixmap &pixmap, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(pixmap);
    label->setFixedSize(pixmap.deviceIndependentSize().toSize());
    return label;
}

} // namespace

// Builds the header and sets m_add, and m_bell for the anniversaries variant alone. In the
// calendars variant m_bell stays null, so code that touches the bell has to check it first. The
// title font member must be set before this runs.
QWidget *NativeSchedulePanelSheet::buildHeader()
{
    auto *header = new HeaderBar(this);
    header->setObjectName(u"panelHeader"_s);
    auto *column = new QVBoxLayout(header);
    // The extra 1 at the bottom is the height of the divider that HeaderBar paints there, so the
    // visible padding is 10 both above and below.
    column->setContentsMargins(headerHorizontalPadding, headerVerticalPadding, headerHorizontalPadding,
                               headerVerticalPadding + 1);
    column->setSpacing(headerSpacing);

    auto *row = new QHBoxLayout;
    row->setSpacing(headerRowSpacing);
    QLabel *titleLabel = NativeAccountStyle::plainLabel(title(m_panel), m_panelTitleFont, header);
    titleLabel->setObjectName(u"panelTitle"_s);
    NativeAccessibleRoles::markHeading(titleLabel);
    row->addWidget(titleLabel, 0, Qt::AlignVCenter);
    row->addStretch(1);

    auto *group = new CapsuleGroup(header);
    group->setObjectName(u"panelActions"_s);
    auto *groupRow = new QHBoxLayout(group);
    groupRow->setContentsMargins(0, 0, 0, 0);
    groupRow->setSpacing(0);
    if (m_panel == NativeSchedulePanel::anniversaries) {
        m_bell = iconButton(Symbol::bell, u"bellButton"_s, u"通知提醒"_s, group);
        // The click's checked flag is dropped by uncovered(), as the lambda takes no argument. The
        // returned task is not awaited here; notifyReminders() itself ignores a click during a
        // run.
        connect(m_bell, &QAbstractButton::clicked, this, uncovered([this] { notifyReminders(); }));
        groupRow->addWidget(m_bell);
    }
    auto *add = iconButton(Symbol::plus, u"addButton"_s, u"添加"_s, group);
    m_add = add;
    connect(add, &QAbstractButton::clicked, this, uncovered([this] {
                // An editor without a record stands for a new item, and the panel's variant
                // decides which kind. The choice is made at the click, through the same
                // setEditing() that the rows use for existing items.
                setEditing(m_panel == NativeSchedulePanel::calendars ? Editor::forCalendar(std::nullopt)
                                                                     : Editor::forAnniversary(std::nullopt));
            }));
    groupRow->addWidget(add);
    row->addWidget(group, 0, Qt::AlignVCenter);

    row->addSpacing(closeLeadingSpace);
    auto *close = new NativeInteractivePlainButtonStyle(header);
    close->setObjectName(u"closeButton"_s);
    close->setAccessibleName(u"关闭"_s);
    close->setToolTip(u"关闭"_s);
    {
        // The circle is drawn at twice the logical size or more, so its edge stays smooth on a
        // screen with a ratio of 1: there the pixmap is 48 by 48 pixels, shown at 24 by 24.
        const qreal scale = qMax<qreal>(devicePixelRatioF(), 2);
        QPixmap circle(QSize(closeButtonSize, closeButtonSize) * scale);
        // With the ratio set before the painter opens, all drawing below is in logical units from
        // 0 to 24, whatever the pixel count.
        circle.setDevicePixelRatio(scale);
        // A new pixmap has undefined contents; without this fill the corners outside the circle
        // could show garbage.
        circle.fill(Qt::transparent);
        QPainter painter(&circle);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(NativeAccountStyle::primary(this, closeCircleOpacity));
        painter.drawEllipse(QRectF(0, 0, closeButtonSize, closeButtonSize));
        // Centres the symbol: (24 - 10) / 2.0 = 7 from the left and the top. Dividing by 2.0 keeps
        // the half when the two sizes differ by an odd number.
        const qreal offset = (closeButtonSize - closeSymbolSize) / 2.0;
        painter.drawPixmap(QPointF(offset, offset), NativeSettingsSymbols::pixmap(Symbol::xmark, closeSymbolSize,
                                                                                  NativeAccountStyle::secondary(this),
                                                                                  devicePixelRatioF()));
        // The painter lives until the end of the block, so it is ended by hand before the icon
        // takes its copy of the pixmap; a pixmap should not be copied while it is still being
        // painted on.
        painter.end();
        close->setIcon(QIcon(circle));
    }
    close->setIconSize(QSize(closeButtonSize, closeButtonSize));
    close->setFixedSize(closeButtonSize, closeButtonSize);
    connect(close, &QAbstractButton::clicked, this, uncovered([this] { Q_EMIT dismissRequested(); }));
    row->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(row);

    if (m_panel == NativeSchedulePanel::anniversaries) {
        QLabel *subtitle = NativeAccountStyle::plainLabel(
            u"管理生日、纪念日和提前提醒"_s, NativeAccountStyle::sizedFont(font(), footnoteFontSize), header);
        subtitle->setObjectName(u"panelSubtitle"_s);
        NativeAccountStyle::setTextColor(subtitle, NativeAccountStyle::secondary(this));
        column->addWidget(subtitle);
    }
    return header;
}

// Builds a complete form from the model's present state. The rows hold copies and do not follow
// later changes, so a change shows only in a newly built form. The form is returned without a
// parent, and the caller has to take ownership. A model that is gone is no error: the colours fall
// back to their defaults and the lists show their empty text.
QWidget *NativeSchedulePanelSheet::buildRows()
{
    auto *form = new QWidget;
    form->setObjectName(u"panelForm"_s);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(formPadding, formPadding, formPadding, formPadding);
    column->setSpacing(formSpacing);
    const std::optional<NativeSchedulePreferences> preferences =
        m_model ? m_model->preferences() : std::nullopt;
    // Missing preferences and preferences without this colour both end up as no value here, which
    // colorRow() then replaces with the default colour.
    const std::optional<QString> anniversaryColor = preferences ? preferences->anniversaryColor : std::nullopt;

    if (m_panel == NativeSchedulePanel::calendars) {
        const std::optional<QString> repeatColor = preferences ? preferences->repeatColor : std::nullopt;
        // The key given to a row names its button and goes on to the editor as the colour to
        // change. Both variants use the same key for the anniversary colour, so they edit the same
        // preference.
        column->addWidget(section(u"显示颜色"_s,
                                  {colorRow(u"循环事项序号颜色"_s, u"repeatColor"_s, repeatColor,
                                            NativeSchedulePanelActions::defaultRepeatColor, form),
                                   colorRow(u"纪念日颜色"_s, u"anniversaryColor"_s, anniversaryColor,
                                            NativeSchedulePanelActions::defaultAnniversaryColor, form)},
                                  form));
        QList<QWidget *> rows;
        const QList<NativeCalendar> calendars = m_model ? m_model->calendars() : QList<NativeCalendar>();
        if (calendars.isEmpty()) {
            QLabel *empty = NativeAccountStyle::plainLabel(u"还没有日程类型。"_s, font(), form);
            empty->setObjectName(u"calendarsEmpty"_s);
            rows.append(empty);
        }
        // Looked up once before the loop and compared by id. With no default category, no row gets
        // the badge.
        const std::optional<NativeCalendar> current = m_model ? m_model->defaultCalendar() : std::nullopt;
        for (const NativeCalendar &calendar : calendars)
            rows.append(calendarRow(calendar, current && current->id == calendar.id, form));
        // This row is added after the categories even when there are none, so the empty text is
        // followed by a way to add the first one. It opens the same blank editor as the header's
        // add button.
        auto *add = new NativeInteractivePlainButtonStyle(u"新增日程类型"_s, form);
        add->setObjectName(u"addCalendarButton"_s);
        add->setIconSize(QSize(12, 12));
        add->setIcon(NativeSettingsSymbols::icon(Symbol::plus, 12, palette().color(QPalette::Highlight),
                                                 devicePixelRatioF()));
        add->setMinimumHeight(24);
        connect(add, &QAbstractButton::clicked, this,
                uncovered([this] { setEditing(Editor::forCalendar(std::nullopt)); }));
        rows.append(add);
        column->addWidget(section(u"日程类型"_s, rows, form));
    } else {
        column->addWidget(section(u"显示"_s,
                                  {colorRow(u"纪念日颜色"_s, u"anniversaryColor"_s, anniversaryColor,
                                            NativeSchedulePanelActions::defaultAnniversaryColor, form)},
                                  form));
        column->addWidget(section(u"纪念日列表"_s, anniversaryEntries(form), form));
    }
    // messageRow() gives null when there is nothing to say, and section() would dereference a null
    // row, so the message is added straight to the column after this check.
    if (QWidget *message = messageRow(form))
        column->addWidget(message);
    // Takes up the spare height, so that a short form keeps its sections at the top instead of
    // spreading them out.
    column->addStretch(1);
    return form;
}

// Puts a caption above a box holding the rows in the order given. The rows may come with another
// parent; they are moved into the box, which then owns them and deletes them with the form. Each
// entry must be a valid widget.
QWidget *NativeSchedulePanelSheet::section(const QString &caption, const QList<QWidget *> &rows, QWidget *parent)
{
    auto *section = new QWidget(parent);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sectionSpacing);
    QLabel *captionLabel =
        NativeAccountStyle::plainLabel(caption, NativeAccountStyle::sizedFont(font(), captionFontSize, QFont::Medium),
                                       section);
    NativeAccountStyle::setTextColor(captionLabel, NativeAccountStyle::secondary(this));
    NativeAccessibleRoles::markHeading(captionLabel);
    column->addWidget(captionLabel);
    auto *box = new NativeAccountPanel(boxRadius, section);
    box->setColors(NativeAccountStyle::primary(this, 0.035), NativeAccountStyle::primary(this, 0.07));
    auto *boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
    boxColumn->setSpacing(boxSpacing);
    for (QWidget *row : rows) {
        row->setParent(box);
        boxColumn->addWidget(row);
    }
    column->addWidget(box);
    return section;
}

// Builds the button for one display colour. The stored colour, or the fallback when none is
// stored, is settled once and used for the swatch, its tooltip, the accessible description and the
// editor's starting value, so all four agree.
QWidget *NativeSchedulePanelSheet::colorRow(const QString &title, const QString &key,
                                            const std::optional<QString> &current, const QString &fallback,
                                            QWidget *parent)
{
    const QString shown = current.value_or(fallback);
    auto *button = new NativeInteractivePlainButtonStyle(parent);
    button->setObjectName(u"colorRow:"_s + key);
    // One element: named by its title, described by the colour it shows (the swatch's text).
    button->setAccessibleName(title);
    button->setAccessibleDescription(shown);
    NativeAccessibleRoles::markButton(button, {});
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *label = new QWidget;
    auto *row = new QHBoxLayout(label);
    row->setContentsMargins(0, 2, 0, 2);
    row->addWidget(NativeAccountStyle::plainLabel(title, font(), label));
    row->addStretch(1);
    QLabel *swatch = pixmapLabel(
        NativeSettingsSymbols::dot(colorRowSwatchSize, NativeCalendar::tint(shown), devicePixelRatioF()), label);
    swatch->setObjectName(u"colorSwatch"_s);
    swatch->setToolTip(shown);
    row->addWidget(swatch);
    row->addWidget(pixmapLabel(NativeSettingsSymbols::pixmap(Symbol::chevronRight, chevronSize,
                                                             NativeAccountStyle::secondary(this), devicePixelRatioF()),
                               label));
    button->setLabel(label);
    // The strings are captured by value because the parameters are references that may end with
    // the call, while the slot lives as long as the button. For an unset colour the editor opens
    // on the fallback.
    connect(button, &QAbstractButton::clicked, this,
            uncovered([this, title, key, shown] { setEditing(Editor::forDisplayColor(title, key, shown)); }));
    return button;
}

// Builds a row of two separate buttons: the name opens the editor, the ellipsis opens the menu.
// isDefault affects only the badge here; the menu receives just the category. Both slots keep a
// copy of the category as it was when the row was built.
QWidget *NativeSchedulePanelSheet::calendarRow(const NativeCalendar &calendar, bool isDefault, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"calendarRow:"_s + calendar.id);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    auto *name = new NativeInteractivePlainButtonStyle(row);
    name->setObjectName(u"calendarNameButton:"_s + calendar.id);
    // One element: named by the category, described by its colour (the dot's text).
    name->setAccessibleName(calendar.name);
    name->setAccessibleDescription(calendar.color);
    NativeAccessibleRoles::markButton(name, {});
    name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *label = new QWidget;
    auto *labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 2, 0, 2);
    labelRow->addWidget(pixmapLabel(NativeSettingsSymbols::dot(calendarDotSize, calendar.tint(), devicePixelRatioF()),
                                    label));
    // A name too long for the row is cut at its end, whole in its tooltip and the button's name.
    auto *nameLabel = new NativeFittedLabel(calendar.name, NativeFittedLabel::Fit::elide, label);
    nameLabel->setFont(font());
    nameLabel->setObjectName(u"calendarName"_s);
    nameLabel->setToolTipHolder(name);
    // The stretch gives the name all the width beside the dot, which is the width it is fitted to
    // before being cut.
    labelRow->addWidget(nameLabel, 1);
    name->setLabel(label);
    connect(name, &QAbstractButton::clicked, this,
            uncovered([this, calendar] { setEditing(Editor::forCalendar(calendar)); }));
    // The name button takes the spare width and so pushes the badge and the menu button to the
    // right edge. A click in the empty space after a short name still opens the editor.
    layout->addWidget(name, 1);

    if (isDefault) {
        QLabel *badge = NativeAccountStyle::plainLabel(u"默认"_s, NativeAccountStyle::sizedFont(font(), captionFontSize),
                                                       row);
        badge->setObjectName(u"defaultBadge:"_s + calendar.id);
        NativeAccountStyle::setTextColor(badge, NativeAccountStyle::secondary(this));
        layout->addWidget(badge);
    }

    auto *menuButton = new NativeInteractivePlainButtonStyle(row);
    menuButton->setObjectName(u"calendarMenuButton:"_s + calendar.id);
    menuButton->setAccessibleName(calendar.name + u"的操作"_s);
    menuButton->setIconSize(QSize(menuSymbolSize, menuSymbolSize));
    menuButton->setIcon(NativeSettingsSymbols::icon(Symbol::ellipsis, menuSymbolSize, NativeAccountStyle::primary(this),
                                                    devicePixelRatioF()));
    menuButton->setFixedSize(menuButtonSize, menuButtonSize);
    connect(menuButton, &QAbstractButton::clicked, this, uncovered([this, calendar, menuButton] {
                // popup() returns at once, unlike exec(), so the slot does not wait for a choice.
                // The menu's top left corner goes to the button's bottom left: (0, 32) in the
                // button, mapped to screen coordinates. The captured button is the sender, so it
                // still exists whenever this slot starts.
                makeCalendarMenu(calendar)->popup(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
            }));
    layout->addWidget(menuButton);
    return row;
}

// Returns the rows for the anniversary section, in the order of upcomingAnniversaries(), which
// counts from the reference day. After that day changes, the rows have to be built again to show
// the new order.
QList<QWidget *> NativeSchedulePanelSheet::anniversaryEntries(QWidget *parent)
{
    QList<QWidget *> rows;
    // The test for the model comes first and also covers the direct uses of m_model below. The
    // hint is returned as an ordinary row, so section() needs no special case for an empty list.
    if (!m_model || m_model->anniversaries().isEmpty()) {
        QLabel *empty = NativeAccountStyle::plainLabel(u"还没有纪念日，点右上角添加。"_s, font(), parent);
        empty->setObjectName(u"anniversariesEmpty"_s);
        NativeAccountStyle::setTextColor(empty, NativeAccountStyle::secondary(this));
        rows.append(empty);
        return rows;
    }
    const std::optional<NativeSchedulePreferences> preferences = m_model->preferences();
    // One colour serves all the dots, so it is worked out once before the loop. The fallback is
    // the same as in the colour row above the list, which keeps the dots and the swatch equal when
    // no colour is stored.
    const QColor dot = NativeCalendar::tint(
        preferences && preferences->anniversaryColor ? *preferences->anniversaryColor
                                                     : NativeSchedulePanelActions::defaultAnniversaryColor);
    for (const NativeUpcomingAnniversaries::UpcomingAnniversary &entry : upcomingAnniversaries()) {
        auto *row = new NativeUpcomingAnniversaryRow(entry, dot, m_anniversaryTitleFont, m_anniversaryDetailFont, parent);
        // These signals carry the anniversary, and uncovered() passes it on because the lambda
        // accepts it. The editor therefore opens on the record the row sends.
        connect(row, &NativeUpcomingAnniversaryRow::editRequested, this,
                uncovered([this](const NativeAnniversary &anniversary) {
                    setEditing(Editor::forAnniversary(anniversary));
                }));
        connect(row, &NativeUpcomingAnniversaryRow::deleteRequested, this,
                uncovered([this](const NativeAnniversary &anniversary) {
                    // Nothing is deleted here: this only opens the confirmation for the item, and
                    // the deletion waits for the answer.
                    setDeleting(Editor::forAnniversary(anniversary));
                }));
        rows.append(row);
    }
    return rows;
}

// Returns the model's message as a label, or null when there is none. Only a missing message
// counts as none; an empty string would still produce a label.
QWidget *NativeSchedulePanelSheet::messageRow(QWidget *parent)
{
    const std::optional<QString> message = m_model ? m_model->message() : std::nullopt;
    if (!message)
        return nullptr;
    QLabel *label = NativeAccountStyle::plainLabel(*message, NativeAccountStyle::sizedFont(font(), footnoteFontSize),
                                                   parent);
    label->setObjectName(u"panelMessage"_s);
    // A long message wraps and grows downwards; on one line its full length would widen the form.
    label->setWordWrap(true);
    NativeAccountStyle::setTextColor(label, NativeAccountStyle::secondary(this));
    return label;
}
