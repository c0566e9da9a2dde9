#include "settings/native_upcoming_anniversary_row.h"

#include "controls/native_accessible_tree.h"
#include "controls/native_account_style.h"
#include "controls/native_fitted_label.h"
#include "settings/native_settings_symbols.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int outerSpacing = 9;
constexpr int lineSpacing = 7;
constexpr int rowPadding = 5;
constexpr int dotSize = 8;
constexpr int dotDrop = 6;
constexpr int pairRowSpacing = 10;
constexpr int pairColumnSpacing = 4;
constexpr int rowCaptionFontSize = 11;

// Two texts side by side on one baseline with the space between them, or one above the other
// when the width does not hold them side by side; then a text wider than the row wraps.
class FittingPair : public QWidget
{
public:
    FittingPair(QLabel *leading, QLabel *trailing, QWidget *parent)
        : QWidget(parent), m_leading(leading), m_trailing(trailing)
    {
        for (QLabel *label : {m_leading, m_trailing})
            label->setParent(this);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QSize sizeHint() const override
    {
        return {naturalWidth(), rowHeight()};
    }

    QSize minimumSizeHint() const override
    {
        return {std::max(m_leading->minimumSizeHint().width(), m_trailing->minimumSizeHint().width()), rowHeight()};
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override
    {
        return fits(width) ? rowHeight() : columnHeight(width);
    }

    bool inRow() const { return fits(width()); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const QSize leading = m_leading->sizeHint();
        const QSize trailing = m_trailing->sizeHint();
        if (fits(width())) {
            const int baseline = std::max(ascent(m_leading), ascent(m_trailing));
            m_leading->setGeometry(0, baseline - ascent(m_leading), leading.width(), leading.height());
            m_trailing->setGeometry(width() - trailing.width(), baseline - ascent(m_trailing), trailing.width(),
                                    trailing.height());
        } else {
            const QSize stackedLeading = stacked(m_leading, width());
            m_leading->setGeometry(0, 0, stackedLeading.width(), stackedLeading.height());
            const QSize stackedTrailing = stacked(m_trailing, width());
            m_trailing->setGeometry(0, stackedLeading.height() + pairColumnSpacing, stackedTrailing.width(),
                                    stackedTrailing.height());
        }
    }

private:
    static int ascent(const QLabel *label) { return QFontMetrics(label->font()).ascent(); }

    // A text's size on a line of its own `width` wide: its natural size, or wrapped to the width.
    static QSize stacked(const QLabel *label, int width)
    {
        const QSize natural = label->sizeHint();
        if (natural.width() <= width || !label->hasHeightForWidth())
            return natural;
        return {width, label->heightForWidth(width)};
    }

    int naturalWidth() const
    {
        if (m_trailing->isHidden())
            return m_leading->sizeHint().width();
        return m_leading->sizeHint().width() + pairRowSpacing + m_trailing->sizeHint().width();
    }

    bool fits(int width) const { return naturalWidth() <= width; }

    int rowHeight() const
    {
        const int baseline = std::max(ascent(m_leading), ascent(m_trailing));
        return std::max(baseline - ascent(m_leading) + m_leading->sizeHint().height(),
                        baseline - ascent(m_trailing) + m_trailing->sizeHint().height());
    }

    int columnHeight(int width) const
    {
        return stacked(m_leading, width).height() + pairColumnSpacing + stacked(m_trailing, width).height();
    }

    QLabel *m_leading;
    QLabel *m_trailing;
};

} // namespace

NativeUpcomingAnniversaryRow::NativeUpcomingAnniversaryRow(
    const NativeUpcomingAnniversaries::UpcomingAnniversary &entry, const QColor &dot, const QFont &titleFont,
    const QFont &detailFont, QWidget *parent)
    : NativeInteractivePlainButtonStyle(parent), m_entry(entry), m_dot(dot)
{
    using namespace NativeUpcomingAnniversaries;
    setObjectName(u"anniversaryRow:"_s + entry.item.id);
    setAccessibleName(entry.item.name);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    auto *label = new QWidget;
    auto *outer = new QHBoxLayout(label);
    outer->setContentsMargins(0, rowPadding, 0, rowPadding);
    outer->setSpacing(outerSpacing);
    // No alignment on the layout itself: an aligned layout is placed at its size hint's height,
    // which is the side-by-side height and cuts off a pair that had to stack.

    auto *dotLabel = new QLabel(label);
    dotLabel->setObjectName(u"anniversaryDot"_s);
    dotLabel->setPixmap(NativeSettingsSymbols::dot(dotSize, dot, devicePixelRatioF()));
    dotLabel->setFixedSize(dotSize, dotSize + dotDrop);
    dotLabel->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    // The panel's anniversary colour, the same on every row: nothing to read.
    NativeAccessibleTree::markDecorative(dotLabel);
    outer->addWidget(dotLabel, 0, Qt::AlignTop);

    auto *lines = new QVBoxLayout;
    lines->setSpacing(lineSpacing);
    lines->setContentsMargins(0, 0, 0, 0);

    // The name may be as long as its limit and hold words longer than the row: it wraps.
    auto *titleLabel = new NativeFittedLabel(title(entry));
    titleLabel->setFont(titleFont);
    titleLabel->setObjectName(u"anniversaryTitle"_s);
    QLabel *entered = NativeAccountStyle::plainLabel(entry.item.dateLabel(),
                                                     NativeAccountStyle::sizedFont(font(), rowCaptionFontSize));
    entered->setObjectName(u"anniversaryDateLabel"_s);
    NativeAccountStyle::setTextColor(entered, NativeAccountStyle::secondary(this));
    lines->addWidget(new FittingPair(titleLabel, entered, label));

    QLabel *nextDate = NativeAccountStyle::plainLabel(nextDateText(entry), detailFont);
    nextDate->setObjectName(u"anniversaryNextDate"_s);
    if (const std::optional<QString> daysLeft = daysLeftText(entry)) {
        QFont bold = detailFont;
        bold.setWeight(QFont::DemiBold);
        QLabel *days = NativeAccountStyle::plainLabel(*daysLeft, bold);
        days->setObjectName(u"anniversaryDaysLeft"_s);
        lines->addWidget(new FittingPair(nextDate, days, label));
    } else {
        nextDate->setParent(label);
        NativeAccountStyle::setTextColor(nextDate, NativeAccountStyle::secondary(this));
        lines->addWidget(nextDate);
    }
    outer->addLayout(lines, 1);
    setLabel(label);

    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT editRequested(m_entry.item); });
}

QMenu *NativeUpcomingAnniversaryRow::makeContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"anniversaryContextMenu"_s);
    // Read by the anniversary it acts on.
    menu->setAccessibleName(m_entry.item.name);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *remove = menu->addAction(u"删除"_s);
    remove->setObjectName(u"deleteAnniversaryAction"_s);
    const NativeAnniversary item = m_entry.item;
    connect(remove, &QAction::triggered, this, [this, item] { Q_EMIT deleteRequested(item); });
    return menu;
}

void NativeUpcomingAnniversaryRow::contextMenuEvent(QContextMenuEvent *event)
{
    // From the keyboard (the Menu key), under the row's title, as item views place it.
    const bool byKeyboard = event->reason() == QContextMenuEvent::Keyboard;
    makeContextMenu()->popup(byKeyboard ? keyboardMenuPosition() : event->globalPos());
    event->accept();
}

QPoint NativeUpcomingAnniversaryRow::keyboardMenuPosition() const
{
    return mapToGlobal(QPoint(outerSpacing + dotSize, height()));
}

void NativeUpcomingAnniversaryRow::keyPressEvent(QKeyEvent *event)
{
    // The keys of a plan row: Shift+F10 opens the menu (the Menu key comes as a context menu
    // request), Delete asks to delete.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::ShiftModifier && event->key() == Qt::Key_F10) {
        event->accept();
        if (!QApplication::activePopupWidget())
            makeContextMenu()->popup(keyboardMenuPosition());
        return;
    }
    if (modifiers == Qt::NoModifier && event->key() == Qt::Key_Delete) {
        event->accept();
        Q_EMIT deleteRequested(m_entry.item);
        return;
    }
    NativeInteractivePlainButtonStyle::keyPressEvent(event);
}
