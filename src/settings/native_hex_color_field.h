#pragma once

// The one control that edits a "#RRGGBB" colour text: ten preset swatches, the colour picker and
// a text field with a hint while the text is not a colour. It never refuses a text; the editors
// that embed it decide whether a text can be saved (isValidColorText). Swatches and the picker
// draw a text with the same rule as the records (NativeCalendar::tint).
//
// Every keystroke, swatch and picked colour changes hex() at once and emits hexChanged().
// Object names: "presetColor1" … "presetColor10", "colorPickerButton", "hexField", "hexHint".

#include <QColor>
#include <QColorDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QAbstractButton;

class QLabel;
class QLineEdit;

class NativeHexColorField : public QWidget
{
    Q_OBJECT
public:
    // The preset texts, in order, lower case as stored.
    static const QStringList &presets();

    // "#" followed by exactly six hexadecimal digits of either case, nothing before or after.
    static bool isValidColorText(QStringView text);
    // The text a picked colour writes: "#rrggbb" in lower case from sRGB components, each clamped
    // (not ≥ 0 gives 0, above 1 gives 1) and rounded half away from zero.
    static QString hexText(double red, double green, double blue);
    // The same for a colour; none when it cannot be expressed in sRGB.
    static std::optional<QString> hexText(const QColor &color);

    NativeHexColorField(const QString &title, const QString &hex, QWidget *parent = nullptr);
    ~NativeHexColorField() override;

    QString hex() const { return m_hex; }
    void setHex(const QString &hex);

    // The colour the picker shows: the tint of the text.
    QColor selection() const;
    // What the picker writes: the picked colour's text, or nothing when it has none.
    void setSelection(const QColor &color);

    // The index of the selected preset (its text equals hex() ignoring case), or none.
    std::optional<int> selectedPreset() const;

    // Opens the colour picker beside the field's window; it writes every colour the user moves
    // to. The same picker is raised while it is open; closed, it gives the keyboard back to the
    // picker's well.
    QColorDialog *openPicker();
    QColorDialog *picker() const { return m_picker; }

Q_SIGNALS:
    void hexChanged(const QString &hex);

private:
    void refresh();

    QString m_hex;
    QList<QAbstractButton *> m_presets;
    QAbstractButton *m_pickerButton = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_hint = nullptr;
    QPointer<QColorDialog> m_picker;
};
