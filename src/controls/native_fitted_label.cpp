/*
 * Shows plain text either on one line, cut with an ellipsis, or wrapped, and does the measuring
 * and painting itself instead of leaving them to QLabel. Wrapped text goes through layout(), which
 * keeps the last QTextLayout, so that measuring and painting at one width share the same line
 * breaks. A change of text or font drops that layout and asks the parent layout to measure again;
 * these and resizes also renew the tooltip, which carries the full text while it is cut.
 */
#include "controls/native_fitted_label.h"

#include "controls/native_text_tool_tip.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

NativeFittedLabel::NativeFittedLabel(const QString &text, Fit fit, QWidget *parent)
    : QLabel(parent), m_fit(fit)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(fit == Fit::wrap);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(fit == Fit::wrap);
    setSizePolicy(policy);
    setText(text);
}

NativeFittedLabel::~NativeFittedLabel() = default;

void NativeFittedLabel::setText(const QString &text)
{
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    m_layout.reset();
    m_layoutWidth = -1;
    m_previousWidth = -1;
    updateGeometry();
    updateToolTip();
}

int NativeFittedLabel::horizontalMargins() const
{
    const QMargins margins = contentsMargins();
    return margins.left() + margins.right() + 2 * margin();
}

int NativeFittedLabel::verticalMargins() const
{
    const QMargins margins = contentsMargins();
    return margins.top() + margins.bottom() + 2 * margin();
}

// Keeps one layout and, besides it, the height for the width before: after 200 and then 264, both
// heights are at hand. The returned reference lasts until a call with another width, text or font,
// or until a reset.
const QTextLayout &NativeFittedLabel::layout(int width, int *height) const
{
    width = std::max(1, width);
    // The text too, in case it was set through QLabel.
    const bool sameText = m_layout && m_layout->text() == text() && m_layout->font() == font();
    if (!sameText || m_layoutWidth != width) {
        m_previousWidth = sameText ? m_layoutWidth : -1;
        m_previousHeight = m_layoutHeight;
        m_layout = std::make_unique<QTextLayout>(text(), font());
        m_layout->setCacheEnabled(true);
        m_layoutHeight = wrap(*m_layout, width, alignment());
        m_layoutWidth = width;
    }
    if (height)
        *height = m_layoutHeight;
    return *m_layout;
}

int NativeFittedLabel::wrap(QTextLayout &layout, int width, Qt::Alignment alignment)
{
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    // QTextLayout does not stack its lines itself, so each is placed below the one before; the sum
    // is rounded up so that a fractional last pixel is not cut off.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return int(std::ceil(y));
}

int NativeFittedLabel::wrappedHeight(const QString &text, const QFont &font, int width)
{
    QTextLayout layout(text, font);
    return std::max(wrap(layout, std::max(1, width)), QFontMetrics(font).height());
}

bool NativeFittedLabel::isElided() const
{
    // contentsRect() already leaves out the contents margins, so just margin() comes off: a text
    // 120 wide in a rect of 124 with margin 4 has 116 and is cut.
    return m_fit == Fit::elide
        && QFontMetrics(font()).horizontalAdvance(text()) > contentsRect().width() - 2 * margin();
}

QSize NativeFittedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The natural width of the longest line; a wrapping label of a long text is as wide as it is
    // let be, and as tall as its lines then need.
    int natural = 0;
    for (const QString &line : text().split(u'\n'))
        natural = std::max(natural, int(std::ceil(metrics.horizontalAdvance(line))));
    const int width = natural + horizontalMargins();
    return {width, m_fit == Fit::wrap ? heightForWidth(width) : metrics.height() + verticalMargins()};
}

QSize NativeFittedLabel::minimumSizeHint() const
{
    // A few characters wide at least, never the width of the text.
    const QFontMetrics metrics(font());
    // The hint caps the minimum, so a short text does not ask for more than it needs: at 7 a
    // character and no margins the minimum is 21, but 12 for a text 12 wide.
    const int width = std::min(sizeHint().width(), 3 * metrics.averageCharWidth() + horizontalMargins());
    return {width, metrics.height() + verticalMargins()};
}

int NativeFittedLabel::heightForWidth(int width) const
{
    if (m_fit == Fit::elide)
        return QFontMetrics(font()).height() + verticalMargins();
    // `width` includes the margins, so they come off before wrapping, and the vertical ones are
    // added after. One font line is the least, also for empty text.
    return std::max(textHeight(width - horizontalMargins()), QFontMetrics(font()).height()) + verticalMargins();
}

int NativeFittedLabel::textHeight(int width) const
{
    width = std::max(1, width);
    const bool sameText = m_layout && m_layout->text() == text() && m_layout->font() == font();
    // A parent layout may ask about two widths in turn; answering the earlier one from its saved
    // height leaves the current layout in place.
    if (sameText && width == m_previousWidth)
        return m_previousHeight;
    int height = 0;
    layout(width, &height);
    return height;
}

void NativeFittedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(foregroundRole()));
    painter.setFont(font());
    if (m_fit == Fit::elide) {
        const QString shown = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, area.width());
        painter.drawText(area, int(alignment()) | Qt::TextSingleLine, shown);
        return;
    }
    int height = 0;
    const QTextLayout &laidOut = layout(area.width(), &height);
    qreal top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - height) / 2.0;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - height;
    painter.setClipRect(rect());
    laidOut.draw(&painter, QPointF(area.left(), top));
}

void NativeFittedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateToolTip();
}

void NativeFittedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_layout.reset();
        m_layoutWidth = -1;
        m_previousWidth = -1;
        updateGeometry();
        updateToolTip();
    }
}

void NativeFittedLabel::setToolTipHolder(QWidget *holder)
{
    // Only a tip this label wrote is removed from the old holder. Clearing the record before the
    // switch makes a tip already on the new holder count as the caller's.
    if (m_toolTipHolder && m_toolTipHolder->toolTip() == m_ownToolTip)
        m_toolTipHolder->setToolTip(QString());
    m_ownToolTip.clear();
    m_toolTipHolder = holder ? holder : this;
    updateToolTip();
}

void NativeFittedLabel::updateToolTip()
{
    // A tooltip a caller set (a hint of what the control does) stays; this label sets its text
    // only while the text is cut.
    if (!m_toolTipHolder || (!m_toolTipHolder->toolTip().isEmpty() && m_toolTipHolder->toolTip() != m_ownToolTip))
        return;
    // Plain text: it is also what assistive technology reads as the holder's description.
    m_ownToolTip = isElided() ? text() : QString();
    if (!m_ownToolTip.isEmpty())
        NativeTextToolTip::attach(m_toolTipHolder);
    // Also runs with an empty string, which removes the tip once the text fits again.
    m_toolTipHolder->setToolTip(m_ownToolTip);
}
