/*
 * Edits one colour text through swatches, a line edit and a colour dialog, with m_hex as the
 * single state behind them. User input from the three reaches setHex(), which stores the text,
 * calls refresh() and emits hexChanged(). refresh() writes m_hex back to the swatches, the well,
 * the line edit, the hint and an open dialog. These writes must not count as new input, which is
 * why the line edit is connected through textEdited and the dialog's signals are blocked while it
 * is updated.
 */
#include "settings/native_hex_color_field.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_account_style.h"
#include "controls/native_keyboard_focus.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_text_field_length.h"
#include "model/orv_records.h"
#include "settings/native_settings_symbols.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr int columnSpacing = 9;
constexpr int swatchSpacing = 9;
constexpr int customSpacing = 8;
constexpr int titleFontSize = 12;
constexpr int bodyFontSize = 12;
constexpr int hintFontSize = 11;
constexpr int hexFieldSwatchSize = 19;
constexpr int swatchFrame = 23;
constexpr qreal swatchRadius = 5;
constexpr qreal frameRadius = 7;
constexpr int checkmarkSize = 9;
constexpr qreal selectedStrokeOpacity = 0.45;
constexpr int fieldWidth = 96;
constexpr int pickerWidth = 38;
constexpr int pickerHeight = 22;

// One preset: the colour in a rounded square, a white checkmark and an outline when selected.
class PresetSwatch : public QAbstractButton
{
public:
    PresetSwatch(const QString &text, QWidget *parent) : QAbstractButton(parent), m_color(NativeCalendar::tint(text))
    {
        setCheckable(true);
        // No preset may be checked at all, as with a custom colour. In an exclusive group the
        // checked button could not be unchecked again.
        setAutoExclusive(false);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(swatchFrame, swatchFrame);
        setToolTip(text.toUpper());
        setAccessibleName(u"预设颜色 "_s + text.toUpper());
        // One colour among the presets.
        NativeAccessibleRoles::markRadioButton(this);
        nativePointerFeedback(this);
    }

protected:
    // Which preset is checked follows the field's text alone: choosing the one already shown
    // must not uncheck it on the way.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The frame leaves room for the selection outline around the colour: (23 - 19) / 2 gives 2
        // pixels on each side.
        const qreal inset = (swatchFrame - hexFieldSwatchSize) / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawRoundedRect(QRectF(inset, inset, hexFieldSwatchSize, hexFieldSwatchSize), swatchRadius,
                                swatchRadius);
        if (!isChecked())
            return;
        // The 9 pixel checkmark is centred in the 23 pixel frame, so it starts at 7. The pixmap is
        // requested for the device pixel ratio to stay sharp on dense screens.
        painter.drawPixmap(QPointF((swatchFrame - checkmarkSize) / 2.0, (swatchFrame - checkmarkSize) / 2.0),
                           NativeSettingsSymbols::pixmap(NativeSettingsSymbols::Symbol::checkmark, checkmarkSize,
                                                         Qt::white, devicePixelRatioF()));
        painter.setPen(QPen(NativeAccountStyle::primary(this, selectedStrokeOpacity), 1));
        painter.setBrush(Qt::NoBrush);
        // The half pixel offset puts the 1 pixel pen on pixel centres: the rectangle runs from 0.5
        // to 22.5, so the stroke fills 0 to 23 without being cut off.
        painter.drawRoundedRect(QRectF(0.5, 0.5, swatchFrame - 1, swatchFrame - 1), frameRadius, frameRadius);
    }

private:
    QColor m_color;
};

// The picker's well: the current colour; a click opens the picker.
class PickerWell : public QAbstractButton
{
public:
    explicit PickerWell(QWidget *parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(pickerWidth, pickerHeight);
        setAccessibleName(u"自定义颜色"_s);
        nativePointerFeedback(this);
    }

    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(NativeAccountStyle::primary(this, 0.25), 1));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        // The 4 pixel inset leaves a 30 by 14 colour area inside the 38 by 22 well.
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 4, -4, -4), 3, 3);
    }

private:
    QColor m_color;
};

// Turns a colour component from 0 to 1 into a byte: 0.5 gives 127.5 and rounds to 128, 1.2 is cut
// to 1 and gives 255.
int component(double value)
{
    // Written as a negation so that NaN gives 0 too; NaN fails every comparison and must not reach
    // the conversion to int.
    if (!(value >= 0))
        return 0;
    return int(std::round(std::min(value, 1.0) * 255));
}

} // namespace

// The order matters: the constructor makes the swatches in it, and refresh() matches a swatch to a
// preset by index.
const QStringList &NativeHexColorField::presets()
{
    static const QStringList texts{u"#ca3b38"_s, u"#da760f"_s, u"#c29800"_s, u"#288b52"_s, u"#238d90"_s,
                                   u"#0071e3"_s, u"#6155c5"_s, u"#a45589"_s, u"#737780"_s, u"#25262a"_s};
    return texts;
}

bool NativeHexColorField::isValidColorText(QStringView text)
{
    // The pattern ^#[0-9a-fA-F]{6}$ over the whole text (no final line break either).
    if (text.size() != 7 || text.at(0) != QLatin1Char('#'))
        return false;
    // Compares with the ASCII ranges, so digits of other scripts are refused. "#0071e3" passes,
    // "#0071g3" fails at the "g".
    for (QChar c : text.mid(1)) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

QString NativeHexColorField::hexText(double red, double green, double blue)
{
    // The two-digit padding keeps the length at seven even for small values: 0, 113 and 227 give
    // "#0071e3", which isValidColorText() accepts.
    return QString::asprintf("#%02x%02x%02x", component(red), component(green), component(blue));
}

std::optional<QString> NativeHexColorField::hexText(const QColor &color)
{
    if (!color.isValid())
        return std::nullopt;
    // Colours held in another model, such as HSV, are converted before their components are read.
    // Alpha is not written.
    const QColor rgb = color.toRgb();
    if (!rgb.isValid())
        return std::nullopt;
    return hexText(rgb.redF(), rgb.greenF(), rgb.blueF());
}

NativeHexColorField::NativeHexColorField(const QString &title, const QString &hex, QWidget *parent)
    : QWidget(parent), m_hex(hex)
{
    setObjectName(u"hexColorField"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(columnSpacing);

    auto *titleLabel = NativeAccountStyle::plainLabel(title, NativeAccountStyle::sizedFont(font(), titleFontSize,
                                                                                           QFont::Medium),
                                                      this);
    titleLabel->setObjectName(u"hexColorFieldTitle"_s);
    column->addWidget(titleLabel);

    auto *swatches = new QHBoxLayout;
    swatches->setSpacing(swatchSpacing);
    swatches->setContentsMargins(0, 0, 0, 0);
    for (qsizetype index = 0; index < presets().size(); ++index) {
        const QString text = presets().at(index);
        auto *swatch = new PresetSwatch(text, this);
        // Object names count from 1 while indexes count from 0, so "presetColor1" is
        // presets().at(0).
        swatch->setObjectName(u"presetColor"_s + QString::number(index + 1));
        connect(swatch, &QAbstractButton::clicked, this, [this, text] { setHex(text); });
        m_presets.append(swatch);
        swatches->addWidget(swatch);
    }
    swatches->addStretch(1);
    column->addLayout(swatches);

    auto *custom = new QHBoxLayout;
    custom->setSpacing(customSpacing);
    custom->setContentsMargins(0, 0, 0, 0);
    const QFont body = NativeAccountStyle::sizedFont(font(), bodyFontSize);
    auto *customLabel = NativeAccountStyle::plainLabel(u"自定义"_s, body, this);
    NativeAccountStyle::setTextColor(customLabel, NativeAccountStyle::secondary(this));
    custom->addWidget(customLabel);

    auto *well = new PickerWell(this);
    well->setObjectName(u"colorPickerButton"_s);
    connect(well, &QAbstractButton::clicked, this, &NativeHexColorField::openPicker);
    m_pickerButton = well;
    custom->addWidget(well);

    m_field = new QLineEdit(this);
    NativeTextFieldLength::takeWholeText(m_field);
    m_field->setText(m_hex);
    m_field->setObjectName(u"hexField"_s);
    m_field->setPlaceholderText(u"#RRGGBB"_s);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(bodyFontSize);
    m_field->setFont(mono);
    m_field->setFixedWidth(fieldWidth);
    m_field->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_field->setAccessibleName(u"色值"_s);
    // textEdited reports only the user's edits. The setText() in refresh() therefore does not come
    // back here as input.
    connect(m_field, &QLineEdit::textEdited, this, &NativeHexColorField::setHex);
    custom->addWidget(m_field);

    m_hint = NativeAccountStyle::plainLabel(u"请输入 6 位色值"_s, NativeAccountStyle::sizedFont(font(), hintFontSize),
                                            this);
    m_hint->setObjectName(u"hexHint"_s);
    NativeAccountStyle::setTextColor(m_hint, NativeAccountStyle::secondary(this));
    custom->addWidget(m_hint);
    custom->addStretch(1);
    column->addLayout(custom);

    // Must come last: refresh() uses the line edit, the hint, the well and the swatches without
    // checking that they exist.
    refresh();
}

// The dialog has no parent that would delete it. If it was closed before, the QPointer is already
// null and the delete does nothing.
NativeHexColorField::~NativeHexColorField()
{
    // The picker is a window of its own; it goes with the field it writes to.
    delete m_picker.data();
}

void NativeHexColorField::setHex(const QString &hex)
{
    // Ends the round trip when nothing changed and keeps hexChanged() silent. The comparison is
    // case-sensitive: with "#CA3B38" in the field, a click on the first preset still changes the
    // text to "#ca3b38".
    if (hex == m_hex)
        return;
    m_hex = hex;
    // The controls are updated before the signal, so a listener finds them in step with the new
    // text.
    refresh();
    Q_EMIT hexChanged(m_hex);
}

QColor NativeHexColorField::selection() const
{
    return NativeCalendar::tint(m_hex);
}

void NativeHexColorField::setSelection(const QColor &color)
{
    if (const std::optional<QString> text = hexText(color))
        setHex(*text);
}

std::optional<int> NativeHexColorField::selectedPreset() const
{
    for (qsizetype index = 0; index < presets().size(); ++index) {
        // Ignoring case lets a typed "#CA3B38" select the first preset, although the text itself
        // stays as typed.
        if (m_hex.compare(presets().at(index), Qt::CaseInsensitive) == 0)
            return int(index);
    }
    return std::nullopt;
}

// Creates the dialog on the first call and reuses it while it exists. Closing deletes it and
// clears the QPointer, so the next call builds a new one from the current text.
QColorDialog *NativeHexColorField::openPicker()
{
    if (!m_picker) {
        // A window of its own, not a child of the field: the panel hosting the field stays open
        // while the user picks. No alpha channel; the colour applies as the user moves it.
        m_picker = new QColorDialog(selection(), nullptr);
        m_picker->setObjectName(u"colorPicker"_s);
        m_picker->setWindowTitle(u"自定义颜色"_s);
        // Without buttons there is nothing to confirm or cancel: colours arrive through
        // currentColorChanged as they are chosen. Qt's own dialog is used instead of the
        // platform's.
        m_picker->setOptions(QColorDialog::DontUseNativeDialog | QColorDialog::NoButtons);
        m_picker->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_picker, &QColorDialog::currentColorChanged, this, &NativeHexColorField::setSelection);
        // Closed, it gives the keyboard back to the well that opened it.
        connect(m_picker, &QDialog::finished, this, [this] { NativeKeyboardFocus::give(m_pickerButton); });
    } else {
        // Unblocked, setting the colour could call setSelection() and write the colour's text over
        // the user's, turning "#CA3B38" into "#ca3b38" for example.
        const QSignalBlocker blocker(m_picker);
        m_picker->setCurrentColor(selection());
    }
    m_picker->show();
    m_picker->raise();
    m_picker->activateWindow();
    return m_picker;
}

void NativeHexColorField::refresh()
{
    // While the user types, the line edit already holds m_hex. Setting it again would move the
    // cursor to the end on each keystroke.
    if (m_field->text() != m_hex)
        m_field->setText(m_hex);
    const std::optional<int> selected = selectedPreset();
    for (qsizetype index = 0; index < m_presets.size(); ++index) {
        // With no matching preset, selected is empty and all swatches are unchecked.
        m_presets.at(index)->setChecked(selected && *selected == index);
        m_presets.at(index)->update();
    }
    // The cast holds because the constructor stores a PickerWell in m_pickerButton and nothing
    // else assigns it; the header cannot name the type, which is local to this source.
    static_cast<PickerWell *>(m_pickerButton)->setColor(selection());
    m_hint->setVisible(!isValidColorText(m_hex));
    // Brings an open dialog along when the text was changed by typing or by a swatch. The
    // comparison skips the write when the dialog already shows the colour, and the blocker keeps
    // the update from returning as a picked colour.
    if (m_picker && m_picker->currentColor() != selection()) {
        const QSignalBlocker blocker(m_picker);
        m_picker->setCurrentColor(selection());
    }
}
