#include "controls/native_menu_highlight.h"

#include "controls/native_contrast.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>

#include <array>

namespace {

// Sets a menu's palette as it shows, from the application's palette for it (a palette change since
// its last showing counts).
class MenuShowing final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *menu = qobject_cast<QMenu *>(watched))
                menu->setPalette(NativeMenuHighlight::menuPalette(QApplication::palette(menu)));
        }
        return false;
    }
};

} // namespace

namespace NativeMenuHighlight {

QPalette menuPalette(const QPalette &palette)
{
    QPalette result = palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor base = palette.color(group, QPalette::Base);
        // Styles paint menus on the window's colour, the base colour or (Fusion) the base a little
        // lighter.
        const std::array<QColor, 3> backgrounds{palette.color(group, QPalette::Window), base, base.lighter(108)};
        QColor highlight = palette.color(group, QPalette::Highlight);
        // Each step moves the highlight away from the backgrounds (they lie close together), so a
        // few rounds settle it.
        for (int round = 0; round < 3; ++round) {
            for (const QColor &background : backgrounds) {
                if (NativeContrast::ratio(highlight, background) < highlightRatio)
                    highlight = NativeContrast::readable(highlight, background, highlightRatio);
            }
        }
        if (highlight == palette.color(group, QPalette::Highlight))
            continue;
        result.setColor(group, QPalette::Highlight, highlight);
        QColor text = palette.color(group, QPalette::HighlightedText);
        if (NativeContrast::ratio(text, highlight) < NativeContrast::textRatio)
            text = NativeContrast::ratio(Qt::white, highlight) >= NativeContrast::ratio(Qt::black, highlight)
                       ? QColor(Qt::white)
                       : QColor(Qt::black);
        result.setColor(group, QPalette::HighlightedText, text);
    }
    return result;
}

void install()
{
    static const bool installed = [] {
        qApp->installEventFilter(new MenuShowing(qApp));
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace NativeMenuHighlight
