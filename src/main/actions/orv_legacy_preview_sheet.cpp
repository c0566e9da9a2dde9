/*
 * Lays out a backup's counts once, then keeps only the message line and the two buttons in step
 * with the model. The constructor builds every widget from the preview and ends in refresh(), so
 * the first state is right before any signal arrives. Later busy or message changes go through
 * scheduleRefresh() to refresh(), which reads the model anew. A user's way out ends in reject(),
 * which asks the host; m_dismissing marks the host's own decision and lets the close through.
 */
#include "main/actions/orv_legacy_preview_sheet.h"

#include "controls/native_accessible_roles.h"
#include "controls/native_account_style.h"
#include "model/orv_model.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr int sheetWidth = 420;
// Taken from both sides: 420 - 2 * 18 leaves 384 pixels, the width at which the wrapping labels
// break.
constexpr int padding = 18;
constexpr int previewRowSpacing = 6;
constexpr int titleSize = 15;
constexpr int headerSize = 11;
constexpr int bodySize = 13;
constexpr int footnoteSize = 10;

} // namespace

// Nothing is filtered, so a count of zero still gets its row. The label also becomes part of the
// row's object name in the constructor: changing one here changes "legacyCount:<label>" as well.
QList<QPair<QString, qint64>> OrvLegacyPreviewSheet::counts(const LegacyMigrationPreview &preview)
{
    return {{u"月计划"_s, preview.monthly},          {u"周计划"_s, preview.weekly},
            {u"每日安排"_s, preview.daily},          {u"明日安排"_s, preview.tomorrow},
            {u"每日总结"_s, preview.summaries},      {u"循环相关事项"_s, preview.recurringItems},
            {u"日历分类记录"_s, preview.calendars}, {u"纪念日"_s, preview.anniversaries}};
}

// The constructor calls this only for a non-empty list, so the sentence never speaks of 0 sections
// there.
QString OrvLegacyPreviewSheet::unrecognizedText(qsizetype sections)
{
    return u"还有 "_s + QString::number(sections) + u" 个未纳入统计的备份区块。不能把这份统计视为完整迁移结果。"_s;
}

// The preview is copied into a const member, so whether unrecognized sections block "导入" is
// settled for the sheet's whole life. `model` may be null: nothing is connected then, and no
// message shows.
OrvLegacyPreviewSheet::OrvLegacyPreviewSheet(const LegacyMigrationPreview &preview, OrvModel *model, QWidget *parent)
    : QDialog(parent), m_preview(preview), m_model(model)
{
    setObjectName(u"legacyPreviewSheet"_s);
    setWindowTitle(u"日程备份预览"_s);
    setWindowModality(Qt::WindowModal);
    setFixedWidth(sheetWidth);
    const QFont base = font();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(previewRowSpacing);

    QLabel *title =
        NativeAccountStyle::plainLabel(u"日程备份预览"_s, NativeAccountStyle::sizedFont(base, titleSize, QFont::Bold), this);
    title->setObjectName(u"legacyTitle"_s);
    NativeAccessibleRoles::markHeading(title);
    layout->addWidget(title);
    layout->addSpacing(previewRowSpacing);

    // Section 1: the counts.
    QLabel *header = NativeAccountStyle::plainLabel(u"识别到的记录"_s, NativeAccountStyle::sizedFont(base, headerSize), this);
    header->setObjectName(u"legacySectionHeader"_s);
    NativeAccountStyle::setTextColor(header, NativeAccountStyle::secondary(this));
    NativeAccessibleRoles::markHeading(header);
    layout->addWidget(header);
    for (const auto &[label, count] : counts(preview)) {
        auto *row = new QHBoxLayout;
        row->addWidget(NativeAccountStyle::plainLabel(label, NativeAccountStyle::sizedFont(base, bodySize), this));
        // Takes the spare width, so the label stays at the left and its number at the right edge.
        row->addStretch(1);
        // A plain decimal number, no grouping.
        QLabel *value = NativeAccountStyle::plainLabel(QString::number(count), NativeAccountStyle::sizedFont(base, bodySize), this);
        value->setObjectName(u"legacyCount:"_s + label);
        row->addWidget(value);
        layout->addLayout(row);
    }
    QLabel *footer = NativeAccountStyle::plainLabel(
        u"仅在本机预览。只有你确认导入，才会把内容发送到当前登录账号。不修改原文件，也不覆盖已有记录。"_s,
        NativeAccountStyle::sizedFont(base, footnoteSize), this);
    footer->setObjectName(u"legacyFooter"_s);
    footer->setWordWrap(true);
    NativeAccountStyle::setTextColor(footer, NativeAccountStyle::secondary(this));
    layout->addWidget(footer);

    // Section 2: the model's message.
    m_message = NativeAccountStyle::plainLabel(QString(), NativeAccountStyle::sizedFont(base, footnoteSize), this);
    // Made even when there is nothing to say: refresh() fills it later and hides it while the
    // model has no message.
    m_message->setObjectName(u"legacyMessage"_s);
    m_message->setWordWrap(true);
    NativeAccountStyle::setTextColor(m_message, NativeAccountStyle::secondary(this));
    layout->addSpacing(previewRowSpacing);
    layout->addWidget(m_message);

    // Section 3: sections the reader did not count.
    if (!preview.unrecognizedSections.isEmpty()) {
        QLabel *unrecognized = NativeAccountStyle::plainLabel(unrecognizedText(preview.unrecognizedSections.size()),
                                                              NativeAccountStyle::sizedFont(base, bodySize), this);
        unrecognized->setObjectName(u"legacyUnrecognized"_s);
        unrecognized->setWordWrap(true);
        layout->addSpacing(previewRowSpacing);
        layout->addWidget(unrecognized);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_close = new QPushButton(u"关闭"_s, this);
    m_close->setObjectName(u"legacyCloseButton"_s);
    NativeAccountStyle::makeSmall(m_close);
    m_import = new QPushButton(u"导入"_s, this);
    m_import->setObjectName(u"legacyImportButton"_s);
    NativeAccountStyle::makeSmall(m_import);
    // Return presses this button unless another button that can act as the default has the focus.
    m_import->setDefault(true);
    buttons->addWidget(m_close);
    buttons->addWidget(m_import);
    layout->addSpacing(previewRowSpacing);
    layout->addLayout(buttons);

    // Goes through reject() instead of emitting the signal itself, so the button, Escape and the
    // window's close share one busy check.
    connect(m_close, &QPushButton::clicked, this, &OrvLegacyPreviewSheet::reject);
    connect(m_import, &QPushButton::clicked, this, [this] {
        // Read live: the button's state follows the model only at the next refresh.
        if (!(m_model && m_model->busy()) && m_preview.unrecognizedSections.isEmpty())
            Q_EMIT importRequested();
    });
    if (m_model) {
        connect(m_model, &OrvModel::busyChanged, this, &OrvLegacyPreviewSheet::scheduleRefresh);
        connect(m_model, &OrvModel::messageChanged, this, &OrvLegacyPreviewSheet::scheduleRefresh);
    }
    // Has to come after all the widgets are made, since it uses the message label and both buttons
    // unchecked.
    refresh();
}

void OrvLegacyPreviewSheet::scheduleRefresh()
{
    m_refresh.schedule();
}

void OrvLegacyPreviewSheet::refresh()
{
    // m_model is a QPointer, so a model that was never given or has since been destroyed counts as
    // idle and without a message, which leaves "关闭" enabled.
    const bool busy = m_model && m_model->busy();
    const std::optional<QString> message = m_model ? m_model->message() : std::nullopt;
    m_message->setText(message.value_or(QString()));
    // Follows whether there is a message, not whether it has text; a hidden label takes no height
    // in the layout.
    m_message->setVisible(message.has_value());
    m_close->setEnabled(!busy);
    m_import->setEnabled(!busy && m_preview.unrecognizedSections.isEmpty());
}

// QDialog calls this for Escape and for the window's close. Leaving without the base call keeps
// the sheet open, and QDialog then ignores the close event too.
void OrvLegacyPreviewSheet::reject()
{
    // Once dismiss() has run, a further reject() goes straight to QDialog, without asking the host
    // or looking at the model.
    if (m_dismissing) {
        QDialog::reject();
        return;
    }
    if (m_model && m_model->busy())
        return;
    Q_EMIT closeRequested();
}

// The qualified call skips the override above and with it the busy check. The flag is not cleared
// again, so a dismissed sheet is not meant to be shown a second time.
void OrvLegacyPreviewSheet::dismiss()
{
    m_dismissing = true;
    QDialog::reject();
}
