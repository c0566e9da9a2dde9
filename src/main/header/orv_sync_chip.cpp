/*
 * Draws a small capsule that reports the progress of a sync. A change of the chip state runs one
 * refresh, which swaps the content when a new phase arrives and starts a fade when presence flips.
 * Phase and presence are tracked apart, so the last message stays readable while the capsule fades
 * out. The widget starts hidden at zero opacity and is hidden again once a fade-out ends.
 */
#include "main/header/orv_sync_chip.h"

#include "main/header/home_sync.h"
#include "main/header/schedule_header_symbols.h"
#include "main/state/sync_chip_state.h"
#include "platform/native_appearance.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>

namespace {

constexpr int syncChipSymbolSize = 13;

// Read again at each paint by the spinner and the capsule, but stored in the label's palette and
// the icon's pixmap, which therefore need showPhase to run again when the appearance changes.
QColor textColor()
{
    return NativeAppearance::isDark() ? Qt::white : Qt::black;
}

// A small indeterminate spinner: twelve spokes, the brightest one turning.
class Spinner final : public QWidget
{
public:
    explicit Spinner(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(14, 14);
        // Twelve steps of 80 ms make one turn in 960 ms.
        m_timer.setInterval(80);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % 12;
            update();
        });
    }

protected:
    // The timer runs only while the spinner is visible, so a finished or hidden chip causes no
    // repaints.
    void showEvent(QShowEvent *) override { m_timer.start(); }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        QColor color = textColor();
        for (int i = 0; i < 12; ++i) {
            // The spoke just behind m_step is brightest. At step 3, spoke 2 gives (2 − 3 + 12) %
            // 12 = 11 and alpha 1.0, while spoke 3 gives 0 and alpha 0.15. Adding 12 keeps the
            // remainder from going negative.
            color.setAlphaF(0.15 + 0.85 * ((i - m_step + 12) % 12) / 11.0);
            painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
            // The round cap adds 0.8 to the outer end: 6.2 + 0.8 = 7, exactly half of the 14 pixel
            // widget.
            painter.drawLine(QPointF(0, 3.2), QPointF(0, 6.2));
            painter.rotate(30);
        }
    }

private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace

OrvSyncChip::OrvSyncChip(const MainScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("syncChip"));
    // The chip lies over the header, so clicks must pass through to what is under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(6);
    m_spinner = new Spinner(this);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("syncChipIcon"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("syncChipText"));
    m_text->setTextFormat(Qt::PlainText);
    QFont font = this->font();
    font.setPixelSize(10);
    font.setWeight(QFont::Medium);
    m_text->setFont(font);
    row->addWidget(m_spinner);
    row->addWidget(m_icon);
    row->addWidget(m_text);

    m_opacity = new QGraphicsOpacityEffect(this);
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);
    m_fade = new QPropertyAnimation(m_opacity, "opacity", this);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    // Both directions share this animation; the presence test keeps the end of a fade-in from
    // hiding the chip.
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (!m_present)
            hide();
    });
    hide();

    connect(m_context.syncChip, &StateGroup::changed, this, &OrvSyncChip::refresh);
    // Picks up a sync that was already running when the chip was made.
    refresh();
}

QString OrvSyncChip::text() const
{
    return m_text->text();
}

QSize OrvSyncChip::sizeHint() const
{
    return QWidget::sizeHint();
}

void OrvSyncChip::refresh()
{
    const SyncChipState &chip = *m_context.syncChip;
    // The content keeps the last phase while it fades out.
    if (chip.homeSyncPhase() && chip.homeSyncPhase() != m_phase)
        showPhase(*chip.homeSyncPhase());
    const bool present = chip.homeSyncPhase().has_value() && !chip.homeSyncRetracting();
    // Going from syncing to success changes the content only; a fade-in under way is not
    // restarted.
    if (present != m_present) {
        m_present = present;
        fade(present);
    }
}

void OrvSyncChip::showPhase(HomeSyncPhase phase)
{
    m_phase = phase;
    m_spinner->setVisible(phase == HomeSyncPhase::syncing);
    m_icon->setVisible(phase != HomeSyncPhase::syncing);
    QColor color = textColor();
    switch (phase) {
    case HomeSyncPhase::syncing:
        m_text->setText(QStringLiteral("同步中…"));
        break;
    case HomeSyncPhase::success:
        m_text->setText(QStringLiteral("同步成功"));
        break;
    case HomeSyncPhase::failure:
        m_text->setText(QStringLiteral("同步失败，请重试"));
        color.setAlphaF(0.5); // secondary
        break;
    }
    if (phase != HomeSyncPhase::syncing) {
        const auto symbol = phase == HomeSyncPhase::success ? ScheduleHeaderSymbols::Symbol::checkmarkCircle
                                                            : ScheduleHeaderSymbols::Symbol::exclamationmarkCircle;
        // The colour and pixel ratio are fixed into the pixmap here.
        m_icon->setPixmap(ScheduleHeaderSymbols::icon(symbol, syncChipSymbolSize, color, devicePixelRatioF())
                              .pixmap(syncChipSymbolSize, syncChipSymbolSize));
    }
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, phase == HomeSyncPhase::syncing ? palette.color(QPalette::WindowText) : color);
    m_text->setPalette(palette);
    // The messages differ in width, so the chip takes its new size first and is then centred in
    // its parent with it.
    adjustSize();
    if (parentWidget())
        move((parentWidget()->width() - width()) / 2, (parentWidget()->height() - height()) / 2);
}

void OrvSyncChip::fade(bool in)
{
    m_fade->stop();
    const auto duration = in ? HomeSync::appearDuration : HomeSync::retractDuration;
    if (in) {
        show();
        raise();
    }
    // The stopped animation will not report an end, so the chip has to be hidden here directly.
    if (NativeAppearance::reduceMotion()) {
        m_opacity->setOpacity(in ? 1 : 0);
        if (!in)
            hide();
        return;
    }
    // The animation expects milliseconds and count() passes the bare number, so the HomeSync
    // durations must be in that unit.
    m_fade->setDuration(int(duration.count()));
    // Starting from the current opacity avoids a jump: a fade-in interrupted at 0.6 fades out from
    // 0.6, over the full retract duration.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(in ? 1.0 : 0.0);
    m_fade->start();
}

void OrvSyncChip::paintEvent(QPaintEvent *)
{
    // The capsule on a near-opaque fill (there is no cheap blur here).
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = NativeAppearance::isDark();
    QColor fill = dark ? QColor(40, 40, 42) : QColor(250, 250, 250);
    fill.setAlphaF(0.94);
    QPainterPath capsule;
    // Half a pixel of inset keeps the 1 pixel stroke inside the widget. A height of 28 leaves 27,
    // so the ends have a radius of 13.5.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
    painter.fillPath(capsule, fill);
    QColor stroke = textColor();
    stroke.setAlphaF(0.1);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(capsule);
}

void OrvSyncChip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Before the first phase there is nothing to recolour. The palette that showPhase sets goes to
    // the text label, not to the chip, so this does not call itself again.
    if (event->type() == QEvent::PaletteChange && m_phase)
        showPhase(*m_phase);
}
