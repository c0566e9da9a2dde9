/*
 * Lays out and paints a row that shows either a queued entry's text or a supplied field, one at a
 * time. setEntry and setField switch between the two and clear what the other left; unless nothing
 * changed, both end by asking for a new height, placing the children and repainting. Measuring,
 * painting, child placement and the accessible rects share textLeft and textWidthFor, so the text
 * lies where its height was worked out for.
 */
#include "main/day_plan/orv_queued_task_row.h"

#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_pointer_feedback.h" // completes the type behind the button's inline accessor
#include "main/day_plan/orv_task_row_style.h"
#include "platform/native_appearance.h"

#include <QPainter>

using namespace Qt::StringLiterals;
namespace Style = OrvTaskRowStyle;

OrvQueuedTaskRow::OrvQueuedTaskRow(QWidget *parent) : OrvPlanRow(parent)
{
    setObjectName(u"queuedTaskRow"_s);
    setFont(Style::taskTextFont());
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_wrapped.set(QString(), Style::taskTextFont());
}

OrvQueuedTaskRow::~OrvQueuedTaskRow() = default;

const QString OrvQueuedTaskRow::failedDescription = u"未保存，请重试"_s;

void OrvQueuedTaskRow::setEntry(const QString &text, bool failed, int number)
{
    // A field row is redone even when the values match: setField leaves an empty text and no
    // failure, so an empty entry under the same number would otherwise look unchanged and the
    // field would stay.
    if (!m_field && text == m_text && failed == m_failed && number == m_number)
        return;
    m_field = nullptr;
    m_text = text;
    m_number = number;
    m_wrapped.set(text, Style::taskTextFont());
    // While the failure stands the button is kept, so a new text or number does not take the
    // keyboard from it.
    if (failed != m_failed || (failed && !m_retry)) {
        m_failed = failed;
        // What "重试" tells the eye, assistive technology hears with the row.
        setAccessibleDescription(failed ? failedDescription : QString());
        if (failed) {
            m_retry = new NativeInteractivePlainButtonStyle(u"重试"_s, this);
            m_retry->setObjectName(u"queuedRetryButton"_s);
            m_retry->setFont(Style::captionFont());
            connect(m_retry, &QAbstractButton::clicked, this, &OrvQueuedTaskRow::retryRequested);
            m_retry->show();
        } else {
            // "重试" goes while the entry is sent again: the keyboard it had stays on its row.
            const bool keyboard = m_retry && m_retry->hasFocus();
            delete m_retry;
            m_retry = nullptr;
            if (keyboard)
                takeKeyboard();
        }
    }
    updateGeometry();
    placeChildren();
    update();
}

// Turns the row into the field's row, or with a null field into one with a number and no text. The
// failure and its description go too, or assistive technology would go on announcing them beside
// the field.
void OrvQueuedTaskRow::setField(QWidget *field, int number)
{
    if (field == m_field && number == m_number)
        return;
    delete m_retry;
    m_retry = nullptr;
    m_failed = false;
    setAccessibleDescription(QString());
    m_text.clear();
    m_wrapped.set(QString(), Style::taskTextFont());
    m_field = field;
    m_number = number;
    if (field) {
        // setParent hides a widget, so it has to be shown again afterwards.
        field->setParent(this);
        field->show();
    }
    updateGeometry();
    placeChildren();
    update();
}

QList<OrvPlanRow::AccessiblePart> OrvQueuedTaskRow::accessibleParts()
{
    AccessiblePart number{QAccessible::StaticText, [this] { return Style::numberAccessibleText(m_number, false); },
                          {}, [this] {
                              return QRect(Style::markColumnWidth + Style::spacing, 0,
                                           Style::numberColumnWidth(m_number), height());
                          }};
    AccessiblePart text{QAccessible::StaticText, [this] { return m_text; }, {}, [this] {
                            return QRect(textLeft(), Style::verticalPadding, textWidthFor(width()),
                                         qMax(0, height() - 2 * Style::verticalPadding));
                        }};
    // The field row shows its field in place of the text.
    if (m_field)
        return {number};
    return {number, text};
}

QString OrvQueuedTaskRow::accessibleRowName() const
{
    return m_field ? Style::numberAccessibleText(m_number, false) : m_text;
}

int OrvQueuedTaskRow::textLeft() const
{
    return Style::markColumnWidth + Style::spacing + Style::numberColumnWidth(m_number) + Style::spacing;
}

// What is left for the text after the mark, the number and the retry button with its gap. At least
// 1, so a row squeezed narrower than its columns still has a width to break lines at.
int OrvQueuedTaskRow::textWidthFor(int width) const
{
    int trailing = 0;
    if (m_retry)
        trailing = m_retry->sizeHint().width() + Style::spacing;
    return qMax(1, width - textLeft() - trailing);
}

// The taller of text and field plus the padding above and below, held at the minimum. With a
// padding of 6, a text 40 high asks for 52.
int OrvQueuedTaskRow::heightForWidth(int width) const
{
    int content = m_wrapped.height(textWidthFor(width));
    if (m_field)
        content = qMax(content, m_field->sizeHint().height());
    return qMax(Style::minimumHeight, content + 2 * Style::verticalPadding);
}

QSize OrvQueuedTaskRow::sizeHint() const
{
    // Before the first layout the width can be 0, which would wrap the text at a width of 1; 400
    // is used until then.
    const int width = this->width() > 0 ? this->width() : 400;
    return {width, heightForWidth(width)};
}

void OrvQueuedTaskRow::resizeEvent(QResizeEvent *event)
{
    OrvPlanRow::resizeEvent(event);
    placeChildren();
}

void OrvQueuedTaskRow::placeChildren()
{
    const qreal centre = Style::firstLineCentre(Style::verticalPadding);
    if (m_retry) {
        const QSize size = m_retry->sizeHint() + QSize(8, 6);
        m_retry->setGeometry(width() - size.width(), int(centre - size.height() / 2.0), size.width(), size.height());
    }
    if (m_field) {
        // With a padding of 6, a font 18 high and a field 22 high the top is 6 + 9 - 11 = 4; a
        // field 34 high would come to -2 and is held at 0.
        const int height = m_field->sizeHint().height();
        const QFontMetricsF metrics(Style::taskTextFont());
        // The field's text sits where a title's first line would.
        const int top = int(Style::verticalPadding + metrics.height() / 2 - height / 2.0);
        // Its text starts where a title's does (the line edit keeps a margin of its own).
        m_field->setGeometry(textLeft() - Style::lineEditTextInset.x(), qMax(0, top),
                             textWidthFor(width()) + Style::lineEditTextInset.x(), height);
    }
}

void OrvQueuedTaskRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFocusRing(painter);
    const QColor secondary = Style::secondaryColor(this);
    const qreal centre = Style::firstLineCentre(Style::verticalPadding);
    const QRectF mark(0, centre - Style::markFrame.height() / 2, Style::markColumnWidth, Style::markFrame.height());
    Style::paintCompletionMark(&painter, mark, secondary, false, NativeAppearance::isDark());
    const QRectF numberColumn(Style::markColumnWidth + Style::spacing, 0, Style::numberColumnWidth(m_number),
                              height());
    Style::paintNumber(&painter, numberColumn, centre, Style::numberText(m_number), secondary);
    // The layout is asked for at the width heightForWidth measures with, so the painted lines fit
    // the height the row reported.
    if (!m_field) {
        painter.setPen(secondary);
        m_wrapped.layout(textWidthFor(width())).draw(&painter, QPointF(textLeft(), Style::verticalPadding));
    }
}
