#pragma once

// One item row of a plan card: the completion mark, the number, the title and the settings
// button, all painted by the row itself. The row keeps its item's identity: a card updates the
// row of an id in place when the item changes or moves, so a title editor placed in the row
// stays with its item.
//
// Clicking the mark asks to toggle the item's completion; clicking the three dots asks for the
// settings menu (refused while the menu is disabled); a completed click on an editable title (the
// button released over it) asks for the in-place editing. The mark and the dots highlight under
// the pointer like the app's plain buttons. The row sends requests; the card's owner acts on them.
// The keyboard reaches the row as its card's Tab stop (OrvPlanRow).
//
// Assistive technology sees the painted parts as children of the row: the completion button
// ("标记完成" / "标记未完成"), the number ("第 3 项", "…，循环事项"), the title (a button with the
// hint "编辑事项" or "恢复尚未保存的编辑" when it is editable) and the settings button ("事项设置");
// every button can be pressed from there.

#include "main/day_plan/orv_plan_row.h"
#include "main/day_plan/orv_task_row_style.h"
#include "model/orv_records.h"

#include <QColor>

#include <optional>

class OrvTaskRow final : public OrvPlanRow
{
    Q_OBJECT
public:
    // How the row draws its item; computed by the card from the model.
    struct Look
    {
        QColor tint;
        QColor repeatTint;
        bool dark = false;
        // The settings button takes clicks (not while the model is busy).
        bool menuEnabled = true;
        // The title of a save in flight, shown in place of the item's.
        std::optional<QString> pendingTitle;

        bool operator==(const Look &) const = default;
    };

    explicit OrvTaskRow(QWidget *parent = nullptr);
    ~OrvTaskRow() override;

    // Shows `task` as row `number`; redraws only when something shown changed.
    void setTask(const OrvTask &task, int number, const Look &look);
    const OrvTask &task() const { return m_task; }
    int number() const { return m_number; }
    const Look &look() const { return m_look; }

    // Generated from an anniversary: the title cannot be edited.
    bool isGenerated() const { return m_task.isGeneratedAnniversary(); }
    bool isAnniversary() const;
    bool isRecurring() const;
    QString titleText() const;
    // "标记完成" or "标记未完成".
    QString completionAccessibleText() const;
    QString numberAccessibleText() const;
    QColor numberColor() const;

    // Where the parts lie, in row coordinates.
    QRectF markFrame() const;
    QRectF menuFrame() const;
    QRect titleRect() const;
    // The position in the shown title's text nearest `point` (row coordinates), as a caret would
    // stand there: lines of a wrapped title by height, characters by their halves.
    int titlePositionAt(const QPointF &point) const;

    // What pressing the mark, the title or the settings button does (also from assistive
    // technology).
    void pressCompletion();
    void pressTitle();
    void pressSettings();

    // The hint of an editable title ("编辑事项", "恢复尚未保存的编辑").
    void setTitleHint(const QString &hint);
    QString titleHint() const { return m_titleHint; }

    QList<AccessiblePart> accessibleParts() override;
    QString accessibleRowName() const override;

    // A title editor shown in the title column in place of the painted title; none removes it
    // (the caller owns the editor it takes back).
    void setTitleEditor(QWidget *editor);
    QWidget *titleEditor() const { return m_titleEditor; }

    // The font of a title; a done title's line through it is painted apart from the font.
    static const QFont &titleFont();
    // The height of a row numbered `number` whose title `text` holds, at `width`.
    static int heightFor(const OrvTaskRowStyle::WrappedText &text, int number, int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void completionRequested();
    // A click on the painted title of an editable item (the in-place title editing begins
    // there), with the position in the title's text nearest the click (for the editor's caret);
    // -1 when the title was pressed some other way. Generated anniversary rows have plain titles.
    void titleClicked(int position);
    void settingsRequested(const QPoint &globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    enum class Part { none, mark, title, menu };

    static int titleLeft(int number);
    static int titleWidthFor(int number, int width);
    Part partAt(const QPointF &position) const;
    void setHovered(Part part);
    void pressTitleAt(int position);
    void placeTitleEditor();

    OrvTask m_task;
    int m_number = 0;
    Look m_look;
    Part m_hovered = Part::none;
    Part m_pressed = Part::none;
    QWidget *m_titleEditor = nullptr;
    QString m_titleHint;
    OrvTaskRowStyle::WrappedText m_title;
};
