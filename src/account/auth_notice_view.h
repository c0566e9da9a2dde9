#pragma once

#include "controls/native_fitted_label.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

// One notice of the sign-in form: a symbol and the message on a tinted rounded panel. An
// information notice is calm (secondary colour, an "i" in a circle); every other message is an
// error (red, an exclamation mark in a filled circle). The text is shown as plain text and wraps.
class AuthNoticeView : public QWidget
{
    Q_OBJECT
public:
    explicit AuthNoticeView(QWidget *parent = nullptr);

    QString message() const { return m_message; }
    bool isInformation() const { return m_information; }
    // The colour of the symbol and the text; the panel is the same colour at 8 % opacity.
    QColor tint() const { return m_tint; }

    void setMessage(const QString &message, bool information);
    // Follows the palette and the colour scheme.
    void updateColors();

    // The label showing the message (for reading it back).
    NativeFittedLabel *label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_message;
    bool m_information = false;
    QColor m_tint;
    QLabel *m_symbol;
    NativeFittedLabel *m_label; // wraps inside a word too long for a line
};
