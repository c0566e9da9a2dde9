#pragma once

// The tooltip that shows whole a text the user or the service wrote where a view cuts it (a title,
// a name, a summary, a message), for every view. It is plain text: markup in it stays text, and
// each CR, LF or CRLF breaks the line once. It wraps between words and inside a word longer than a
// line, at most about 40 em wide and never wider than the screen's available area, nor taller: a
// text too long for that shows its beginning and ends with "…". It lies beside the pointer, inside
// the screen's available area. One shows at a time and it goes as QToolTip's does: on a click, a
// key, the wheel, the pointer leaving, or a while later.

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <memory>

class QTextLayout;

class NativeTextToolTip final : public QLabel
{
    Q_OBJECT
public:
    // What shows of `text` in `font` for the pointer at `pointer` on a screen whose available area
    // is `available`: the text as shown (the lines that fit; the last cut with "…" where the rest
    // does not) and where the tooltip lies.
    struct Shown
    {
        QString text;
        QRect geometry;
    };
    static Shown layOut(const QString &text, const QFont &font, const QPoint &pointer, const QRect &available);

    // Shows `text` for the pointer at `pointer` (global) over `owner`; once the pointer leaves
    // `area` (owner's coordinates) where one is given, or `owner`, the tooltip goes. An empty text
    // hides it.
    static void showText(const QPoint &pointer, const QString &text, QWidget *owner, const QRect &area = {});
    static void hideText();
    // Makes `holder` show its toolTip() through this tooltip when hovered (in place of QToolTip),
    // as long as the holder lives. Calling it again does nothing more.
    static void attach(QWidget *holder);

    ~NativeTextToolTip() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    NativeTextToolTip();
    void show(const QPoint &pointer, const QString &text, QWidget *owner, const QRect &area);
    void hideSoon();

    std::unique_ptr<QTextLayout> m_layout;
    QSize m_size;
    QPointer<QWidget> m_owner;
    QRect m_area;
    QTimer m_expiry;
    QTimer m_leaving;
};
