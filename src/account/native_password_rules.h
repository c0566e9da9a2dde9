#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

// The password rules under the new-password fields of account settings: three items, each its
// text followed by a green tick ("已满足") or a red cross ("未满足"). The three share one row
// when it fits the width; otherwise the first two share the first line and the third goes below.
// Items are never squeezed.
class NativePasswordRules : public QWidget
{
public:
    enum Rule { length, mix, match };

    static constexpr int itemSpacing = 10;
    static constexpr int lineSpacing = 4;

    explicit NativePasswordRules(QWidget *parent = nullptr);

    void setRule(Rule rule, const QString &text, bool met);
    QString text(Rule rule) const;
    bool isMet(Rule rule) const;
    // True when the three items share one row at the current width.
    bool isSingleRow() const { return fitsOneRow(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    // Follows the palette: the text in the primary colour at 0.65, the symbols in green and red.
    void updateColors();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Item
    {
        QWidget *row = nullptr;
        QLabel *text = nullptr;
        QLabel *symbol = nullptr;
        bool met = false;
    };

    bool fitsOneRow(int width) const;
    int oneRowWidth() const;
    void arrange();
    void drawSymbol(Item &item);

    QList<Item> m_items;
};
