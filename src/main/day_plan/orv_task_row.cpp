/*
 * Paints a plan item as one widget, with mark, number, title and menu button, and turns presses on
 * its parts into signals; it does not change the task itself. setTask supplies the data and
 * decides whether the height may have changed. The mark and menu frames are shared by painting,
 * hit testing and the accessible parts, so the three agree. A mouse press remembers its part and a
 * release over the same part acts, while assistive technology calls the press methods directly. An
 * open title editor takes the painted title's place.
 */
#include "main/day_plan/orv_task_row.h"

#include "controls/native_pointer_feedback.h"
#include "controls/struck_text.h"
#include "main/day_plan/orv_task_row_style.h"
#include "platform/native_appearance.h"
#include "settings/native_task_settings_menu.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;
namespace Style = OrvTaskRowStyle;

const QFont &OrvTaskRow::titleFont()
{
    static const QFont font = Style::taskTextFont();
    return font;
}

OrvTaskRow::OrvTaskRow(QWidget *parent) : OrvPlanRow(parent)
{
    setObjectName(u"taskRow"_s);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_title.set(QString(), titleFont());
}

OrvTaskRow::~OrvTaskRow() = default;

void OrvTaskRow::setTask(const OrvTask &task, int number, const Look &look)
{
    // The line through a done title is painted apart from the text: completion moves nothing.
    const bool textChanged = task.title != m_task.title || look.pendingTitle != m_look.pendingTitle;
    if (task == m_task && number == m_number && look == m_look)
        return;
    // A wider number column narrows the title, which can then wrap into another line, so the
    // number alone can change the height.
    const bool columnChanged = Style::numberColumnWidth(number) != Style::numberColumnWidth(m_number);
    m_task = task;
    m_number = number;
    m_look = look;
    // Has to come before placeTitleEditor, which reads the first line of the new layout.
    m_title.set(titleText(), titleFont());
    if (textChanged || columnChanged) {
        updateGeometry();
        placeTitleEditor();
    }
    update();
}

bool OrvTaskRow::isAnniversary() const
{
    return Style::isAnniversary(m_task);
}

bool OrvTaskRow::isRecurring() const
{
    return Style::isRecurring(m_task);
}

// A pending title goes before the task's own, in the painted text, the height, the accessible
// title and the row's name alike.
QString OrvTaskRow::titleText() const
{
    return m_look.pendingTitle.value_or(m_task.title);
}

QString OrvTaskRow::completionAccessibleText() const
{
    return m_task.done ? u"标记未完成"_s : u"标记完成"_s;
}

QString OrvTaskRow::numberAccessibleText() const
{
    return Style::numberAccessibleText(m_number, isRecurring());
}

QColor OrvTaskRow::numberColor() const
{
    return Style::numberColor(isAnniversary() ? std::optional<QColor>(m_look.tint) : std::nullopt, isRecurring(),
                              m_look.repeatTint, Style::secondaryColor(this));
}

void OrvTaskRow::setTitleHint(const QString &hint)
{
    m_titleHint = hint;
}

QList<OrvPlanRow::AccessiblePart> OrvTaskRow::accessibleParts()
{
    // Wraps a frame method so that the rect is worked out when it is asked for and follows the
    // row's size. toAlignedRect rounds outwards, so the reported part is not smaller than its
    // frame.
    auto local = [this](auto frame) { return [this, frame] { return (this->*frame)().toAlignedRect(); }; };
    AccessiblePart mark{QAccessible::Button, [this] { return completionAccessibleText(); }, {},
                        local(&OrvTaskRow::markFrame), [this] { pressCompletion(); }, {}};
    AccessiblePart number{QAccessible::StaticText, [this] { return numberAccessibleText(); }, {}, [this] {
                              return QRect(Style::markColumnWidth + Style::spacing, 0,
                                           Style::numberColumnWidth(m_number), height());
                          }};
    // An editable title is a button that starts the in-place editing; its hint says so.
    AccessiblePart title{QAccessible::StaticText, [this] { return titleText(); }, {}, [this] { return titleRect(); }};
    if (!isGenerated()) {
        title.role = QAccessible::Button;
        title.description = [this] { return m_titleHint; };
        title.press = [this] { pressTitle(); };
        title.enabled = [this] { return !m_titleEditor && !m_look.pendingTitle; };
    }
    AccessiblePart menu{QAccessible::Button, [] { return NativeTaskSettingsMenu::accessibleName; }, {},
                        local(&OrvTaskRow::menuFrame), [this] { pressSettings(); },
                        [this] { return m_look.menuEnabled; }};
    return {mark, number, title, menu};
}

QString OrvTaskRow::accessibleRowName() const
{
    return titleText();
}

int OrvTaskRow::titleLeft(int number)
{
    return Style::markColumnWidth + Style::spacing + Style::numberColumnWidth(number) + Style::spacing;
}

// What the mark, number and menu columns and their gaps leave for the title. With a width of 300,
// the title starting at 60, a gap of 8 and a menu column of 28 that is 204; a row narrower than
// its columns gets 1.
int OrvTaskRow::titleWidthFor(int number, int width)
{
    return qMax(1, width - titleLeft(number) - Style::spacing - Style::menuColumnWidth);
}

int OrvTaskRow::heightFor(const Style::WrappedText &text, int number, int width)
{
    return qMax(Style::minimumHeight, text.height(titleWidthFor(number, width)) + 2 * Style::verticalPadding);
}

int OrvTaskRow::heightForWidth(int width) const
{
    return heightFor(m_title, m_number, width);
}

QSize OrvTaskRow::sizeHint() const
{
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

// Centred on the first line and not on the row, so the mark stays at the top beside a title of
// several lines; menuFrame does the same.
QRectF OrvTaskRow::markFrame() const
{
    const qreal centre = Style::firstLineCentre(Style::verticalPadding);
    return QRectF(0, centre - Style::markFrame.height() / 2, Style::markColumnWidth, Style::markFrame.height());
}

QRectF OrvTaskRow::menuFrame() const
{
    const qreal centre = Style::firstLineCentre(Style::verticalPadding);
    const QSizeF size = NativeTaskSettingsMenu::buttonSize;
    return QRectF(width() - size.width(), centre - size.height() / 2, size.width(), size.height());
}

QRect OrvTaskRow::titleRect() const
{
    const int left = titleLeft(m_number);
    return QRect(left, Style::verticalPadding, titleWidthFor(m_number, width()),
                 qMax(0, height() - 2 * Style::verticalPadding));
}

void OrvTaskRow::setTitleEditor(QWidget *editor)
{
    if (m_titleEditor == editor)
        return;
    // An editor that has moved to another parent is no longer this row's to hide.
    if (m_titleEditor && m_titleEditor->parent() == this)
        m_titleEditor->hide();
    m_titleEditor = editor;
    if (editor) {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        editor->setParent(this);
        // Placed while setParent still has it hidden, so it does not flash up at its old position.
        placeTitleEditor();
        editor->show();
    }
    update();
}

void OrvTaskRow::placeTitleEditor()
{
    // A line edit draws its text inside margins of its own: it is placed out by them, so that its
    // text lies where the painted title's first line lay.
    // Its baseline lies one primary-font ascent below its text line, where the painted title's lies
    // one line ascent (which grows with the fallback fonts of its characters) below the title's top.
    if (!m_titleEditor)
        return;
    const QTextLayout &layout = m_title.layout(titleWidthFor(m_number, width()));
    const qreal fontAscent = QFontMetricsF(m_titleEditor->font()).ascent();
    const qreal lineAscent = layout.lineCount() > 0 ? layout.lineAt(0).ascent() : fontAscent;
    // Suppose the inset's y is 2. A line ascent of 16 over a font ascent of 13 gives 3 - 2 = 1:
    // the editor's top and bottom both move down by 1. With equal ascents it is -2: the top moves
    // up by 2 and the bottom stays, so the editor grows instead of losing its lower edge.
    const int down = qRound(lineAscent - fontAscent) - Style::lineEditTextInset.y();
    m_titleEditor->setGeometry(titleRect().adjusted(-Style::lineEditTextInset.x(), down, 0, qMax(0, down)));
}

OrvTaskRow::Part OrvTaskRow::partAt(const QPointF &position) const
{
    // The frames are centred on the first line and could reach past the row's edge, hence the
    // clipping. The mark and the menu are tested before the title, so they win wherever the rects
    // meet.
    const QRectF bounds = rect();
    if (markFrame().intersected(bounds).contains(position))
        return Part::mark;
    if (menuFrame().intersected(bounds).contains(position))
        return Part::menu;
    // The title of an editable item is a button too, without a highlight of its own.
    if (titleRect().contains(position.toPoint()) && !m_titleEditor && !isGenerated())
        return Part::title;
    return Part::none;
}

void OrvTaskRow::setHovered(Part part)
{
    if (part == m_hovered)
        return;
    m_hovered = part;
    update();
}

void OrvTaskRow::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(partAt(event->position()));
    OrvPlanRow::mouseMoveEvent(event);
}

void OrvTaskRow::leaveEvent(QEvent *event)
{
    setHovered(Part::none);
    OrvPlanRow::leaveEvent(event);
}

void OrvTaskRow::mousePressEvent(QMouseEvent *event)
{
    const Part part = event->button() == Qt::LeftButton ? partAt(event->position()) : Part::none;
    // A press on no part, or on a disabled menu button, goes on to the base class; QWidget ignores
    // it, which passes it to the parent.
    if (part == Part::none || (part == Part::menu && !m_look.menuEnabled)) {
        OrvPlanRow::mousePressEvent(event);
        return;
    }
    m_pressed = part;
    update();
    event->accept();
}

void OrvTaskRow::mouseReleaseEvent(QMouseEvent *event)
{
    const Part pressed = m_pressed;
    // Cleared before a signal goes out, so the row is not left looking pressed while a slot runs,
    // say one that opens a menu.
    m_pressed = Part::none;
    if (pressed == Part::none) {
        OrvPlanRow::mouseReleaseEvent(event);
        return;
    }
    update();
    event->accept();
    if (partAt(event->position()) != pressed)
        return;
    if (pressed == Part::mark)
        pressCompletion();
    else if (pressed == Part::title)
        pressTitleAt(titlePositionAt(event->position()));
    else
        pressSettings();
}

// The -1 says that there is no text position to go with the press, as when it comes from assistive
// technology.
void OrvTaskRow::pressTitle()
{
    pressTitleAt(-1);
}

void OrvTaskRow::pressTitleAt(int position)
{
    // Asked again here, since a press from assistive technology does not pass through partAt.
    if (!m_titleEditor && !isGenerated())
        Q_EMIT titleClicked(position);
}

int OrvTaskRow::titlePositionAt(const QPointF &point) const
{
    const QTextLayout &layout = m_title.layout(titleWidthFor(m_number, width()));
    const QPointF local = point - QPointF(titleLeft(m_number), Style::verticalPadding);
    for (int index = 0; index < layout.lineCount(); ++index) {
        const QTextLine line = layout.lineAt(index);
        if (local.y() < line.rect().bottom() || index == layout.lineCount() - 1)
            return line.xToCursor(local.x(), QTextLine::CursorBetweenCharacters);
    }
    return 0;
}

void OrvTaskRow::pressCompletion()
{
    Q_EMIT completionRequested();
}

void OrvTaskRow::pressSettings()
{
    if (!m_look.menuEnabled)
        return;
    const QRectF frame = menuFrame();
    // The button's lower left corner in screen coordinates, so that a menu can open right below
    // it.
    Q_EMIT settingsRequested(mapToGlobal(QPoint(int(frame.left()), int(frame.bottom()))));
}

void OrvTaskRow::resizeEvent(QResizeEvent *event)
{
    OrvPlanRow::resizeEvent(event);
    placeTitleEditor();
}

void OrvTaskRow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        update();
    OrvPlanRow::changeEvent(event);
}

void OrvTaskRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFocusRing(painter);
    const bool reduceMotion = NativeAppearance::reduceMotion();
    // Paints nothing at opacity 0. save and restore keep its brush, empty pen and antialiasing out
    // of the drawing that follows.
    auto highlight = [&](Part part, const QRectF &frame, bool enabled) {
        const NativePointerFeedbackState state = NativePointerFeedback::stateFor(
            enabled && isEnabled(), m_pressed == part, m_hovered == part, false, reduceMotion);
        if (state.opacity <= 0)
            return;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(NativePointerFeedback::highlightColor(state.opacity));
        painter.drawRoundedRect(frame.adjusted(1, 1, -1, -1), NativePointerFeedback::defaultRadius,
                                NativePointerFeedback::defaultRadius);
        painter.restore();
    };

    const qreal lineCentre = Style::firstLineCentre(Style::verticalPadding);
    const QRectF mark = markFrame();
    // Drawn before the mark, so that the mark lies on top of its highlight.
    highlight(Part::mark, mark, true);
    Style::paintCompletionMark(&painter, mark, Style::markColor(m_look.tint, this), m_task.done, m_look.dark);

    const QRectF numberColumn(Style::markColumnWidth + Style::spacing, 0, Style::numberColumnWidth(m_number),
                              height());
    Style::paintNumber(&painter, numberColumn, lineCentre, Style::numberText(m_number), numberColor());

    // An editor that is set but not visible leaves the title painted, so the row does not go
    // blank.
    if (!m_titleEditor || !m_titleEditor->isVisible()) {
        StruckText::draw(&painter, m_title.layout(titleWidthFor(m_number, width())),
                         QPointF(titleLeft(m_number), Style::verticalPadding),
                         m_task.done ? Style::secondaryColor(this) : Style::primaryColor(this), m_task.done);
    }

    const QRectF menu = menuFrame();
    highlight(Part::menu, menu, m_look.menuEnabled);
    QColor dots = Style::primaryColor(this);
    // A disabled button keeps its place and its dots fade; the highlight above was given the same
    // flag.
    if (!m_look.menuEnabled)
        dots.setAlphaF(0.3f);
    NativeTaskSettingsMenu::paintButton(&painter, menu, dots);
}
