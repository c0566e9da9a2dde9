// The restoration screen: a spinner labelled "正在加载日程…" and, after a failed restore,
// "重试连接"; and the colours that follow the light or dark scheme.

#include "shell/orv_root.h"

#include "controls/native_pointer_feedback.h"
#include "main/main_screen_view.h"
#include "model/orv_model.h"
#include "platform/native_appearance.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cmath>

namespace {

// An indeterminate progress indicator: twelve spokes whose brightness turns around.
class BusySpinner final : public QWidget
{
public:
    explicit BusySpinner(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(32, 32);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void showEvent(QShowEvent *) override
    {
        // Zero means no timer is running. A second show event without a hide between would
        // otherwise start another timer and lose the first one's id, so that one could no longer
        // be stopped. Twelve steps of 80 ms make a turn of 960 ms.
        if (!m_timer)
            m_timer = startTimer(std::chrono::milliseconds(80));
    }

    void hideEvent(QHideEvent *) override
    {
        if (m_timer)
            killTimer(m_timer);
        // Cleared so that the next show event starts a timer again.
        m_timer = 0;
    }

    void timerEvent(QTimerEvent *event) override
    {
        if (event->timerId() != m_timer)
            return;
        m_step = (m_step + 1) % spokes;
        update();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(width() / 2.0, height() / 2.0);
        // At the fixed size of 32 by 32 the spokes run from radius 7.5 to radius 15.
        const qreal outer = std::min(width(), height()) / 2.0 - 1;
        const qreal inner = outer * 0.5;
        QColor color = palette().color(QPalette::WindowText);
        for (int spoke = 0; spoke < spokes; ++spoke) {
            // How many steps ago this spoke was the brightest. Adding spokes keeps the dividend
            // from going negative: at step 0, spoke 11 gives (0 - 11 + 12) % 12 = 1, the one just
            // passed.
            const int age = (m_step - spoke + spokes) % spokes;
            // Age 0 is opaque and age 11 falls to 0.3, so the tail fades but no spoke disappears.
            color.setAlphaF(1.0 - 0.7 * age / (spokes - 1));
            painter.setPen(QPen(color, 2.5, Qt::SolidLine, Qt::RoundCap));
            const qreal angle = 2 * M_PI * spoke / spokes;
            // Sine for x and negated cosine for y put spoke 0 at the top and count clockwise, as y
            // grows downwards.
            painter.drawLine(QPointF(inner * std::sin(angle), -inner * std::cos(angle)),
                             QPointF(outer * std::sin(angle), -outer * std::cos(angle)));
        }
    }

private:
    static constexpr int spokes = 12;
    int m_step = 0;
    int m_timer = 0;
};

} // namespace

// Also sets m_retryButton, which applyColorScheme() dereferences, so this has to run before the
// first call of that method.
QWidget *OrvRoot::makeRestorationScreen()
{
    auto *screen = new QWidget(this);
    screen->setObjectName(QStringLiteral("restorationScreen"));
    screen->setAutoFillBackground(true);

    auto *spinner = new BusySpinner(screen);
    spinner->setObjectName(QStringLiteral("restorationSpinner"));
    auto *label = new QLabel(QStringLiteral("正在加载日程…"), screen);
    label->setObjectName(QStringLiteral("restorationLabel"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);

    m_retryButton = new QPushButton(QStringLiteral("重试连接"), screen);
    m_retryButton->setObjectName(QStringLiteral("retryConnectionButton"));
    m_retryButton->setFocusPolicy(Qt::TabFocus);
    m_retryButton->hide();
    nativePointerFeedback(m_retryButton);
    connect(m_retryButton, &QPushButton::clicked, this, &OrvRoot::retryConnection);

    auto *layout = new QVBoxLayout(screen);
    layout->setContentsMargins(0, 0, 0, 28);
    layout->setSpacing(8);
    // This stretch and the equal one below the label centre the spinner and label in the space
    // above the button. While the button is hidden the layout gives it no room, and the pair sits
    // slightly lower.
    layout->addStretch(1);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addWidget(label, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    return screen;
}

void OrvRoot::applyColorScheme()
{
    QPalette page = palette();
    page.setColor(QPalette::Window, MainScreenView::screenBackground());
    // The screen fills its own background, so replacing the Window role is enough to recolour it.
    m_restorationScreen->setPalette(page);

    QPalette retry = m_retryButton->palette();
    retry.setColor(QPalette::ButtonText, Qt::black);
    m_retryButton->setPalette(retry);

    QPalette banner = palette();
    QColor bar = palette().color(QPalette::Window);
    bar.setAlphaF(0.94);
    banner.setColor(QPalette::Window, bar);
    m_banner->setPalette(banner);
}

// Goes straight to the model instead of through restoreIfActive(), which returns early once
// m_restoredThisActivation is set and would swallow a second try within the same activation.
void OrvRoot::retryConnection()
{
    m_model->restoreSavedSession();
}
