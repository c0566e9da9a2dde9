// The root view: construction, routing, the window title and the message banner.

#include "shell/orv_root.h"

#include "account/orv_sign_in_view.h"
#include "controls/native_accessible_roles.h"
#include "controls/native_keyboard_focus.h"
#include "controls/native_notification_center.h"
#include "controls/native_pointer_feedback.h"
#include "model/cancellable_sleep.h"
#include "model/orv_model.h"
#include "platform/native_appearance.h"
#include "shell/native_mac_text_focus_delegate.h"
#include "widget/native_desktop_widget_controller.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

const QString OrvRoot::signedOutTitle = QStringLiteral("岚序手账");

OrvRoot::OrvRoot(OrvModel *model, NativeDesktopWidgetController *desktopWidget,
                 NativeMacTextFocusDelegate *desktopDelegate, QWidget *parent)
    : OrvRoot(model, desktopWidget, desktopDelegate, Options{}, parent)
{
}

OrvRoot::OrvRoot(OrvModel *model, NativeDesktopWidgetController *desktopWidget,
                 NativeMacTextFocusDelegate *desktopDelegate, Options options, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_desktopWidget(desktopWidget)
    , m_desktopDelegate(desktopDelegate)
    , m_scene(options.scene)
    , m_followsWindow(options.scene == nullptr)
    , m_refreshInterval(options.refreshInterval)
    , m_sleep(options.sleep ? std::move(options.sleep) : Sleep(orv::sleepFor))
{
    if (!m_model || !m_desktopWidget || !m_desktopDelegate)
        qFatal("OrvRoot needs the model, the desktop widget controller and the application delegate");
    m_mainScreen = new MainScreenState(m_model, std::move(options.mainScreen), this);
    registerMainScreenParts(m_mainScreen->screenSlots());
    m_mainScreen->operations().focusMessage = [this](Qt::FocusReason reason) { return focusBanner(reason); };
    if (!m_scene)
        m_scene = new ScenePhase(this);

    setObjectName(QStringLiteral("orvRoot"));
    // Ending text editing moves the focus here (the window's focus sink), never into a field.
    setFocusPolicy(Qt::ClickFocus);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("screens"));
    m_restorationScreen = makeRestorationScreen();
    m_stack->addWidget(m_restorationScreen);
    m_banner = makeMessageBanner();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_banner);

    for (auto signal : {&OrvModel::profileChanged, &OrvModel::restoringSessionChanged, &OrvModel::messageChanged,
                        &OrvModel::busyChanged})
        connect(m_model, signal, this, [this] { m_update.schedule(); });
    // A session that ends leaves the schedule at once, before what goes with it closes (this
    // connection comes first): the "更多" popover that asked for a deletion hides as the session
    // ends, and the window manager hands the keyboard back to the main window, which must hold the
    // sign-in form's field by then, not "更多".
    connect(m_model, &OrvModel::profileChanged, this, [this] {
        if (m_screen == Screen::schedule && !m_model->profile())
            updateFromModel();
    });
    connect(m_scene, &ScenePhase::phaseChanged, this, &OrvRoot::scenePhaseChanged);
    connect(NativeAppearance::instance(), &NativeAppearance::colorSchemeChanged, this, &OrvRoot::applyColorScheme);

    applyColorScheme();
    updateFromModel();
}

OrvRoot::~OrvRoot()
{
    if (m_loopStop)
        m_loopStop->request_stop();
}

QFrame *OrvRoot::makeMessageBanner()
{
    auto *banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("messageBanner"));
    // Read as an alert, by its message: a screen reader speaks it as it shows.
    NativeAccessibleRoles::markAlert(banner);
    // A solid, slightly translucent bar stands in for the blurred material.
    banner->setAutoFillBackground(true);

    m_bannerLabel = new QLabel(banner);
    m_bannerLabel->setObjectName(QStringLiteral("messageLabel"));
    m_bannerLabel->setTextFormat(Qt::PlainText);
    m_bannerLabel->setWordWrap(true);
    m_bannerLabel->setFont(ScheduleMetrics::systemFont(10, QFont::Normal));
    m_bannerLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto *close = new QPushButton(QStringLiteral("关闭"), banner);
    m_bannerClose = close;
    close->setObjectName(QStringLiteral("dismissMessageButton"));
    close->setFocusPolicy(Qt::TabFocus);
    nativePointerFeedback(close);
    connect(close, &QPushButton::clicked, this, [this] { m_model->setMessage(std::nullopt); });

    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    row->addWidget(m_bannerLabel, 1, Qt::AlignVCenter);
    row->addWidget(close, 0, Qt::AlignVCenter);

    banner->hide();
    return banner;
}

OrvRoot::Screen OrvRoot::route(bool profilePresent, bool restoringSession)
{
    if (profilePresent)
        return Screen::schedule;
    if (!restoringSession)
        return Screen::signIn;
    return Screen::restoration;
}

QString OrvRoot::title(Screen screen)
{
    return screen == Screen::signIn ? signedOutTitle : QString();
}

MainScreenContext OrvRoot::mainScreenContext() const
{
    MainScreenContext context = m_mainScreen->context();
    context.desktopWidget = m_desktopWidget;
    return context;
}

QWidget *OrvRoot::currentScreen() const
{
    return m_stack->currentWidget();
}

void OrvRoot::updateFromModel()
{
    m_update.clear();
    const std::optional<OrvProfile> &profile = m_model->profile();
    const std::optional<QString> &message = m_model->message();

    const Screen previous = m_screen;
    m_screen = route(profile.has_value(), m_model->restoringSession());
    // A session that ended (signed out, refused, the account deleted) leaves the keyboard on the
    // sign-in form's first empty field, where the user goes on; it goes there straight from the
    // schedule, with nothing of the screen that goes taking it on the way.
    const bool sessionEnded = previous == Screen::schedule && m_screen == Screen::signIn;
    if (QWidget *focus = window()->focusWidget(); sessionEnded && focus && currentScreen()->isAncestorOf(focus))
        focus->clearFocus();
    QWidget *page = nullptr;
    switch (m_screen) {
    case Screen::schedule:
        page = tasks(*profile);
        break;
    case Screen::signIn:
        page = signInScreen();
        break;
    case Screen::restoration:
        page = m_restorationScreen;
        break;
    }
    if (m_stack->indexOf(page) < 0)
        m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    if (sessionEnded)
        static_cast<OrvSignInView *>(page)->flow()->focusFirstEmptyField();
    const QString screenTitle = title(m_screen);
    window()->setWindowTitle(screenTitle);
    // Assistive technology reads the window and its content by the name the title bar shows: the
    // screen's title, else the product's name, which the title bar shows then.
    const QString shownTitle = screenTitle.isEmpty() ? signedOutTitle : screenTitle;
    setAccessibleName(shownTitle);
    if (window() != this)
        window()->setAccessibleName(shownTitle);

    // The sign-in screens show the message in place; the banner serves the other two.
    const bool banner = message.has_value() && (profile.has_value() || m_model->restoringSession());
    if (banner)
        m_bannerLabel->setText(*message);
    m_banner->setVisible(banner);
    announceBanner(banner ? *message : QString());

    m_retryButton->setVisible(!m_model->busy() && message.has_value());

    updateRefreshLoop();
}

bool OrvRoot::focusBanner(Qt::FocusReason reason)
{
    // The banner shows the model's latest message first.
    updateFromModel();
    if (!m_banner->isVisible())
        return false;
    NativeKeyboardFocus::give(m_bannerClose, reason);
    return true;
}

void OrvRoot::announceBanner(const QString &shown)
{
    if (shown == m_bannerAnnounced)
        return;
    m_bannerAnnounced = shown;
    // The banner reads as its message, and a new one is announced as the sign-in notices are.
    m_banner->setAccessibleName(shown);
    if (!shown.isEmpty())
        NativeNotificationCenter::defaultCenter()->announce(m_banner);
}

void OrvRoot::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyColorScheme();
    QWidget::changeEvent(event);
}
