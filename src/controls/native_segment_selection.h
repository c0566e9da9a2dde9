#pragma once

// The look of a segmented choice made of checkable push buttons side by side ("公历 / 农历"):
// the checked segment is filled with the palette's accent, made to stand out at 3:1 against the
// other segments' fill, with its text readable on it; the others keep the button colours. The
// style's own checked look (a slightly darker bevel) is too faint to tell the choice in a dark
// palette. Assistive technology reads the segments as radio buttons. Follows the palette; the
// segments' parent owns the helper.

#include <QList>
#include <QObject>
#include <QPalette>

class QAbstractButton;

class NativeSegmentSelection final : public QObject
{
    Q_OBJECT
public:
    // The segments in their order on screen, all children of one widget.
    static void attach(const QList<QAbstractButton *> &segments);

    // The checked segment's fill and text on a palette.
    static QColor selectedFill(const QPalette &palette);
    static QColor selectedText(const QPalette &palette);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit NativeSegmentSelection(const QList<QAbstractButton *> &segments);
    void apply();

    QList<QAbstractButton *> m_segments;
};
