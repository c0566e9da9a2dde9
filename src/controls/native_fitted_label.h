#pragma once

// A label for text the user or the service wrote (titles, names, messages), which may be as long
// as its limit allows and hold words longer than a line: it never asks for more width than its
// container gives. It shows its text as plain text, either wrapped (between words, and inside a
// word that does not fit a line) onto as many lines as it needs, or on one line elided at its end,
// with the whole text as its tooltip (NativeTextToolTip) while it is cut. Assistive technology
// reads the whole text either way (QLabel's own accessible name).

#include <QLabel>
#include <QPointer>

#include <memory>

class QTextLayout;

class NativeFittedLabel : public QLabel
{
    Q_OBJECT
public:
    enum class Fit { wrap, elide };

    explicit NativeFittedLabel(const QString &text = QString(), Fit fit = Fit::wrap, QWidget *parent = nullptr);
    ~NativeFittedLabel() override;

    Fit fit() const { return m_fit; }
    // Hides QLabel::setText, which is not virtual: the tooltip follows the text.
    void setText(const QString &text);
    // One line that cannot hold the whole text (elide only).
    bool isElided() const;
    // The widget whose tooltip shows the cut text: the label itself unless set, or the button it
    // labels when mouse events pass through it to the button.
    void setToolTipHolder(QWidget *holder);
    // Lays `layout` out in lines `width` pixels wide, wrapping between words and inside a word
    // longer than a line, aligned as `alignment` says; returns its height.
    static int wrap(QTextLayout &layout, int width, Qt::Alignment alignment = Qt::AlignLeft);
    // The height of `text` in `font` wrapped as above, `width` pixels wide (one line at least), for
    // a list that places its rows itself and measures them before it makes their labels.
    static int wrappedHeight(const QString &text, const QFont &font, int width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_fit == Fit::wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The text laid out `width` pixels wide; its height in `height`.
    const QTextLayout &layout(int width, int *height = nullptr) const;
    // The height of the text laid out `width` pixels wide.
    int textHeight(int width) const;
    int horizontalMargins() const;
    int verticalMargins() const;
    void updateToolTip();

    Fit m_fit;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable int m_layoutWidth = -1;
    mutable int m_layoutHeight = 0;
    // The height at the width laid out before: a layout asks for the height at the natural width
    // (the size hint) and at the width given, in turns, and each would otherwise lay it out again.
    mutable int m_previousWidth = -1;
    mutable int m_previousHeight = 0;
    QPointer<QWidget> m_toolTipHolder = this;
    QString m_ownToolTip; // the tooltip this label set, told apart from one a caller set
};
