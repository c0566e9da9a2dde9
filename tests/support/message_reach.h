#pragma once

// Whether every line of a dialog's message can be read: a label laid out tall and wide enough
// for its whole text, or a text view whose scroll range reaches the end of its text; and the long
// titles that try it.

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTextDocument>
#include <QTest>
#include <QTextEdit>

#include <cmath>

namespace orvtest {

inline bool wholeTextReachable(const QWidget *message)
{
    if (const auto *label = qobject_cast<const QLabel *>(message)) {
        return label->heightForWidth(label->width()) <= label->height()
               && label->minimumSizeHint().width() <= label->width();
    }
    if (const auto *view = qobject_cast<const QTextEdit *>(message)) {
        const int textHeight = int(std::ceil(view->document()->documentLayout()->documentSize().height()));
        const int reach = view->viewport()->height() + view->verticalScrollBar()->maximum();
        return reach >= textHeight && view->horizontalScrollBar()->maximum() == 0;
    }
    return false;
}

// The text a message shows.
inline QString messageText(const QWidget *message)
{
    if (const auto *label = qobject_cast<const QLabel *>(message))
        return label->text();
    if (const auto *view = qobject_cast<const QTextEdit *>(message))
        return view->toPlainText();
    return {};
}

// A test's rows of 300-character titles: Chinese, Latin words, one word longer than any line.
inline void longTitleRows()
{
    QTest::addColumn<QString>("title");
    QTest::newRow("Chinese") << QString(300, u'长');
    QTest::newRow("words") << QStringLiteral("word ").repeated(60).trimmed();
    QTest::newRow("one word") << QString(300, u'a');
}

} // namespace orvtest
