#include "widget/desktop_widget_status_line.h"

#include "controls/native_text_tool_tip.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>

using namespace Qt::StringLiterals;

namespace {

// A notification whose name is the line's text: screen readers speak a notification when it
// shows, which the line announces again for every new text.
class StatusLineAccessible final : public QAccessibleWidget
{
public:
    explicit StatusLineAccessible(QLabel *label) : QAccessibleWidget(label, QAccessible::Notification) {}

    QString text(QAccessible::Text kind) const override
    {
        // The hover help is the status itself; assistive technology hears it once, as the name.
        if (kind == QAccessible::Name || kind == QAccessible::Description)
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface *statusLineAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(DesktopWidgetStatusLine::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new StatusLineAccessible(static_cast<QLabel *>(object));
    return nullptr;
}

} // namespace

DesktopWidgetStatusLine::DesktopWidgetStatusLine(QWidget *parent) : QLabel(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(statusLineAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(u"statusLine"_s);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    NativeTextToolTip::attach(this);
    hide();
}

QSize DesktopWidgetStatusLine::sizeHint() const
{
    // QLabel would wrap a longer text at a width of its own choosing even where the line has room.
    const QMargins margins = contentsMargins();
    const int width = QFontMetrics(font()).horizontalAdvance(text()) + margins.left() + margins.right() + 2 * margin()
        + 1;
    return QSize(width, heightForWidth(width));
}

void DesktopWidgetStatusLine::setStatus(const QString &status)
{
    if (status.isEmpty()) {
        clear();
        setToolTip({});
        hide();
        return;
    }
    const bool hidden = isHidden();
    if (!hidden && status == text())
        return;
    setText(status);
    setToolTip(status);
    updateGeometry();
    if (hidden) {
        // Showing the line announces it.
        show();
    } else {
        // A new text on a line already shown is announced as the notification shown again, which
        // a screen reader speaks.
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
    Q_EMIT announced(status);
}
