#pragma once

#include <QAbstractButton>
#include <QPointer>

class NativePointerFeedback;

// The borderless button of every screen: it draws only its label (icon and
// text, or a label widget) with no padding, background, tint or dimming of its
// own, and reacts to the pointer through the shared NativePointerFeedback,
// pressed state included.
//
// Plain form: highlight of radius 7 over the whole button.
// Date-tile form (setDateTile(true)): radius 10; the button lifts by 2 pixels
// while hovered and the highlight is drawn by a NativeDateTileHoverSurface
// that the tile places over its own background.
//
// Clicks do not take the keyboard focus (Tab does), so clicking a button never
// leaves a text field's editing in a half state. A button that has the focus
// shows the feedback's focus ring; Space presses it.
class NativeInteractivePlainButtonStyle : public QAbstractButton
{
    Q_OBJECT

public:
    explicit NativeInteractivePlainButtonStyle(QWidget *parent = nullptr);
    explicit NativeInteractivePlainButtonStyle(const QString &text, QWidget *parent = nullptr);
    // A button born in the date-tile form: its feedback is made once, in that form (a month's
    // strip makes a few dozen tiles on every build of the day plan).
    enum class Form { plain, dateTile };
    NativeInteractivePlainButtonStyle(Form form, QWidget *parent);

    bool dateTile() const { return m_dateTile; }
    void setDateTile(bool dateTile);

    NativePointerFeedback *pointerFeedback() const { return m_feedback; }

    // Makes `label` the button's whole label: it fills the button, sets its
    // size, and passes every click to the button. The text and icon are then
    // not drawn. The button takes ownership.
    void setLabel(QWidget *label);
    QWidget *label() const { return m_label; }

    // Room on each side of the icon and text (none unless set): a text link keeps its focus
    // ring's rounded corners clear of its first and last letters.
    int horizontalPadding() const { return m_horizontalPadding; }
    void setHorizontalPadding(int padding);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setUp();
    void attachFeedback();

    QPointer<NativePointerFeedback> m_feedback;
    QPointer<QWidget> m_label;
    bool m_dateTile = false;
    int m_horizontalPadding = 0;
};
