#pragma once

// The message of an alert or a confirmation: plain text shown as given (a title that looks like
// markup stays as typed), wrapped between words and, for a word longer than a line, anywhere.
// fit() makes it as tall as its text, but no taller than keeps its window within about 60 % of
// the screen's height; beyond that it scrolls, and the keyboard can reach it (after the buttons)
// to scroll it. It can be selected and copied, never edited.

#include <QTextEdit>

class NativeAlertMessage final : public QTextEdit
{
    Q_OBJECT
public:
    // The share of the screen's height an alert grows to before its message scrolls.
    static constexpr double maximumScreenShare = 0.6;
    // The fewest lines a message that scrolls still shows.
    static constexpr int minimumVisibleLines = 3;

    NativeAlertMessage(const QString &text, const QFont &font, QWidget *parent = nullptr);

    QString text() const { return toPlainText(); }
    void setText(const QString &text);

    // Lays the text out `width` pixels wide, takes the height it needs within the limit above,
    // and sizes the window that holds it in its layout to match.
    void fit(int width);
};
