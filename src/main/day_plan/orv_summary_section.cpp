/*
 * Shows one day's summary in a field that grows with its text and hands typing on to the
 * DailySummaryEditor. State and model changes run load, which picks the day, copies the editor's
 * text into the field when it differs and shows or hides the retry button. Typing runs typed,
 * which writes the text back and calls load when the editor refuses it. Heights come from
 * fieldHeightFor, which heightForWidth reports and place applies.
 */
#include "main/day_plan/orv_summary_section.h"

#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_pointer_feedback.h"
#include "controls/schedule_metrics.h"
#include "main/day_plan/daily_summary_editor.h"
#include "main/day_plan/day_plan_editing.h"
#include "main/day_plan/orv_task_row_style.h"
#include "main/main_screen_view.h"
#include "main/state/screen_navigation.h"
#include "main/state/summary_state.h"
#include "model/day_keys.h"
#include "model/orv_model.h"
#include "platform/native_appearance.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

using namespace Qt::StringLiterals;

void OrvSummaryField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Other modifiers do not matter here: Ctrl+Return submits as well.
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        Q_EMIT submitted();
        return;
    }
    if (enter) {
        // Shift+Return: a plain new line.
        QKeyEvent plain(event->type(), event->key(), Qt::NoModifier, event->text());
        // With Shift held, QPlainTextEdit would insert a line separator inside the paragraph;
        // without it the key starts a new paragraph.
        QPlainTextEdit::keyPressEvent(&plain);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

OrvSummarySection::OrvSummarySection(const MainScreenContext &context, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_editor(DayPlanEditing::of(context)->summary())
    , m_heading(new QLabel(u"今日总结"_s, this))
    , m_retry(new NativeInteractivePlainButtonStyle(u"重试保存"_s, this))
    , m_field(new OrvSummaryField(this))
{
    setObjectName(u"summarySection"_s);
    m_heading->setFont(ScheduleMetrics::planTitleFont());
    m_heading->setTextFormat(Qt::PlainText);
    m_retry->setObjectName(u"summaryRetryButton"_s);
    m_retry->setFont(OrvTaskRowStyle::captionFont());
    m_field->setObjectName(u"summaryField"_s);
    m_field->setFont(ScheduleMetrics::taskTextFont());
    m_field->setPlaceholderText(u"输入今日总结…"_s);
    // Named by the heading above it, which a screen reader does not join to the field by itself.
    m_field->setAccessibleName(u"今日总结"_s);
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_field->viewport()->setAutoFillBackground(false);
    m_field->setAutoFillBackground(false);
    // The card shows through. A palette rather than a style sheet: a style sheet gives the field a
    // style of its own and repolishes it and its children on every build of the day plan.
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setBrush(QPalette::Base, Qt::transparent);
    fieldPalette.setBrush(QPalette::Window, Qt::transparent);
    m_field->setPalette(fieldPalette);
    m_field->setTabChangesFocus(true);

    connect(m_field, &QPlainTextEdit::textChanged, this, &OrvSummarySection::typed);
    connect(m_field, &OrvSummaryField::submitted, this, [this] { m_editor->scheduleSummarySave(m_dayKey); });
    connect(m_retry, &QAbstractButton::clicked, this, [this] { m_editor->retry(m_dayKey); });
    connect(context.navigation, &StateGroup::changed, this, &OrvSummarySection::load);
    connect(context.summary, &StateGroup::changed, this, &OrvSummarySection::load);
    connect(context.model, &OrvModel::summariesChanged, this, &OrvSummarySection::load);
    connect(NativeAppearance::instance(), &NativeAppearance::colorSchemeChanged, this, qOverload<>(&QWidget::update));
    connect(m_field->document(), &QTextDocument::contentsChanged, this, [this] {
        if (fieldHeightFor(width()) != m_field->height()) {
            updateGeometry();
            place();
        }
    });
    // Last, when the field is set up: it gives m_dayKey its first value, which typing and both
    // save actions pass on.
    load();
}

void OrvSummarySection::load()
{
    m_dayKey = ::dayKey(m_context.navigation->day());
    const QString text = m_editor->text(m_dayKey);
    // load runs on each state change, also while the user types, and setting an equal text would
    // still throw away the undo history and move the cursor.
    if (m_field->toPlainText() != text) {
        // Holds back the field's textChanged, which would run typed. The document's
        // contentsChanged still arrives, since the document is an object of its own.
        const QSignalBlocker blocker(m_field);
        const int cursor = m_field->textCursor().position();
        m_field->setPlainText(text);
        QTextCursor restored = m_field->textCursor();
        // The cursor stays where it was as far as the new text reaches: from position 12 into a
        // text of 5 characters it lands at 5.
        restored.setPosition(qMin(cursor, int(text.size())));
        m_field->setTextCursor(restored);
        updateGeometry();
    }
    m_retry->setVisible(m_editor->offersRetry(m_dayKey));
    place();
}

void OrvSummarySection::typed()
{
    const QString text = m_field->toPlainText();
    // textChanged can also come from a change of format; text the editor already has is not
    // written again.
    if (text == m_editor->text(m_dayKey))
        return;
    if (!m_editor->write(m_dayKey, text))
        load(); // the change was not taken: show what stands
}

// Takes the section's width and returns the panel's height, padding included; place takes the
// padding off again for the field itself.
int OrvSummarySection::fieldHeightFor(int width) const
{
    // The height of the document as the field lays it out at that width: each paragraph broken
    // into lines as the plain text layout breaks it (words, line-start rules for "，" and "。",
    // fallback fonts with taller lines), inside the document's margins.
    QTextDocument *document = m_field->document();
    const int textWidth = qMax(1, width - 2 * fieldPadding);
    // Composed text lives in the block's layout and not in its text, so it is part of the cache
    // key beside the revision.
    QString composing;
    if (const QTextLayout *layout = m_field->textCursor().block().layout())
        composing = layout->preeditAreaText();
    if (m_fieldHeight.width == textWidth && m_fieldHeight.revision == document->revision()
        && m_fieldHeight.composing == composing && m_fieldHeight.font == document->defaultFont())
        return m_fieldHeight.height;

    // With a document margin of 4 and a cursor 1 wide, a section 320 wide leaves 320 - 26 = 294
    // for the text and 294 - 8 - 1 = 285 for a line.
    const qreal margin = document->documentMargin();
    // Less the cursor's width, so that a line never holds more than the field's own.
    const qreal lineWidth = qMax<qreal>(1, textWidth - 2 * margin - m_field->cursorWidth());
    qreal height = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QString text = block.text();
        // Puts a composition in where it is being typed, so its text counts towards the height
        // before it is committed.
        if (const QTextLayout *own = block.layout(); own && !own->preeditAreaText().isEmpty())
            text.insert(own->preeditAreaPosition(), own->preeditAreaText());
        QTextLayout layout(text, document->defaultFont());
        layout.setTextOption(document->defaultTextOption());
        layout.beginLayout();
        // An empty paragraph still yields one line, so blank lines add their height.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLeadingIncluded(true);
            line.setLineWidth(lineWidth);
            height += line.height();
        }
        layout.endLayout();
    }
    // Three lines of 15 with margins of 4 make 45 + 8 + 1 = 54, with the padding 80, so the
    // minimum of 82 wins; at 17 a line the result is 86.
    const int lines = 3 * QFontMetrics(document->defaultFont()).lineSpacing();
    // The plain text view counts a pixel below the bottom margin before it calls a line visible.
    const int content = qMax(lines, qCeil(height)) + qCeil(2 * margin) + 1;
    m_fieldHeight = {textWidth, document->revision(), composing, document->defaultFont(),
                     qMax(fieldMinimumHeight, content + 2 * fieldPadding)};
    return m_fieldHeight.height;
}

// The retry button counts even while hidden, so its coming and going does not move the field.
int OrvSummarySection::heightForWidth(int width) const
{
    const int heading = qMax(m_heading->sizeHint().height(), m_retry->sizeHint().height());
    return heading + spacing + fieldHeightFor(width);
}

QSize OrvSummarySection::sizeHint() const
{
    return QSize(320, heightForWidth(320));
}

void OrvSummarySection::place()
{
    const int heading = qMax(m_heading->sizeHint().height(), m_retry->sizeHint().height());
    m_heading->setGeometry(0, (heading - m_heading->sizeHint().height()) / 2, m_heading->sizeHint().width(),
                           m_heading->sizeHint().height());
    const QSize retry = m_retry->sizeHint();
    m_retry->setGeometry(width() - retry.width(), (heading - retry.height()) / 2, retry.width(), retry.height());
    const int top = heading + spacing;
    const int height = fieldHeightFor(width());
    m_field->setGeometry(fieldPadding, top + fieldPadding, qMax(0, width() - 2 * fieldPadding),
                         qMax(0, height - 2 * fieldPadding));
    // The layout is told only of a new height: updateGeometry can lead to a resize, which calls
    // place again, and an unconditional call could keep that going. The initial -1 makes the first
    // call count.
    if (height != m_lastHeight) {
        m_lastHeight = height;
        updateGeometry();
    }
    update();
}

void OrvSummarySection::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void OrvSummarySection::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MainScreenView::screenBackground());
    // Works the panel back from the field, so place has to come first: a field at y 39 and 56 high
    // gives a panel from 26, 82 high.
    const QRect panel(0, m_field->y() - fieldPadding, width(), m_field->height() + 2 * fieldPadding);
    painter.drawRoundedRect(panel, fieldCornerRadius, fieldCornerRadius);
}
