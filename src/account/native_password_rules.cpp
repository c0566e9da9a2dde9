/*
 * Places three short rule items by hand, without an outer Qt layout, so that the block can take
 * one line or two as its width allows. The constructor fills the item list in the order of the
 * Rule enum, and the other methods use that enum as the index. A changed rule or a resize leads to
 * arrange(), while a palette change just recolours the items. The size hints, heightForWidth() and
 * arrange() share the fitsOneRow() test, so the height asked of the parent's layout agrees with
 * where the items are put.
 */
#include "account/native_password_rules.h"

#include "controls/native_account_style.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace NativeAccountStyle;

namespace {

constexpr int ruleFontSize = 10;
constexpr int symbolSize = 10;
constexpr int textSymbolSpacing = 4;
constexpr qreal textOpacity = 0.65;

} // namespace

NativePasswordRules::NativePasswordRules(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"passwordRules"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The order must stay that of the Rule enum (length, mix, match), as setRule() and the layout
    // code index m_items by it.
    const QStringList names{u"passwordRuleLength"_s, u"passwordRuleMix"_s, u"passwordRuleMatch"_s};
    const QFont ruleFont = sizedFont(font(), ruleFontSize);
    for (const QString &name : names) {
        Item item;
        item.row = new QWidget(this);
        item.row->setObjectName(name);
        auto *layout = new QHBoxLayout(item.row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(textSymbolSpacing);
        item.text = plainLabel(QString(), ruleFont, item.row);
        layout->addWidget(item.text, 0, Qt::AlignVCenter);
        item.symbol = new QLabel(item.row);
        item.symbol->setTextFormat(Qt::PlainText);
        item.symbol->setFixedSize(symbolSize, symbolSize);
        layout->addWidget(item.symbol, 0, Qt::AlignVCenter);
        m_items.append(item);
    }
    updateColors();
}

void NativePasswordRules::setRule(Rule rule, const QString &text, bool met)
{
    Item &item = m_items[rule];
    const bool changed = item.text->text() != text || item.met != met;
    // An unchanged item is left alone, except while its text is still empty: the first call then
    // sets the accessible names even if it brings no news.
    if (!changed && !item.text->text().isEmpty())
        return;
    item.met = met;
    item.text->setText(text);
    const QString state = met ? u"已满足"_s : u"未满足"_s;
    item.symbol->setAccessibleName(state);
    // One accessible element per item: its text and whether it is met.
    item.row->setAccessibleName(text + u"，"_s + state);
    item.row->setProperty("met", met);
    drawSymbol(item);
    item.row->adjustSize();
    // The size hints depend on the text, so the parent's layout has to ask again. arrange() still
    // runs here, because no resize event comes when the block keeps its size.
    updateGeometry();
    arrange();
}

QString NativePasswordRules::text(Rule rule) const
{
    return m_items[rule].text->text();
}

bool NativePasswordRules::isMet(Rule rule) const
{
    return m_items[rule].met;
}

void NativePasswordRules::drawSymbol(Item &item)
{
    item.symbol->setPixmap(symbol(item.met ? Symbol::checkmarkCircle : Symbol::xmarkCircle, symbolSize,
                                  item.met ? green() : red(), devicePixelRatioF()));
}

void NativePasswordRules::updateColors()
{
    const QColor textColor = primary(this, textOpacity);
    for (Item &item : m_items) {
        setTextColor(item.text, textColor);
        drawSymbol(item);
    }
}

int NativePasswordRules::oneRowWidth() const
{
    // Three items have two gaps: widths of 60, 70 and 50 give 2 * 10 + 180 = 200.
    int width = itemSpacing * (m_items.size() - 1);
    for (const Item &item : m_items)
        width += item.row->sizeHint().width();
    return width;
}

bool NativePasswordRules::fitsOneRow(int width) const
{
    return width >= oneRowWidth();
}

QSize NativePasswordRules::sizeHint() const
{
    return {oneRowWidth(), heightForWidth(oneRowWidth())};
}

QSize NativePasswordRules::minimumSizeHint() const
{
    // The narrowest form has two lines, so the wider one counts: with items of 60, 70 and 50 the
    // first line needs 60 + 10 + 70 = 140.
    const int firstLine = m_items[length].row->sizeHint().width() + itemSpacing + m_items[mix].row->sizeHint().width();
    const int width = std::max(firstLine, m_items[match].row->sizeHint().width());
    return {width, heightForWidth(width)};
}

int NativePasswordRules::heightForWidth(int width) const
{
    const int first = std::max(m_items[length].row->sizeHint().height(), m_items[mix].row->sizeHint().height());
    const int third = m_items[match].row->sizeHint().height();
    // With items 14 high this gives 14 for one row and 14 + 4 + 14 = 32 for two.
    if (fitsOneRow(width))
        return std::max(first, third);
    return first + lineSpacing + third;
}

void NativePasswordRules::arrange()
{
    const bool oneRow = fitsOneRow(width());
    const int rowHeight = std::max(m_items[length].row->sizeHint().height(), m_items[mix].row->sizeHint().height());
    int x = 0;
    for (int index = 0; index < m_items.size(); ++index) {
        QWidget *row = m_items[index].row;
        const QSize size = row->sizeHint();
        // The third item starts a line of its own at the left edge. Otherwise it continues at x
        // after the second, centred on the tallest of the three.
        if (index == match && !oneRow) {
            row->setGeometry(0, rowHeight + lineSpacing, size.width(), size.height());
            continue;
        }
        const int height = oneRow ? std::max(rowHeight, m_items[match].row->sizeHint().height()) : rowHeight;
        row->setGeometry(x, (height - size.height()) / 2, size.width(), size.height());
        x += size.width() + itemSpacing;
    }
}

void NativePasswordRules::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void NativePasswordRules::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_items.isEmpty())
        updateColors();
}
