#include "main/header/orv_more_menu.h"

#include "account/native_account_settings.h"
#include "controls/native_accessible_roles.h"
#include "controls/native_accessible_tree.h"
#include "controls/native_account_style.h"
#include "controls/native_contrast.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_keyboard_focus.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_text_focus_filter.h"
#include "main/actions/plan_picture.h"
#include "main/state/backup_import_state.h"
#include "main/state/header_state.h"
#include "main/state/main_screen_state.h"
#include "main/state/plan_picture_state.h"
#include "main/state/screen_navigation.h"
#include "model/orv_model.h"
#include "platform/native_appearance.h"
#include "settings/native_schedule_panel_sheet.h"
#include "widget/native_desktop_widget_controller.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int menuSpacing = 2;
constexpr int menuPadding = 8;
constexpr int rowMinHeight = 31;
constexpr int rowSidePadding = 9;
constexpr int rowFontSize = 13;

enum Route { menuRoute = 0, calendarsRoute = 1, anniversariesRoute = 2, accountRoute = 3 };

const QString menuName = u"更多"_s;
const QString itemPrefix = u"moreItem:"_s;

} // namespace

// MARK: Switch

OrvMoreSwitch::OrvMoreSwitch(QWidget *parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

QSize OrvMoreSwitch::sizeHint() const
{
    // The mini switch's track, with room round it that keeps the focus ring apart from it.
    return trackSize + QSize(2 * ringGap, 2 * ringGap);
}

QColor OrvMoreSwitch::trackColor(bool on, const QPalette &palette)
{
    // On the popover's background, the track stands out at 3:1 whether on (the accent) or off.
    const QColor background = palette.color(QPalette::Window);
    if (on)
        return NativeContrast::readable(palette.color(QPalette::Highlight), background, NativeContrast::markRatio);
    const QColor off = NativeAppearance::colorSchemeOf(palette) == NativeAppearance::ColorScheme::Dark
                           ? QColor(255, 255, 255, 60)
                           : QColor(0, 0, 0, 40);
    return NativeContrast::readable(off, background, NativeContrast::markRatio);
}

void OrvMoreSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(ringGap + 0.5, ringGap + 0.5, -ringGap - 0.5, -ringGap - 0.5);
    const qreal radius = track.height() / 2;
    const QColor fill = trackColor(isChecked(), palette());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawRoundedRect(track, radius, radius);
    const qreal knob = track.height() - 2;
    const qreal x = isChecked() ? track.right() - 1 - knob : track.left() + 1;
    painter.setBrush(NativeContrast::inkOn(fill, Qt::white));
    painter.drawEllipse(QRectF(x, track.top() + 1, knob, knob));
}

// MARK: Popover

OrvMorePopover::OrvMorePopover(const MainScreenContext &context, QWidget *anchor)
    : QWidget(anchor, Qt::Tool | Qt::FramelessWindowHint)
    , m_context(context)
    , m_anchor(anchor)
    , m_mainWindow(anchor ? anchor->window() : nullptr)
{
    setObjectName(u"morePopover"_s);
    setAccessibleName(menuName);
    // Ending editing in the account settings parks the focus on the popover itself.
    setFocusPolicy(Qt::ClickFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setAutoFillBackground(true);

    connect(m_context.header, &StateGroup::changed, this, &OrvMorePopover::stateChanged);
    connect(m_context.planPicture, &StateGroup::changed, this, [this] {
        const bool saving = m_context.planPicture->savingCapture();
        if (QAbstractButton *capture = menuItem(u"截图"_s))
            capture->setEnabled(!saving);
        // The save dialog closed and the picture is done: the keyboard goes back to "更多".
        if (m_capturing && !saving) {
            m_capturing = false;
            if (!isVisible())
                returnFocus();
        }
    });
    connect(m_context.backupImport, &StateGroup::changed, this, &OrvMorePopover::backupImportChanged);
    if (m_context.desktopWidget) {
        connect(m_context.desktopWidget, &NativeDesktopWidgetController::isEnabledChanged, this, [this](bool enabled) {
            if (auto *toggle = findChild<OrvMoreSwitch *>(u"desktopWidgetSwitch"_s))
                toggle->setChecked(enabled);
        });
    }
    qApp->installEventFilter(this);
    // Another application (or the desktop) taking the keyboard closes the popover, as a click
    // outside it does; not while one of its own dialogs is open, which the user is still using.
    // While the keyboard passes between two windows of the app, an app slow to read the window
    // system's events sees itself inactive for a moment, the window taking the keyboard already
    // waiting in the queue: the popover closes only if the app is still inactive once that queue
    // has been read.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            return;
        QTimer::singleShot(0, this, [this] {
            if (QGuiApplication::applicationState() != Qt::ApplicationActive && isVisible() && !hasOpenDialog())
                close();
        });
    });
    stateChanged();
}

OrvMorePopover::~OrvMorePopover() = default;

QAbstractButton *OrvMorePopover::menuItem(const QString &title) const
{
    if (m_route != menuRoute || !m_content)
        return nullptr;
    return m_content->findChild<QAbstractButton *>(itemPrefix + title);
}

void OrvMorePopover::close()
{
    m_context.header->setDesktopMoreOpen(false);
}

void OrvMorePopover::closeReturningFocus()
{
    // The main window is asked for the keyboard while the popover still has it: once the popover
    // has gone, the window manager may give the keyboard to no window at all, and Qt, counting the
    // main window active through its popover until then, would not ask for it.
    returnFocus();
    close();
}

void OrvMorePopover::returnFocus()
{
    // A session that ended (the account deleted) takes the schedule and "更多" with it: the main
    // window takes the keyboard back once the root view, in its update for the session's end, has
    // put the sign-in form's field in the place of "更多".
    if (!m_context.model->profile()) {
        QPointer<QWidget> main = m_mainWindow;
        QTimer::singleShot(0, main, [main] {
            if (main && main->isVisible() && !main->isActiveWindow())
                NativeKeyboardFocus::requestActivation(main);
        });
        return;
    }
    // After a click the button takes the keyboard without its ring, as a click leaves it.
    if (m_anchor && m_anchor->isVisible())
        NativeKeyboardFocus::give(m_anchor, m_keyboard ? Qt::OtherFocusReason : Qt::MouseFocusReason);
}

void OrvMorePopover::focusContent()
{
    if (!m_content || !isVisible())
        return;
    // The account settings take the keyboard in their first field, so that typing goes there.
    QWidget *target = m_route == accountRoute ? NativeKeyboardFocus::firstField(m_content)
                                              : NativeKeyboardFocus::firstStop(m_content);
    NativeKeyboardFocus::give(target ? target : this, m_keyboard ? Qt::TabFocusReason : Qt::MouseFocusReason);
}

void OrvMorePopover::backupImportChanged()
{
    const BackupImportState &state = *m_context.backupImport;
    const bool shown =
        state.pickingLegacyBackup() || state.readingLegacyBackup() || state.legacyPreview().has_value();
    // The file dialog, the read of the file picked and the preview when a backup was read are
    // over: the keyboard goes on beside the message they left in the main window (a backup that
    // could not be read), else back to "更多".
    if (m_importing && m_importShown && !shown && !isVisible()) {
        m_importing = false;
        const Qt::FocusReason reason = m_keyboard ? Qt::OtherFocusReason : Qt::MouseFocusReason;
        if (!m_context.model->message() || !m_context.operations->runFocusMessage(reason))
            returnFocus();
    }
    m_importShown = shown;
}

bool OrvMorePopover::menuKey(QKeyEvent *event)
{
    if (m_route != menuRoute || !m_content || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QList<QWidget *> stops;
    for (QWidget *widget = m_content->nextInFocusChain(); widget && widget != m_content;
         widget = widget->nextInFocusChain()) {
        if (m_content->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible()
            && widget->isEnabled())
            stops.append(widget);
    }
    if (stops.isEmpty())
        return false;
    QWidget *focused = QApplication::focusWidget();
    const qsizetype at = stops.indexOf(focused);
    qsizetype next = -1;
    switch (event->key()) {
    case Qt::Key_Down:
        next = at < 0 ? 0 : (at + 1) % stops.size();
        break;
    case Qt::Key_Up:
        next = at < 0 ? stops.size() - 1 : (at + stops.size() - 1) % stops.size();
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = stops.size() - 1;
        break;
    default:
        return false;
    }
    stops.at(next)->setFocus(event->key() == Qt::Key_Up ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}

void OrvMorePopover::stateChanged()
{
    HeaderState &header = *m_context.header;
    const bool open = header.desktopMoreOpen() && m_anchor && m_context.model->profile();
    if (!open) {
        if (m_wasOpen) {
            m_wasOpen = false;
            // However it closed, the next opening starts with the menu.
            header.setSchedulePanel(std::nullopt);
            header.setManagingInformation(false);
        }
        hide();
        if (m_content) {
            m_content->hide();
            m_content->deleteLater(); // a save it started may still be finishing
            m_content = nullptr;
            m_route = -1;
        }
        if (header.desktopMoreOpen() && !m_context.model->profile())
            header.setDesktopMoreOpen(false);
        return;
    }
    const bool opening = !isVisible();
    if (opening) {
        // Opened from the keyboard ("更多" had it), the keyboard's ring shows inside too.
        m_keyboard = m_anchor->hasFocus();
        m_capturing = false;
        m_importing = false;
    }
    m_wasOpen = true;
    const bool rebuilt = rebuildContent();
    place();
    if (opening) {
        show();
        raise();
    }
    if (opening || rebuilt)
        focusContent();
}

bool OrvMorePopover::rebuildContent()
{
    const HeaderState &header = *m_context.header;
    int route = menuRoute;
    if (const std::optional<NativeSchedulePanel> &panel = header.schedulePanel())
        route = *panel == NativeSchedulePanel::calendars ? calendarsRoute : anniversariesRoute;
    else if (header.managingInformation())
        route = accountRoute;
    if (route == m_route && m_content)
        return false;

    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_route = route;
    QWidget *content = nullptr;
    QSize size;
    switch (route) {
    case calendarsRoute:
    case anniversariesRoute: {
        auto *panel = new NativeSchedulePanelSheet(route == calendarsRoute ? NativeSchedulePanel::calendars
                                                                           : NativeSchedulePanel::anniversaries,
                                                   m_context.model, this);
        panel->setObjectName(u"moreSchedulePanel"_s);
        connect(panel, &NativeSchedulePanelSheet::dismissRequested, this, &OrvMorePopover::closeReturningFocus);
        content = panel;
        size = panelSize;
        break;
    }
    case accountRoute: {
        auto *account = new NativeAccountSettings(m_context.model, this);
        account->setObjectName(u"moreAccountSettings"_s);
        connect(account, &NativeAccountSettings::dismissRequested, this, &OrvMorePopover::closeReturningFocus);
        content = account;
        size = accountSize;
        break;
    }
    default:
        content = buildMenu();
        size = QSize(menuWidth, content->sizeHint().height());
        break;
    }
    m_content = content;
    // The menu reads as a popup menu; a panel or the account settings in its place as a window.
    if (route == menuRoute)
        NativeAccessibleRoles::markPopupMenu(this);
    else
        NativeAccessibleRoles::markWindow(this);
    // A window reads by the title of the page it shows.
    setAccessibleName(route == menuRoute ? menuName : content->windowTitle());
    content->setFixedSize(size);
    layout()->addWidget(content);
    setFixedSize(size);
    content->show();
    return true;
}

NativeInteractivePlainButtonStyle *OrvMorePopover::menuItem(const QString &title, QWidget *parent)
{
    auto *item = new NativeInteractivePlainButtonStyle(parent);
    item->setObjectName(itemPrefix + title);
    item->setAccessibleName(title);
    NativeAccessibleRoles::markMenuItem(item);
    QLabel *label =
        NativeAccountStyle::plainLabel(title, NativeAccountStyle::sizedFont(font(), rowFontSize), item);
    label->setContentsMargins(rowSidePadding, 0, rowSidePadding, 0);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    label->setMinimumHeight(rowMinHeight);
    item->setLabel(label);
    item->setMinimumHeight(rowMinHeight);
    item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return item;
}

QWidget *OrvMorePopover::buildMenu()
{
    auto *menu = new QWidget(this);
    menu->setObjectName(u"moreMenu"_s);
    auto *column = new QVBoxLayout(menu);
    column->setContentsMargins(menuPadding, menuPadding, menuPadding, menuPadding);
    column->setSpacing(menuSpacing);

    NativeInteractivePlainButtonStyle *capture = menuItem(u"截图"_s, menu);
    capture->setEnabled(!m_context.planPicture->savingCapture());
    connect(capture, &QAbstractButton::clicked, this, [this] {
        if (m_context.planPicture->savingCapture())
            return;
        closeReturningFocus();
        m_capturing = true;
        PlanPicture::of(m_context, m_mainWindow)->saveCapture();
    });
    column->addWidget(capture);

    const QList<std::pair<QString, std::function<void()>>> routes = {
        {u"纪念日"_s, [this] { m_context.header->setSchedulePanel(NativeSchedulePanel::anniversaries); }},
        {u"日程设置"_s, [this] { m_context.header->setSchedulePanel(NativeSchedulePanel::calendars); }},
        {u"信息管理"_s, [this] { m_context.header->setManagingInformation(true); }},
        {u"导入旧版备份…"_s,
         [this] {
             closeReturningFocus();
             m_importing = true;
             m_context.backupImport->setPickingLegacyBackup(true);
         }},
    };
    for (const auto &[title, action] : routes) {
        NativeInteractivePlainButtonStyle *item = menuItem(title, menu);
        // Queued: a route replaces the menu, and the row that was clicked with it.
        connect(item, &QAbstractButton::clicked, this, action, Qt::QueuedConnection);
        column->addWidget(item);
    }

    auto *switchRow = new QWidget(menu);
    auto *row = new QHBoxLayout(switchRow);
    row->setContentsMargins(rowSidePadding, 0, rowSidePadding, 0);
    row->addWidget(NativeAccountStyle::plainLabel(u"显示桌面挂件"_s,
                                                  NativeAccountStyle::sizedFont(font(), rowFontSize), switchRow));
    row->addStretch(1);
    auto *toggle = new OrvMoreSwitch(switchRow);
    toggle->setObjectName(u"desktopWidgetSwitch"_s);
    // The capsule's own shape takes the highlight and the focus ring, which keeps a gap from it.
    nativePointerFeedback(toggle, toggle->sizeHint().height() / 2.0);
    toggle->setAccessibleName(u"显示桌面挂件"_s);
    NativeAccessibleRoles::markSwitch(toggle);
    toggle->setChecked(m_context.desktopWidget && m_context.desktopWidget->isEnabled());
    connect(toggle, &QAbstractButton::toggled, this, [this](bool on) {
        if (m_context.desktopWidget && m_context.desktopWidget->isEnabled() != on)
            m_context.desktopWidget->setEnabled(on);
    });
    row->addWidget(toggle);
    switchRow->setMinimumHeight(rowMinHeight);
    column->addWidget(switchRow);

    // A hairline in the text colour, faint.
    auto *divider = new QWidget(menu);
    divider->setFixedHeight(1);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, NativeAccountStyle::primary(menu, 0.12));
    divider->setPalette(dividerPalette);
    divider->setAutoFillBackground(true);
    NativeAccessibleTree::markSeparator(divider);
    column->addSpacing(3);
    column->addWidget(divider);
    column->addSpacing(3);

    NativeInteractivePlainButtonStyle *signOutItem = menuItem(u"退出账号"_s, menu);
    connect(signOutItem, &QAbstractButton::clicked, this, [this] {
        closeReturningFocus();
        signOut();
    });
    column->addWidget(signOutItem);
    return menu;
}

orv::GuardedTask<> OrvMorePopover::signOut()
{
    return signOutOf(m_context.screen, m_context);
}

// `screen` (the context's own) makes the task one of the screen's state.
orv::GuardedTask<> OrvMorePopover::signOutOf(MainScreenState * /*screen*/, MainScreenContext context)
{
    QPointer<OrvModel> model = context.model;
    // logOut() holds the gate itself: wrapped in another gate it would always be refused.
    co_await model->logOut();
    if (!model || model->profile())
        co_return;
    context.clearHomeDrafts();
    context.navigation->setShowCalendar(false);
}

void OrvMorePopover::place()
{
    if (!m_anchor)
        return;
    const QPoint below = m_anchor->mapToGlobal(QPoint(m_anchor->width() / 2, m_anchor->height() + anchorGap));
    QPoint topLeft(below.x() - width() / 2, below.y());
    if (QScreen *screen = m_anchor->screen()) {
        const QRect area = screen->availableGeometry();
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
    }
    move(topLeft);
}

bool OrvMorePopover::eventFilter(QObject *watched, QEvent *event)
{
    if (!isVisible())
        return false;
    if (watched == m_mainWindow && event->type() == QEvent::Hide) {
        close();
        return false;
    }
    // A dialog of the popover (an editor sheet, an alert) that closes gives the keyboard back to
    // the popover, not to the main window, so that Escape still closes it. The activation is asked
    // for as the dialog starts to close, while it still has the keyboard: a window manager that
    // picks a window for the keyboard once the dialog is gone (the main window, whose "更多" a
    // screen reader would announce) finds it given already.
    if (event->type() == QEvent::Close && qobject_cast<QDialog *>(watched)) {
        auto *closing = static_cast<QWidget *>(watched);
        if (closing->parentWidget() && closing->parentWidget()->window() == this && isVisible())
            NativeKeyboardFocus::requestActivation(this);
    }
    if (event->type() == QEvent::Hide && watched != this && watched->isWidgetType()) {
        auto *closing = static_cast<QWidget *>(watched);
        if (closing->isWindow() && closing->parentWidget() && closing->parentWidget()->window() == this)
            QTimer::singleShot(0, this, [this] {
                if (isVisible() && !QApplication::activeModalWidget())
                    NativeKeyboardFocus::requestActivation(this);
            });
    }
    // Keys of the popover itself; those of an open drop-down or menu of it stay with that popup.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this && !QApplication::activePopupWidget()) {
        auto *key = static_cast<QKeyEvent *>(event);
        m_keyboard = true;
        // In a text field the first Escape ends the editing (the application's rule); the next
        // one closes the popover.
        if (key->key() == Qt::Key_Escape && !NativeTextFocusFilter::editingWidget(QApplication::focusWidget())) {
            closeReturningFocus();
            return true;
        }
        if (menuKey(key))
            return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto *target = static_cast<QWidget *>(watched);
        if (target->window() == this)
            m_keyboard = false;
        // A click elsewhere in the main window, while none of the popover's dialogs is open; the
        // "更多" button toggles the popover itself. A click in another window of the app (the
        // desktop widget) closes it too, unless the popover has a dialog open.
        const bool onAnchor = m_anchor && (target == m_anchor || m_anchor->isAncestorOf(target));
        QWidget *window = target->window();
        if (onAnchor || ownedWindow(window))
            return false;
        if (window == m_mainWindow ? !QApplication::activeModalWidget() : !hasOpenDialog())
            close();
    }
    return false;
}

bool OrvMorePopover::ownedWindow(const QWidget *window) const
{
    for (const QWidget *widget = window; widget; widget = widget->parentWidget()) {
        if (widget == this)
            return true;
    }
    return false;
}

bool OrvMorePopover::hasOpenDialog() const
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [this](const QWidget *window) {
        return window != this && window->isVisible() && ownedWindow(window);
    });
}
