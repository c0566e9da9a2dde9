/*
 * Turns a text edit into a read-only label that can scroll. The constructor strips frame, margin
 * and background and sets the text; fit() then chooses the height. Changing the text does not
 * measure it again, so fit() must follow, with the message already in its window's layout, because
 * the height limit depends on that layout.
 */
#include "controls/native_alert_message.h"

#include <QLayout>
#include <QScreen>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

NativeAlertMessage::NativeAlertMessage(const QString &text, const QFont &font, QWidget *parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setFont(font);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    document()->setDocumentMargin(0);
    // Drawn like a label on the alert's own background.
    QPalette colours = palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        colours.setColor(group, QPalette::Base, Qt::transparent);
        colours.setColor(group, QPalette::Text, colours.color(group, QPalette::WindowText));
    }
    setPalette(colours);
    viewport()->setAutoFillBackground(false);
    setText(text);
}

void NativeAlertMessage::setText(const QString &text)
{
    // setPlainText() resets the cursor and selection, so an unchanged text leaves the document
    // alone.
    if (text != toPlainText())
        setPlainText(text);
    // Read as the label it looks like: by its text.
    setAccessibleName(text);
}

void NativeAlertMessage::fit(int width)
{
    setFixedWidth(width);
    document()->setTextWidth(width);
    const int natural = int(std::ceil(document()->size().height()));
    // In force before the size hint is read, so that subtracting it leaves just the height of
    // everything else.
    setFixedHeight(natural);

    QWidget *alert = window();
    int limit = natural;
    if (alert != this && alert->layout()) {
        const QWidget *placed = alert->parentWidget() ? alert->parentWidget() : alert;
        if (const QScreen *screen = placed->screen()) {
            alert->layout()->invalidate();
            const int others = alert->layout()->sizeHint().height() - natural;
            const int room = int(screen->availableGeometry().height() * maximumScreenShare);
            // With 1000 pixels available, room is 600; if the rest takes 150, a text of 700
            // scrolls within 450. The line minimum wins when less is left, even past the share.
            limit = std::max(room - others, fontMetrics().lineSpacing() * minimumVisibleLines);
        }
    }
    const bool scrolls = natural > limit;
    setFixedHeight(scrolls ? limit : natural);
    setFocusPolicy(scrolls ? Qt::TabFocus : Qt::NoFocus);
    if (alert != this)
        alert->adjustSize();
}
