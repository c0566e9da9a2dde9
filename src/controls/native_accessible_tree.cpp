#include "controls/native_accessible_tree.h"

#include "controls/native_accessible_roles.h"

#include <QAbstractScrollArea>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QScrollBar>
#include <QVariant>
#include <QWindow>

namespace {

constexpr char markProperty[] = "nativeAccessibleTreeMark";
enum class Mark { decorative = 1, separator = 2, focusHeldByPart = 3 };

// What markFocusHeldByPart() was given; a child object, so that it goes with the widget.
class FocusHolder final : public QObject
{
public:
    static inline const QString name = QStringLiteral("nativeFocusHolder");

    FocusHolder(QWidget *widget, std::function<bool()> partFocused)
        : QObject(widget), partFocused(std::move(partFocused))
    {
        setObjectName(name);
    }

    // Found by its name: the class has no meta-object of its own to cast by.
    static FocusHolder *of(const QWidget *widget)
    {
        return static_cast<FocusHolder *>(widget->findChild<QObject *>(name, Qt::FindDirectChildrenOnly));
    }

    std::function<bool()> partFocused;
};

// The application with its open popups among its windows.
class ApplicationAccessible final : public QAccessibleApplication
{
public:
    int childCount() const override { return int(windows().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QObjectList list = windows();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(windows().indexOf(child->object())) : -1;
    }

private:
    // What Qt lists (every top-level window but popups), then the popups on screen.
    static QObjectList windows()
    {
        QObjectList list;
        QObjectList popups;
        const QWindowList windows = QGuiApplication::topLevelWindows();
        for (QWindow *window : windows) {
            if (window->type() == Qt::Desktop || (window->type() == Qt::Popup && !window->isVisible()))
                continue;
            QAccessibleInterface *root = window->accessibleRoot();
            if (!root || !root->object())
                continue;
            (window->type() == Qt::Popup ? popups : list).append(root->object());
        }
        return list + popups;
    }
};

// A part that is only decoration: nothing of it is read.
class DecorativeAccessible final : public QAccessibleWidget
{
public:
    explicit DecorativeAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Client) {}

    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }
};

// A widget whose keyboard is a part's, or a viewport that only lends its area's focus: it claims
// the focus only while no part does (a viewport never).
class FocusLenderAccessible final : public QAccessibleWidget
{
public:
    FocusLenderAccessible(QWidget *widget, QAccessible::Role role, std::function<bool()> partFocused)
        : QAccessibleWidget(widget, role), m_partFocused(std::move(partFocused))
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (!m_partFocused) {
            state.focused = false;
            state.focusable = false;
        } else if (m_partFocused()) {
            state.focused = false;
        }
        return state;
    }

private:
    std::function<bool()> m_partFocused;
};

// A scroll area: its viewport, the bars' containers while the bars show and the corner widget
// while it shows, in Qt's order; a child past the end is none (Qt 6.4 reads past its list).
class ScrollAreaAccessible final : public QAccessibleWidget
{
public:
    explicit ScrollAreaAccessible(QAbstractScrollArea *area) : QAccessibleWidget(area, QAccessible::Client) {}

    int childCount() const override { return int(parts().size()); }

    QAccessibleInterface *child(int index) const override
    {
        const QWidgetList list = parts();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(parts().indexOf(static_cast<QWidget *>(child->object())));
    }

private:
    QWidgetList parts() const
    {
        const auto *area = static_cast<const QAbstractScrollArea *>(widget());
        QWidgetList list;
        if (QWidget *viewport = area->viewport())
            list << viewport;
        for (const QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            if (bar && bar->isVisible() && bar->parentWidget())
                list << bar->parentWidget();
        }
        if (QWidget *corner = area->cornerWidget(); corner && corner->isVisible())
            list << corner;
        return list;
    }
};

// A scroll area's viewport: Qt makes the area its focus proxy, so it has the area's focus.
bool lendsFocus(const QWidget *widget)
{
    return widget->objectName() == QLatin1String("qt_scrollarea_viewport") && widget->parentWidget()
           && widget->focusProxy() == widget->parentWidget();
}

QAccessibleInterface *treeFactory(const QString &className, QObject *object)
{
    if (!object)
        return nullptr;
    if (object == QCoreApplication::instance())
        return className == QLatin1String("QApplication") ? new ApplicationAccessible : nullptr;
    if (!object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    switch (Mark(object->property(markProperty).toInt())) {
    case Mark::decorative:
        return new DecorativeAccessible(widget);
    case Mark::separator:
        return new QAccessibleWidget(widget, QAccessible::Separator);
    case Mark::focusHeldByPart:
        if (FocusHolder *holder = FocusHolder::of(widget))
            return new FocusLenderAccessible(widget, QAccessible::Client, holder->partFocused);
        break;
    }
    if (className == QLatin1String("QWidget") && lendsFocus(widget))
        return new FocusLenderAccessible(widget, QAccessible::Client, {});
    // The classes Qt reads with its own scroll area's interface (its subclasses, such as text
    // edits and item views, have interfaces of their own).
    if ((className == QLatin1String("QScrollArea") || className == QLatin1String("QAbstractScrollArea"))
        && !NativeAccessibleRoles::isMarked(widget))
        return new ScrollAreaAccessible(static_cast<QAbstractScrollArea *>(widget));
    // Reached only for frames of no class that Qt reads in a way of its own (a label, a scroll
    // area and a stacked widget are frames too, but are met first by their own names).
    if (className != QLatin1String("QFrame") || NativeAccessibleRoles::isMarked(widget))
        return nullptr;
    const auto *frame = static_cast<QFrame *>(widget);
    if (frame->isWindow())
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine)
        return new QAccessibleWidget(widget, QAccessible::Separator);
    return new QAccessibleWidget(widget, QAccessible::Client);
}

void mark(QWidget *widget, Mark kind)
{
    NativeAccessibleTree::install();
    if (widget->property(markProperty).toInt() == int(kind))
        return;
    widget->setProperty(markProperty, int(kind));
    // An interface made before the mark reads the widget as it was: the next question makes it anew.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

namespace NativeAccessibleTree {

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(treeFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void markDecorative(QWidget *widget)
{
    mark(widget, Mark::decorative);
}

void markSeparator(QWidget *widget)
{
    mark(widget, Mark::separator);
}

void markFocusHeldByPart(QWidget *widget, std::function<bool()> partFocused)
{
    delete FocusHolder::of(widget);
    new FocusHolder(widget, std::move(partFocused));
    widget->setProperty(markProperty, QVariant());
    mark(widget, Mark::focusHeldByPart);
}

} // namespace NativeAccessibleTree
