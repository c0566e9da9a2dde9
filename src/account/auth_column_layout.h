#pragma once

// The layout of the sign-in page: one column, centred, at most a given width and never wider than
// the page less its side margins, at the top of the page below the top margin. The page's height
// for a width is the column's height at the width the column gets there, so that a scroll area
// holding the page gives it the room the column really needs (a notice that wraps over more lines
// in a narrower column makes the page taller, and the page scrolls when the window is short).

#include <QLayout>

class AuthColumnLayout : public QLayout
{
public:
    AuthColumnLayout(int maxColumnWidth, QWidget *parent = nullptr);
    ~AuthColumnLayout() override;

    // The width the column gets in a layout `width` wide (margins included).
    int columnWidth(int width) const;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // The column's height at `width`.
    int columnHeight(int width) const;

    int m_maxColumnWidth;
    QLayoutItem *m_column = nullptr;
};
