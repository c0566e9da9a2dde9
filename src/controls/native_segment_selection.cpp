/*
 * Turns a row of push buttons into one segmented control through style sheets built from their
 * parent's palette. attach() creates a helper owned by that parent, which marks the segments as
 * radio buttons, styles them once through apply() and runs apply() again when the parent's palette
 * changes. selectedText() chooses its colour against selectedFill(), so a change to the fill can
 * change the text too.
 */
#include "controls/native_segment_selection.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_contrast.h"

#include <QAbstractButton>
#include <QEvent>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

constexpr int radius = 6;

QString css(const QColor &colour)
{
    return colour.name(QColor::HexArgb);
}

} // namespace

void NativeSegmentSelection::attach(const QList<QAbstractButton *> &segments)
{
    // The constructor takes the first segment and its parent for granted, and apply() casts that
    // parent to QWidget, so both are checked here; without them nothing is styled.
    if (segments.isEmpty() || !segments.first()->parentWidget())
        return;
    new NativeSegmentSelection(segments);
}

NativeSegmentSelection::NativeSegmentSelection(const QList<QAbstractButton *> &segments)
    : QObject(segments.first()->parentWidget()), m_segments(segments)
{
    parent()->installEventFilter(this);
    // One choice among the segments: assistive technology reads radio buttons, not check boxes.
    for (QAbstractButton *segment : segments)
        NativeAccessibleRoles::markRadioButton(segment);
    apply();
}

QColor NativeSegmentSelection::selectedFill(const QPalette &palette)
{
    return NativeContrast::accent(palette, QPalette::Button);
}

QColor NativeSegmentSelection::selectedText(const QPalette &palette)
{
    const QColor fill = selectedFill(palette);
    const QColor preferred = palette.color(QPalette::HighlightedText);
    // The palette's own text colour is kept if it reaches the text ratio; otherwise white or
    // black, whichever contrasts more, with white on a tie.
    if (NativeContrast::ratio(preferred, fill) >= NativeContrast::textRatio)
        return preferred;
    return NativeContrast::ratio(Qt::white, fill) >= NativeContrast::ratio(Qt::black, fill) ? QColor(Qt::white)
                                                                                          : QColor(Qt::black);
}

bool NativeSegmentSelection::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::PaletteChange)
        apply();
    return QObject::eventFilter(watched, event);
}

void NativeSegmentSelection::apply()
{
    const QPalette palette = static_cast<QWidget *>(parent())->palette();
    const QColor border = palette.color(QPalette::Mid);
    const QColor fill = selectedFill(palette);
    // Only the outer corners are round: of three segments the first gets 6 px on the left, the
    // second none, the last 6 px on the right; a lone segment gets both. Focus widens the border
    // from 1 to 2 px and trims the padding by 1 (1 + 12 = 2 + 11), so the segment keeps its size.
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        const bool first = i == 0;
        const bool last = i == m_segments.size() - 1;
        const QString corners = u"border-top-left-radius: %1px; border-bottom-left-radius: %1px; "
                                u"border-top-right-radius: %2px; border-bottom-right-radius: %2px;"_s
                                    .arg(first ? radius : 0)
                                    .arg(last ? radius : 0);
        // A style sheet replaces the style's focus frame: the segment with the keyboard draws a
        // ring of its own, in the accent, or in its text colour on the accent's fill.
        m_segments.at(i)->setStyleSheet(
            u"QPushButton { background: %1; color: %2; border: 1px solid %3; %4 padding: 3px 12px; }"
            u"QPushButton:checked { background: %5; color: %6; border-color: %5; }"
            u"QPushButton:focus { border: 2px solid %8; padding: 2px 11px; }"
            u"QPushButton:checked:focus { border-color: %6; }"
            u"QPushButton:disabled { color: %7; }"_s.arg(
                css(palette.color(QPalette::Button)), css(palette.color(QPalette::ButtonText)), css(border), corners,
                css(fill), css(selectedText(palette)), css(palette.color(QPalette::Disabled, QPalette::ButtonText)),
                css(NativeContrast::accent(palette, QPalette::Button))));
    }
}
