/*
 * Paints the column's background and keeps at most one board view in it, matching the model's
 * profile. followProfile() is the hub: run once at construction and again on each profile change,
 * it hands over drafts if needed, deletes the old view and builds a board and view for the new
 * account. The controller supplies the insets and stores drafts between boards.
 */
#include "widget/native_desktop_widget.h"

#include "model/orv_model.h"
#include "widget/desktop_widget_board_view.h"
#include "widget/native_desktop_widget_controller.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal cornerRadius = 18;
constexpr qreal backgroundOpacity = 0.55;

QPalette darkPalette(QPalette palette)
{
    const QColor text(255, 255, 255, 232);
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    palette.setColor(QPalette::WindowText, text);
    // Fully transparent, so that fields drawn with the base colour let the column's background
    // through.
    palette.setColor(QPalette::Base, QColor(0, 0, 0, 0));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, QColor(40, 40, 40));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, QColor(0x0A, 0x84, 0xFF));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

} // namespace

NativeDesktopWidget::NativeDesktopWidget(OrvModel *model, NativeDesktopWidgetController *controller,
                                         std::function<void()> activateEditor,
                                         DesktopWidgetBoard::Options boardOptions, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_controller(controller)
    , m_activateEditor(std::move(activateEditor))
    , m_boardOptions(std::move(boardOptions))
{
    setObjectName(u"nativeDesktopWidget"_s);
    setLocale(QLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China));
    setPalette(darkPalette(palette()));
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    applyInsets();
    if (m_controller)
        connect(m_controller, &NativeDesktopWidgetController::insetsChanged, this, &NativeDesktopWidget::applyInsets);
    if (m_model)
        connect(m_model, &OrvModel::profileChanged, this, &NativeDesktopWidget::followProfile);
    followProfile();
}

DesktopWidgetBoardView *NativeDesktopWidget::boardView() const
{
    return m_view;
}

void NativeDesktopWidget::applyInsets()
{
    const DesktopWidgetInsets insets = m_controller ? m_controller->insets() : DesktopWidgetInsets{};
    layout()->setContentsMargins(0, insets.top, 0, insets.bottom);
}

// Compares account names only, so a change to other profile fields keeps the board with its
// drafts. From "a" to signed out, the name becomes empty, the view is deleted and nothing replaces
// it.
void NativeDesktopWidget::followProfile()
{
    const std::optional<OrvProfile> profile = m_model ? m_model->profile() : std::nullopt;
    const QString account = profile ? profile->account : QString();
    if (m_view && account == m_account)
        return;
    // A refused session is no choice of the user's: the board's unsaved text waits for its account.
    if (m_view && m_view->board() && !profile && m_controller && m_model
        && m_model->lastSessionEnd() == OrvModel::SessionEnd::refused && m_model->lastSessionAccount())
        m_controller->keepBoardDrafts(*m_model->lastSessionAccount(), m_view->board()->unsavedDrafts());
    // Comes after the drafts were read through the view. The QPointer turns null with the delete,
    // so boardView() returns null until a new view is set.
    delete m_view.data();
    m_account = account;
    if (!profile)
        return;
    // Options and callback are passed without a move, as the next account's board needs them
    // again.
    auto *board = new DesktopWidgetBoard(m_model, *profile, m_activateEditor, m_boardOptions);
    // The drafts are empty when nothing was kept or the session does not continue their account.
    if (m_controller)
        board->restoreDrafts(m_controller->takeBoardDrafts());
    m_view = new DesktopWidgetBoardView(board, this);
    layout()->addWidget(m_view);
}

void NativeDesktopWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Square on the left (the screen edge), rounded on the right.
    const QRectF area = rect();
    // Limits the radius to half the shorter side so that the two corners cannot overlap: 300 by
    // 800 gives 18, a height of 20 gives 10.
    const qreal r = std::min({cornerRadius, area.width() / 2, area.height() / 2});
    QPainterPath shape;
    shape.moveTo(area.topLeft());
    shape.lineTo(area.right() - r, area.top());
    // The corner is the curve's control point: at width 300 and radius 18 it runs from (282, 0) to
    // (300, 18).
    shape.quadTo(area.topRight(), QPointF(area.right(), area.top() + r));
    shape.lineTo(area.right(), area.bottom() - r);
    shape.quadTo(area.bottomRight(), QPointF(area.right() - r, area.bottom()));
    shape.lineTo(area.bottomLeft());
    shape.closeSubpath();
    QColor fill(Qt::black);
    fill.setAlphaF(float(backgroundOpacity));
    painter.fillPath(shape, fill);
}
