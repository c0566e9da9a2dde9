#pragma once

// The rows of a plan card that follow its items: a new item waiting in the save queue (its text
// and, once its upload failed, a "重试" button) and the row of the inline add field (the field
// itself is supplied by the inline entry). Both draw an empty mark and their number in the
// secondary colour. A queued entry's row is one of its card's rows for the keyboard (OrvPlanRow);
// assistive technology hears its number ("第 4 项") and its text, a failed entry's description
// "未保存，请重试", and the field row's number before its field.

#include "main/day_plan/orv_plan_row.h"
#include "main/day_plan/orv_task_row_style.h"

class NativeInteractivePlainButtonStyle;

class OrvQueuedTaskRow final : public OrvPlanRow
{
    Q_OBJECT
public:
    static const QString failedDescription; // "未保存，请重试"

    explicit OrvQueuedTaskRow(QWidget *parent = nullptr);
    ~OrvQueuedTaskRow() override;

    // A queued entry: its text, numbered, with "重试" when its upload failed.
    void setEntry(const QString &text, bool failed, int number);
    // The inline field row: `field` fills the text column (the row does not own it).
    void setField(QWidget *field, int number);

    QString text() const { return m_text; }
    bool failed() const { return m_failed; }
    int number() const { return m_number; }
    QWidget *field() const { return m_field; }
    // Present only while the entry failed.
    NativeInteractivePlainButtonStyle *retryButton() const { return m_retry; }

    QList<AccessiblePart> accessibleParts() override;
    QString accessibleRowName() const override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int textLeft() const;
    int textWidthFor(int width) const;
    void placeChildren();

    QString m_text;
    bool m_failed = false;
    int m_number = 0;
    QWidget *m_field = nullptr;
    NativeInteractivePlainButtonStyle *m_retry = nullptr;
    OrvTaskRowStyle::WrappedText m_wrapped;
};
