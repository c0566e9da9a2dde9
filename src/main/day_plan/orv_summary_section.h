#pragma once

// The summary block at the end of the daily card: the heading "今日总结", "重试保存" while the
// selected day has an unsaved draft and no save running, and a growing plain-text field (at least
// three lines, 82 high) on a rounded panel in the screen's background grey. Typing writes the
// selected day's draft through DailySummaryEditor; a change over the limit is undone in the field.
// Return saves at once (Shift+Return starts a new line; an input-method composition keeps
// Return).
//
// The field follows the selected day: the day key moves before the new day's text is loaded, and
// loading never writes a draft, so one day's text never lands in another day's summary.

#include "main/state/main_screen_context.h"

#include <QPlainTextEdit>
#include <QWidget>

class DailySummaryEditor;
class NativeInteractivePlainButtonStyle;
class QLabel;

class OrvSummaryField final : public QPlainTextEdit
{
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class OrvSummarySection final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int spacing = 6;
    static constexpr int fieldMinimumHeight = 82;
    static constexpr int fieldPadding = 13;
    static constexpr int fieldCornerRadius = 11;

    explicit OrvSummarySection(const MainScreenContext &context, QWidget *parent = nullptr);

    QString dayKey() const { return m_dayKey; }
    OrvSummaryField *field() const { return m_field; }
    NativeInteractivePlainButtonStyle *retryButton() const { return m_retry; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void load();
    void typed();
    void place();
    int fieldHeightFor(int width) const;

    MainScreenContext m_context;
    DailySummaryEditor *m_editor;
    QString m_dayKey;
    QLabel *m_heading;
    NativeInteractivePlainButtonStyle *m_retry;
    OrvSummaryField *m_field;
    int m_lastHeight = -1;
    // The last field height worked out, and what it was worked out for.
    struct FieldHeight
    {
        int width = -1;
        int revision = -1;
        QString composing;
        QFont font;
        int height = 0;
    };
    mutable FieldHeight m_fieldHeight;
};
