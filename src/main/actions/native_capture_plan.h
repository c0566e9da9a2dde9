#pragma once

// The plan picture's content and its drawing: a fixed-width card listing this month's plan, this
// week's plan, the selected day's items, the next day's items and the day's summary. It always
// draws in its own light colours at fixed text sizes, whatever the screen's appearance, so a
// saved picture looks the same everywhere.
//
// One layout walk serves both passes: without a painter it only measures, with one it also
// draws (NativeCaptureSaver renders with it).

#include <QColor>
#include <QList>
#include <QString>

class QPainter;

// One line of the picture.
struct NativeCaptureRow
{
    QString id;
    QString title;
    bool done = false;

    bool operator==(const NativeCaptureRow &) const = default;
};

class NativeCapturePlan
{
public:
    // The width the picture is laid out at.
    static constexpr qreal width = 430;

    NativeCapturePlan(QString dateTitle, QList<NativeCaptureRow> monthly, QList<NativeCaptureRow> weekly,
                      QList<NativeCaptureRow> today, QList<NativeCaptureRow> tomorrow, QString summary);

    QString dateTitle;
    QList<NativeCaptureRow> monthly;
    QList<NativeCaptureRow> weekly;
    QList<NativeCaptureRow> today;
    QList<NativeCaptureRow> tomorrow;
    QString summary;

    // The laid-out height at `width`.
    qreal measure() const;
    // Draws the picture with its top-left corner at the painter's origin (in layout units) and
    // returns its height. The painter's transform scales it to pixels.
    qreal paint(QPainter &painter) const;

    // Height of the summary's rounded box (tests).
    qreal summaryBoxHeight() const;

    static const QColor paper;
    static const QColor ink;
    static const QColor muted;
    static const QColor rule;

private:
    qreal layout(QPainter *painter) const;
};
