#pragma once

// The controller of the desktop widget: whether the widget is wanted (the user setting
// "native-desktop-widget-enabled"), whether its window exists, and where it stands on the screen.
// The window exists and is shown while the setting is on and a user is signed in.
//
// The window itself is made by a factory that the desktop widget installs; without one the
// controller keeps only its setting and shows nothing.
//
// It also holds, in memory only, the unsaved drafts of the board of an account whose session the
// service refused (the window and its board go with the profile): a board made for that account
// takes them back; another account signing in, a chosen sign-out or the account's deletion drops
// them.

#include "widget/desktop_widget_board.h"
#include "widget/desktop_widget_placement.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class OrvModel;
class QSettings;

class NativeDesktopWidgetController final : public QObject
{
    Q_OBJECT
public:
    // The key of the user setting.
    static const QString enabledKey;
    // The widest the widget's column gets.
    static constexpr int maximumWidth = DesktopWidgetPlacement::maximumWidth;

    // Makes the widget window for the controller and the model; it is shown by the controller.
    using WindowFactory = std::function<QWidget *(NativeDesktopWidgetController &controller, OrvModel &model)>;

    // Reads the setting from the app's QSettings; keeps no model and shows nothing yet.
    explicit NativeDesktopWidgetController(QObject *parent = nullptr);
    // Closes the widget window.
    ~NativeDesktopWidgetController() override;

    // The setting's value as stored: a stored Bool wins (QSettings' INI files give one back as the
    // text "true" or "false"); anything else, a missing value included, means on.
    static bool enabledFromSetting(const QVariant &stored);
    static bool readEnabled(const QSettings &settings);

    bool isEnabled() const { return m_isEnabled; }
    // Changes and stores the setting, then shows or hides the widget; the current value changes
    // nothing and writes nothing.
    void setEnabled(bool enabled);

    DesktopWidgetInsets insets() const { return m_insets; }
    // The widget window while it is shown.
    QWidget *window() const { return m_window; }

    void setWindowFactory(WindowFactory factory);
    // While held, a wanted window that does not exist yet is not built; releasing the hold builds
    // it. The app holds it at its start until the main window has painted the signed-in screen.
    void setWindowHeld(bool held);
    bool isWindowHeld() const { return m_windowHeld; }

    // Keeps the drafts of the board of the account `owner`, replacing whatever was kept.
    void keepBoardDrafts(const OrvAccountIdentity &owner, DesktopWidgetBoard::SlotDrafts drafts);
    // The drafts kept, when the model's session continues their account (OrvModel::continuesAccount);
    // whatever was kept is dropped either way.
    DesktopWidgetBoard::SlotDrafts takeBoardDrafts();
    bool holdsKeptDrafts() const { return m_keptDrafts.has_value(); }

    // Follows `model`'s profile (held weakly) and re-evaluates the visibility; for the model it
    // already follows it only re-evaluates.
    void connect(OrvModel *model);

    // Puts the window at the left edge of its screen's free area with the screen's full height
    // (see DesktopWidgetPlacement), and records the insets of the screen's top and bottom bars.
    // Nothing without a window or without a screen; values that did not change are not written.
    void fitToScreen();

Q_SIGNALS:
    void isEnabledChanged(bool enabled);
    void insetsChanged();
    void windowChanged();
    // Drafts were kept, or what was kept was taken or dropped.
    void keptDraftsChanged();

private:
    void profilePresenceChanged();
    void updateVisibility();

    bool m_isEnabled = true;
    DesktopWidgetInsets m_insets;
    QPointer<OrvModel> m_model;
    QMetaObject::Connection m_profileConnection;
    std::optional<bool> m_profilePresent;
    WindowFactory m_windowFactory;
    bool m_windowHeld = false;
    QPointer<QWidget> m_window;
    struct KeptDrafts
    {
        OrvAccountIdentity owner;
        DesktopWidgetBoard::SlotDrafts drafts;
    };
    std::optional<KeptDrafts> m_keptDrafts;
};
