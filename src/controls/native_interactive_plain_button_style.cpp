/*
 * Draws a button as nothing but an icon and text, or leaves the whole look to a label widget held
 * in a layout. sizeHint() and paintEvent() work from the same spacing and padding, so the content
 * can be centred by the size the hint reports. Once a label is set, the size comes from the layout
 * and paintEvent() draws nothing. Reactions to the pointer and the focus ring belong to a
 * NativePointerFeedback, built by attachFeedback() for the current form.
 */
#include "controls/native_interactive_plain_button_style.h"

#include "controls/native_pointer_feedback.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>

namespace {

// Counted in sizeHint() and again in paintEvent(): both must use the same value, or the text is
// drawn off centre.
constexpr int iconTextSpacing = 4;

// Clicks on any part of a label widget go to the button underneath.
void passClicksThrough(QWidget *widget)
{
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Tab must stop at the button, not at the label inside it.
    widget->setFocusPolicy(Qt::NoFocus);
}

} // namespace

NativeInteractivePlainButtonStyle::NativeInteractivePlainButtonStyle(QWidget *parent)
    : NativeInteractivePlainButtonStyle(QString(), parent)
{
}

NativeInteractivePlainButtonStyle::NativeInteractivePlainButtonStyle(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setUp();
}

// The form is stored before setUp() runs, since attachFeedback() reads it to choose the radius.
NativeInteractivePlainButtonStyle::NativeInteractivePlainButtonStyle(Form form, QWidget *parent)
    : QAbstractButton(parent), m_dateTile(form == Form::dateTile)
{
    setUp();
}

void NativeInteractivePlainButtonStyle::setUp()
{
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    attachFeedback();
}

void NativeInteractivePlainButtonStyle::setDateTile(bool dateTile)
{
    // Without this check, a call that changes nothing would build another feedback.
    if (dateTile == m_dateTile)
        return;
    m_dateTile = dateTile;
    attachFeedback();
}

void NativeInteractivePlainButtonStyle::attachFeedback()
{
    m_feedback = new NativePointerFeedback(this,
                                           m_dateTile ? NativePointerFeedback::dateTileRadius
                                                      : NativePointerFeedback::defaultRadius,
                                           m_dateTile);
    m_feedback->setFollowsButtonDown(true);
    m_feedback->setDrawsFocusRing(true);
}

void NativeInteractivePlainButtonStyle::setLabel(QWidget *label)
{
    if (m_label == label)
        return;
    delete m_label.data();
    m_label = label;
    if (!label)
        return;
    auto *layout = qobject_cast<QHBoxLayout *>(this->layout());
    if (!layout) {
        // Made for the first label only; a later label goes into the same layout.
        layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    layout->addWidget(label);
    passClicksThrough(label);
    updateGeometry();
}

void NativeInteractivePlainButtonStyle::setHorizontalPadding(int padding)
{
    if (padding == m_horizontalPadding)
        return;
    m_horizontalPadding = padding;
    updateGeometry();
    update();
}

QSize NativeInteractivePlainButtonStyle::sizeHint() const
{
    // The label is a QPointer: if it is destroyed elsewhere, the size falls back to icon and text.
    if (m_label && layout())
        return layout()->sizeHint();
    const QFontMetrics metrics = fontMetrics();
    int width = 0;
    int height = 0;
    if (!text().isEmpty()) {
        width = metrics.horizontalAdvance(text());
        height = metrics.height();
    }
    if (!icon().isNull()) {
        // The gap counts only between an icon and a text: 16 + 4 + 50 gives 70, and a padding of 6
        // makes the hint 82 wide.
        width += iconSize().width() + (text().isEmpty() ? 0 : iconTextSpacing);
        height = qMax(height, iconSize().height());
    }
    return {width + 2 * m_horizontalPadding, height};
}

QSize NativeInteractivePlainButtonStyle::minimumSizeHint() const
{
    if (m_label && layout())
        return layout()->minimumSize();
    return sizeHint();
}

void NativeInteractivePlainButtonStyle::paintEvent(QPaintEvent *)
{
    if (m_label)
        return;
    QPainter painter(this);
    const QRect area = rect();
    const QSize content = sizeHint();
    // The content size already includes the padding, so it is added back here: a hint of 82 in a
    // button 100 wide starts at 9 + 6 = 15.
    int x = area.x() + (area.width() - content.width()) / 2 + m_horizontalPadding;
    if (!icon().isNull()) {
        const QSize size = iconSize();
        const QRect iconRect(x, area.y() + (area.height() - size.height()) / 2, size.width(), size.height());
        icon().paint(&painter, iconRect, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled,
                     isChecked() ? QIcon::On : QIcon::Off);
        x += size.width() + iconTextSpacing;
    }
    if (!text().isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        // QRect::right() is the last pixel inside, hence the + 1: from x = 35 in a width of 100,
        // 65 pixels remain.
        painter.drawText(QRect(x, area.y(), area.right() - x + 1, area.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
}
