/*
 * Lays plain text out with QTextLayout, cuts it to the screen and paints it in one shared tooltip
 * window. A request comes from showText, directly or through the hover filter that attach
 * installs. layOut then computes the cut text and the geometry without touching any window, and
 * the private show stores the result, restarts the timers and places the panel. From then on the
 * tooltip watches the application's events and closes itself at once, after a short delay or on
 * expiry. Closing deletes it, and the next request builds a new one.
 */
#include "controls/native_text_tool_tip.h"

#include "controls/native_fitted_label.h"

#include <QApplication>
#include <QFontInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The one tooltip, if any. The QPointer turns null by itself when the closed tooltip is deleted,
// which is what makes showText create another.
QPointer<NativeTextToolTip> current;

// The space between the panel's edge and the text, as QToolTip keeps it.
int tipMargin()
{
    return 1 + QApplication::style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth);
}

// Each CR, LF and CRLF one break, as a line separator, which the text layout breaks at.
QString lineBreaksOnce(QString text)
{
    // CRLF has to go first: if lone CRs were replaced before it, "a\r\nb" would become "a\n\nb"
    // and show an empty line.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

int naturalWidth(const QTextLayout &layout)
{
    // The widest line counts, rounded up so that the panel does not lose a fraction of a pixel the
    // text needs.
    qreal width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = std::max(width, layout.lineAt(i).naturalTextWidth());
    return int(std::ceil(width));
}

// The ellipsis that ends a text cut for want of room.
const QString ellipsis = QString(QChar(0x2026));

// `text` laid out `width` wide in at most `height`: the lines that fit, the last ending with "…"
// where more follows. Returns the text as shown, laid out in `layout`.
QString fitted(const QString &text, const QFont &font, int width, int height, std::unique_ptr<QTextLayout> &layout)
{
    QString shown = lineBreaksOnce(text);
    layout = std::make_unique<QTextLayout>(shown, font);
    NativeFittedLabel::wrap(*layout, width);
    int kept = 1;
    while (kept < layout->lineCount() && layout->lineAt(kept).rect().bottom() <= height)
        ++kept;
    if (kept == layout->lineCount())
        return shown;
    // The last line kept ends with "…" in place of what does not fit.
    const QTextLine last = layout->lineAt(kept - 1);
    const int start = last.textStart();
    const qreal room = width - QFontMetricsF(font).horizontalAdvance(ellipsis);
    // A first guess at the cut: the cursor position where the ellipsis would still fit on the last
    // kept line, never past that line's end. The loop below corrects it.
    int end = std::min(last.xToCursor(std::max<qreal>(0, room), QTextLine::CursorBetweenCharacters),
                       start + last.textLength());
    // Each round lays out the cut text with its ellipsis afresh, since the added character can
    // change where lines break, and gives up one more cursor position while the result needs too
    // many lines.
    for (;;) {
        // Spaces and breaks before the cut are dropped, so that the ellipsis follows a visible
        // character.
        while (end > start && (shown.at(end - 1).isSpace() || shown.at(end - 1) == QChar::LineSeparator))
            --end;
        const QString candidate = shown.left(end) + ellipsis;
        auto candidateLayout = std::make_unique<QTextLayout>(candidate, font);
        NativeFittedLabel::wrap(*candidateLayout, width);
        // Reaching the start of the last line ends the search whatever the line count, so the loop
        // terminates even in a very narrow width.
        if (candidateLayout->lineCount() <= kept || end <= start) {
            layout = std::move(candidateLayout);
            return candidate;
        }
        // The original layout is still in place here, and its cursor positions keep a surrogate
        // pair or a combined character from being split.
        end = layout->previousCursorPosition(end);
    }
}

// One instance serves all attached widgets. It takes the text from the widget at hover time, so a
// later setToolTip is picked up. Returning true keeps QWidget from showing its own QToolTip as
// well; an empty tooltip passes on.
class HolderFilter final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType())
            return false;
        auto *holder = static_cast<QWidget *>(watched);
        if (holder->toolTip().isEmpty())
            return false;
        NativeTextToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), holder->toolTip(), holder);
        event->accept();
        return true;
    }
};

} // namespace

NativeTextToolTip::NativeTextToolTip()
    : QLabel(nullptr, Qt::ToolTip | Qt::BypassGraphicsProxyWidget | Qt::WindowTransparentForInput)
{
    setObjectName(u"textToolTip"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setTextFormat(Qt::PlainText);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    ensurePolished();
    setWindowOpacity(style()->styleHint(QStyle::SH_ToolTipLabel_Opacity, nullptr, this) / 255.0);
    m_expiry.setSingleShot(true);
    m_leaving.setSingleShot(true);
    m_leaving.setInterval(300);
    connect(&m_expiry, &QTimer::timeout, this, &QWidget::close);
    connect(&m_leaving, &QTimer::timeout, this, &QWidget::close);
    // Filtering the application is what lets clicks, keys and focus changes in other widgets end
    // the tooltip.
    qApp->installEventFilter(this);
}

// Defined here because the header only forward-declares QTextLayout, and the unique_ptr needs the
// complete type to delete it.
NativeTextToolTip::~NativeTextToolTip() = default;

NativeTextToolTip::Shown NativeTextToolTip::layOut(const QString &text, const QFont &font, const QPoint &pointer,
                                                   const QRect &available)
{
    std::unique_ptr<QTextLayout> layout;
    const int edge = tipMargin();
    // About 40 em, and never more than the screen holds.
    const int width = std::max(1, std::min(40 * QFontInfo(font).pixelSize(), available.width() - 2 * edge));
    const int height = std::max(1, available.height() - 2 * edge);
    Shown shown;
    shown.text = fitted(text, font, width, height, layout);
    qreal textHeight = 0;
    for (int i = 0; i < layout->lineCount(); ++i)
        textHeight = std::max(textHeight, layout->lineAt(i).rect().bottom());
    const QSize size(std::min(naturalWidth(*layout) + 2 * edge, available.width()),
                     std::min(int(std::ceil(textHeight)) + 2 * edge, available.height()));
    // Below and to the right of the pointer; above it or to its left where the screen ends.
    QPoint at = pointer + QPoint(2, 20);
    // QRect::right() is the last pixel inside, hence the + 1. With a screen 1920 wide, the pointer
    // at x 1900 and a panel 200 wide, 1902 + 200 passes 1920, so the panel moves to 1696.
    if (at.x() + size.width() > available.right() + 1)
        at.setX(pointer.x() - 4 - size.width());
    if (at.y() + size.height() > available.bottom() + 1)
        at.setY(pointer.y() - 4 - size.height());
    // Applies when neither side has room. The size was limited to the available area above, so the
    // upper bound is not below the lower one, as std::clamp requires.
    at.setX(std::clamp(at.x(), available.left(), available.right() + 1 - size.width()));
    at.setY(std::clamp(at.y(), available.top(), available.bottom() + 1 - size.height()));
    shown.geometry = QRect(at, size);
    return shown;
}

void NativeTextToolTip::showText(const QPoint &pointer, const QString &text, QWidget *owner, const QRect &area)
{
    if (text.isEmpty()) {
        hideText();
        return;
    }
    if (!current)
        current = new NativeTextToolTip;
    current->show(pointer, text, owner, area);
}

void NativeTextToolTip::hideText()
{
    if (current)
        current->close();
}

void NativeTextToolTip::attach(QWidget *holder)
{
    static auto *filter = new HolderFilter(qApp);
    if (holder && !holder->property("orvTextToolTip").toBool()) {
        holder->setProperty("orvTextToolTip", true);
        holder->installEventFilter(filter);
    }
}

void NativeTextToolTip::show(const QPoint &pointer, const QString &text, QWidget *owner, const QRect &area)
{
    // screenAt gives null for a point on no screen; the owner's screen is used then, or the
    // primary one without an owner.
    QScreen *screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const Shown shown = layOut(text, font(), pointer, screen->availableGeometry());
    const int edge = tipMargin();
    const int width = shown.geometry.width() - 2 * edge;
    m_layout = std::make_unique<QTextLayout>(shown.text, font());
    NativeFittedLabel::wrap(*m_layout, std::max(1, width));
    m_size = shown.geometry.size();
    // The tooltip does not outlive its owner on screen. The unique connection prevents a second
    // one when the tooltip returns to an earlier owner.
    if (m_owner != owner && owner)
        connect(owner, &QObject::destroyed, this, &QWidget::close, Qt::UniqueConnection);
    m_owner = owner;
    m_area = area;
    // Cancels a countdown begun for the previous text, which would otherwise close the new one
    // within 300 ms.
    m_leaving.stop();
    // As long as QToolTip keeps one up: ten seconds, and longer for a long text.
    const qsizetype expiry = 10000 + 40 * std::max<qsizetype>(0, shown.text.size() - 100);
    // A text of 600 characters stays 10000 + 40 * 500 ms, or 30 seconds; the limit is ten minutes.
    m_expiry.start(int(std::min<qsizetype>(expiry, 10 * 60 * 1000)));
    setText(shown.text);
    setGeometry(shown.geometry);
    update();
    // Qualified because the four-argument show of this class hides the inherited one.
    QLabel::show();
    raise();
}

void NativeTextToolTip::hideSoon()
{
    // A running countdown is not restarted, so continued mouse movement cannot postpone the
    // closing.
    if (!m_leaving.isActive())
        m_leaving.start();
}

QSize NativeTextToolTip::sizeHint() const
{
    // The size layOut chose, in place of the one QLabel would compute from its own text.
    return m_size;
}

void NativeTextToolTip::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
    if (!m_layout)
        return;
    painter.setPen(palette().color(QPalette::ToolTipText));
    const int edge = tipMargin();
    m_layout->draw(&painter, QPointF(edge, edge));
}

bool NativeTextToolTip::eventFilter(QObject *watched, QEvent *event)
{
    // Its own events are ignored; its own Close, for one, would otherwise call close() again.
    if (watched == this)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // A modifier alone leaves it, as QToolTip does.
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta)
            hideSoon();
        break;
    }
    case QEvent::Leave:
        hideSoon();
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Close:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        close();
        break;
    case QEvent::MouseMove:
        // The position is in the watched widget's coordinates, so it can be compared with the area
        // only when that widget is the owner. Without an area, movement is ignored and Leave does
        // the work.
        if (watched == m_owner && !m_area.isNull()
            && !m_area.contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            hideSoon();
        break;
    default:
        break;
    }
    // Nothing is consumed: the click or key that ends the tooltip still reaches its target.
    return false;
}
