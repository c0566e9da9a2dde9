#pragma once

// The status line in the desktop widget's header ("正在保存…", "事项最多 300 字", a failure the
// model reported): always its whole text, on one line while the header's line has room for it and
// wrapped onto as many lines as it needs where it has not. Assistive technology reads it as a
// notification and hears each new text as it appears.

#include <QLabel>

class DesktopWidgetStatusLine final : public QLabel
{
    Q_OBJECT
public:
    explicit DesktopWidgetStatusLine(QWidget *parent = nullptr);

    // Shows `status` (with it as the hover help) and announces it when it is new; an empty status
    // hides the line.
    void setStatus(const QString &status);

    // The whole text on one line; the layout may give less, and the text wraps.
    QSize sizeHint() const override;

Q_SIGNALS:
    // A text was announced to assistive technology (the line was shown with it).
    void announced(const QString &status);
};
