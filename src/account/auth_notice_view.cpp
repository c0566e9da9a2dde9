/*
 * Shows one message beside a drawn symbol on a tinted panel. The kind of message decides m_tint in
 * updateColors, and that one colour then drives the label's palette, the symbol's pixmap and the
 * panel painted in paintEvent. setMessage recolours only when the kind changes, so a change of
 * palette or colour scheme needs its own call to updateColors.
 */
#include "account/auth_notice_view.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_accessible_tree.h"
#include "platform/native_appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int noticeSymbolSize = 12;
constexpr qreal symbolScale = 3; // drawn at a high density so it stays sharp when scaled

// "info.circle" and "exclamationmark.circle.fill", drawn: no symbol font exists here.
QPixmap noticeSymbol(bool information, const QColor &tint)
{
    // Allocates 36 by 36 device pixels. With the pixel ratio set before painting starts, the
    // drawing below uses coordinates from 0 to 12.
    QPixmap pixmap(QSize(noticeSymbolSize, noticeSymbolSize) * symbolScale);
    pixmap.setDevicePixelRatio(symbolScale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 0.75 leaves room for half of the 1.2 wide outline (0.6), so the circle is not
    // cut off at the edge.
    const QRectF box(0.75, 0.75, noticeSymbolSize - 1.5, noticeSymbolSize - 1.5);
    const qreal middle = noticeSymbolSize / 2.0;
    if (information) {
        painter.setPen(QPen(tint, 1.2));
        painter.drawEllipse(box);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(QPointF(middle, 3.6), 0.8, 0.8);
        painter.drawRoundedRect(QRectF(middle - 0.6, 5.2, 1.2, 4.2), 0.5, 0.5);
    } else {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(box);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(middle - 0.65, 2.6, 1.3, 4.6), 0.6, 0.6);
        painter.drawEllipse(QPointF(middle, 8.9), 0.8, 0.8);
    }
    return pixmap;
}

} // namespace

AuthNoticeView::AuthNoticeView(QWidget *parent)
    : QWidget(parent), m_symbol(new QLabel(this)), m_label(new NativeFittedLabel(QString(), NativeFittedLabel::Fit::wrap, this))
{
    setAccessibleName(QString());
    // Read as an alert, by its message: a screen reader speaks it as it shows.
    NativeAccessibleRoles::markAlert(this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(6);
    m_symbol->setFixedSize(noticeSymbolSize, noticeSymbolSize);
    m_symbol->setTextFormat(Qt::PlainText);
    m_symbol->setAccessibleName(QString());
    // The notice's kind shows in its symbol and colour; its text says it all.
    NativeAccessibleTree::markDecorative(m_symbol);
    layout->addWidget(m_symbol, 0, Qt::AlignTop);
    m_label->setObjectName(QStringLiteral("authNoticeText"));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont font = m_label->font();
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    m_label->setFont(font);
    layout->addWidget(m_label, 1);
    // The symbol sits on the first line of text.
    m_symbol->setContentsMargins(0, qMax(0, (QFontMetrics(font).height() - noticeSymbolSize) / 2), 0, 0);
    m_symbol->setFixedHeight(noticeSymbolSize + m_symbol->contentsMargins().top());
    // Needed here because a first message of the default kind, an error, does not count as a
    // change and would leave the symbol and tint unset.
    updateColors();
}

void AuthNoticeView::setMessage(const QString &message, bool information)
{
    // Compared before m_information is overwritten below.
    const bool kindChanged = information != m_information;
    m_message = message;
    m_information = information;
    m_label->setText(message);
    // Keeps the name that assistive tools read equal to the visible text.
    setAccessibleName(message);
    if (kindChanged)
        updateColors();
}

void AuthNoticeView::updateColors()
{
    if (m_information) {
        m_tint = palette().color(QPalette::WindowText);
        m_tint.setAlphaF(0.55);
    } else {
        m_tint = NativeAppearance::isDark() ? QColor(255, 69, 58) : QColor(255, 59, 48);
    }
    // Starts from the label's current palette so that its other colours stay as they are.
    QPalette labelPalette = m_label->palette();
    labelPalette.setColor(QPalette::WindowText, m_tint);
    m_label->setPalette(labelPalette);
    m_symbol->setPixmap(noticeSymbol(m_information, m_tint));
    // The panel is painted by this widget from m_tint, so it needs a repaint besides the changes
    // to its children.
    update();
}

void AuthNoticeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor panel = m_tint;
    // Scales the tint's own alpha: an opaque error colour gives 0.08, the information colour 0.55
    // * 0.08 = 0.044.
    panel.setAlphaF(m_tint.alphaF() * 0.08);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(shape, panel);
}
