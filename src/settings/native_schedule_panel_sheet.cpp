/*
 * Shows the panel's rows, built from the model, and runs the dialogs opened over them: an editor
 * sheet, a deletion alert and an alert with the outcome of the reminder bell. Model signals,
 * palette changes and a renewed date ask for a rebuild through scheduleRefresh, and refresh
 * replaces the rows while keeping the keyboard focus by object name. Each dialog is held in a
 * member, and its finished handler acts only while that member still points to it, so a replaced
 * dialog cannot clear its successor's state. rememberOpener has to run before a dialog takes the
 * focus that returnToOpener later gives back.
 */
#include "settings/native_schedule_panel_sheet.h"

#include "controls/native_account_style.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_keyboard_focus.h"
#include "controls/native_pointer_feedback.h"
#include "controls/native_alert.h"
#include "controls/native_settings_sheet.h"
#include "model/orv_model.h"
#include "platform/native_day_change_notifier.h"
#include "settings/native_anniversary_editor.h"
#include "settings/native_calendar_editor.h"
#include "settings/native_display_color_editor.h"
#include "settings/native_reminder_scheduler.h"
#include "settings/native_schedule_panel_actions.h"
#include "settings/native_settings_text.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr int panelBodyFontSize = 12;
constexpr int panelTitleFontSize = 18;
constexpr int anniversaryTitleFontSize = 13;
constexpr int anniversaryDetailFontSize = 11;

} // namespace

// An empty calendar stands for a new category, whose id() is then "cal-new".
NativeSchedulePanelSheet::Editor NativeSchedulePanelSheet::Editor::forCalendar(std::optional<NativeCalendar> calendar)
{
    Editor editor;
    editor.kind = Kind::calendar;
    editor.calendar = std::move(calendar);
    return editor;
}

NativeSchedulePanelSheet::Editor
NativeSchedulePanelSheet::Editor::forAnniversary(std::optional<NativeAnniversary> anniversary)
{
    Editor editor;
    editor.kind = Kind::anniversary;
    editor.anniversary = std::move(anniversary);
    return editor;
}

NativeSchedulePanelSheet::Editor NativeSchedulePanelSheet::Editor::forDisplayColor(const QString &title,
                                                                                   const QString &key,
                                                                                   const QString &hex)
{
    Editor editor;
    editor.kind = Kind::displayColor;
    editor.title = title;
    editor.key = key;
    editor.hex = hex;
    return editor;
}

// Identifies the item being edited, so that setEditing can tell a repeated request from a
// different one. A category with id "7" gives "cal-7", a new anniversary gives "a-new" and a
// display colour gives its bare key. The prefixes keep a category and an anniversary apart even if
// their ids are equal.
QString NativeSchedulePanelSheet::Editor::id() const
{
    switch (kind) {
    case Kind::calendar:
        return u"cal-"_s + (calendar ? calendar->id : u"new"_s);
    case Kind::anniversary:
        return u"a-"_s + (anniversary ? anniversary->id : u"new"_s);
    case Kind::displayColor:
        return key;
    }
    return {};
}

NativeSchedulePanelSheet::NativeSchedulePanelSheet(NativeSchedulePanel panel, OrvModel *model, QWidget *parent)
    : NativeSchedulePanelSheet(panel, model, Options{}, parent)
{
}

// The scheduler is looked up when the returned function runs, so building a panel does not yet
// create it. The lambda captures nothing: once suspended, its coroutine needs only its own
// parameters, not the function object it was called through.
NativeSchedulePanelSheet::ReminderRefresh NativeSchedulePanelSheet::systemReminders()
{
    // The app's scheduler lives as long as the app: no wait of it outlives it.
    return [](QList<NativeAnniversary> anniversaries, bool requestAccess) -> QCoro::Task<bool> {
        co_return co_await NativeReminderScheduler::instance()->refresh(std::move(anniversaries), requestAccess);
    };
}

// The fonts, the date reference and the scroll area are set up before the closing refresh(), which
// uses m_scroll without a null check.
NativeSchedulePanelSheet::NativeSchedulePanelSheet(NativeSchedulePanel panel, OrvModel *model, Options options,
                                                   QWidget *parent)
    : QWidget(parent), m_panel(panel), m_model(model), m_options(std::move(options))
{
    // An option left empty falls back to the app's scheduler, so the bell has a function to call.
    if (!m_options.refreshReminders)
        m_options.refreshReminders = systemReminders();
    setObjectName(u"schedulePanel:"_s + rawValue(panel));
    setWindowTitle(title(panel));
    // Where ending editing parks the focus: it reads by the panel's title then.
    setFocusPolicy(Qt::ClickFocus);
    setAccessibleName(title(panel));
    QFont body = font();
    body.setPixelSize(panelBodyFontSize);
    setFont(body);
    m_panelTitleFont = NativeAccountStyle::sizedFont(body, panelTitleFontSize, QFont::DemiBold);
    m_anniversaryTitleFont = NativeAccountStyle::sizedFont(body, anniversaryTitleFontSize, QFont::DemiBold);
    m_anniversaryDetailFont = NativeAccountStyle::sizedFont(body, anniversaryDetailFontSize);
    // Upcoming anniversaries are counted from this stored moment, not from the clock, so a rebuild
    // alone never moves the day; renewDateReference does.
    m_dateReference = m_options.now ? m_options.now() : QDateTime::currentDateTime();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"panelScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows are the stops; the area only brings the focused one into view.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_scroll, 1);

    // The notifier is given the same clock function as the panel, so an injected time drives both.
    m_dayChanges = new NativeDayChangeNotifier({m_options.now, m_options.dayCheckInterval}, this);
    connect(m_dayChanges, &NativeDayChangeNotifier::dayChanged, this, &NativeSchedulePanelSheet::renewDateReference);
    // Becoming active again renews the date as well, which covers a day that changed while the app
    // was in the background.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            renewDateReference();
    });
    // Without a model nothing is connected and the upcoming list is empty. The signals can share
    // one braced list because their member pointers have the same type.
    if (m_model) {
        for (auto signal : {&OrvModel::calendarsChanged, &OrvModel::anniversariesChanged,
                            &OrvModel::preferencesChanged, &OrvModel::messageChanged})
            connect(m_model, signal, this, &NativeSchedulePanelSheet::scheduleRefresh);
    }
    // Called directly rather than scheduled, so the rows exist when the constructor returns.
    refresh();
}

NativeSchedulePanelSheet::~NativeSchedulePanelSheet() = default;

QString NativeSchedulePanelSheet::title(NativeSchedulePanel panel)
{
    return panel == NativeSchedulePanel::calendars ? u"日程设置"_s : u"纪念日"_s;
}

QList<NativeUpcomingAnniversaries::UpcomingAnniversary> NativeSchedulePanelSheet::upcomingAnniversaries() const
{
    if (!m_model)
        return {};
    return NativeUpcomingAnniversaries::ordered(m_model->anniversaries(), m_dateReference.date());
}

void NativeSchedulePanelSheet::renewDateReference()
{
    // The new moment is stored before the rebuild is requested, so the rebuilt rows count from the
    // new day.
    m_dateReference = m_options.now ? m_options.now() : QDateTime::currentDateTime();
    scheduleRefresh();
}

void NativeSchedulePanelSheet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The rows draw their colours from the palette.
    if (event->type() == QEvent::PaletteChange)
        scheduleRefresh();
}

void NativeSchedulePanelSheet::scheduleRefresh()
{
    m_refresh.schedule();
}

void NativeSchedulePanelSheet::refresh()
{
    // The rows are few; they are built afresh from the model. The keyboard stays where it was.
    QWidget *old = m_scroll->widget();
    // The window's own focus widget stays known while another window, such as an editor sheet, is
    // active; QApplication::focusWidget() would then point into that window.
    QWidget *focused = window()->focusWidget();
    // Only a control inside the old rows loses the focus through the rebuild. Focus elsewhere in
    // the window is left alone, and on the first refresh there are no old rows to hold it.
    const bool held = old && focused && old->isAncestorOf(focused);
    const QString name = held ? focused->objectName() : QString();
    const NativePointerFeedback *feedback = held ? NativePointerFeedback::of(focused) : nullptr;
    const bool ring = feedback && feedback->isFocusRingShown();
    QWidget *rows = buildRows();
    // takeWidget() hands ownership back, so the old rows have to be deleted here; on the first
    // refresh it returns null, which delete accepts. `focused` may dangle from this point on,
    // which is why its name and ring state were read earlier.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(rows);
    if (held) {
        QWidget *again = controlNamed(name);
        // The reason repeats how the focus was held before: a mouse reason if no ring was showing,
        // another one if it was.
        again->setFocus(ring ? Qt::OtherFocusReason : Qt::MouseFocusReason);
        m_scroll->ensureWidgetVisible(again);
    }
}

// Searches the current rows first and then the whole panel, which also reaches controls outside
// the scroll area. An empty name, or a control that is missing or hidden, gives m_add, so the
// focus still has a place to go after the row that held it was deleted.
QWidget *NativeSchedulePanelSheet::controlNamed(const QString &name) const
{
    QWidget *form = m_scroll->widget();
    QWidget *found = form && !name.isEmpty() ? form->findChild<QWidget *>(name) : nullptr;
    if (!found && !name.isEmpty())
        found = findChild<QWidget *>(name);
    return found && found->isVisible() ? found : m_add;
}

void NativeSchedulePanelSheet::rememberOpener()
{
    // Only where the keyboard is in use: a click leaves the focus to Qt.
    QWidget *focused = QApplication::focusWidget();
    const NativePointerFeedback *feedback = focused ? NativePointerFeedback::of(focused) : nullptr;
    // The name is kept instead of the pointer because refresh() deletes the row widgets.
    // isAncestorOf() stops at window borders, so a control in a dialog opened over the panel does
    // not count. An empty name makes returnToOpener do nothing.
    m_opener = focused && isAncestorOf(focused) && feedback && feedback->isFocusRingShown() ? focused->objectName()
                                                                                            : QString();
}

void NativeSchedulePanelSheet::returnToOpener()
{
    // The rows may be rebuilt (a saved change) before the panel is active again: the control is
    // looked up by its name when the keyboard comes back.
    const QString name = std::exchange(m_opener, QString());
    // The stored name has already been taken out, so a second call has nothing to return to. The
    // QPointer covers a panel destroyed before the callback runs.
    if (!name.isEmpty())
        NativeKeyboardFocus::give(window(), [self = QPointer(this), name]() -> QWidget * {
            return self ? self->controlNamed(name) : nullptr;
        });
}

// Editors

QWidget *NativeSchedulePanelSheet::makeEditor(const Editor &editor)
{
    using namespace NativeSchedulePanelActions;
    // The save callbacks copy this pointer and the original record, never `this`, so a save in
    // progress does not depend on the panel.
    const QPointer<OrvModel> model = m_model;
    switch (editor.kind) {
    case Editor::Kind::calendar: {
        const std::optional<NativeCalendar> original = editor.calendar;
        return new NativeCalendarEditor(original, [model, original](QString name, QString color) {
            return saveCalendar(model, original, std::move(name), std::move(color));
        });
    }
    case Editor::Kind::anniversary: {
        const std::optional<NativeAnniversary> original = editor.anniversary;
        // Without an injected clock the editor receives a null date, not the panel's stored day.
        const QDate today = m_options.now ? m_options.now().date() : QDate();
        return new NativeAnniversaryEditor(
            original,
            [model, original](QJsonObject fields) { return saveAnniversary(model, original, std::move(fields)); },
            nullptr, today);
    }
    case Editor::Kind::displayColor: {
        const QString key = editor.key;
        return new NativeDisplayColorEditor(editor.title, editor.hex, [model, key](QString hex) {
            return saveDisplayColor(model, key, std::move(hex));
        });
    }
    }
    return nullptr;
}

void NativeSchedulePanelSheet::setEditing(std::optional<Editor> editor)
{
    // Asking again for the item already open, such as "cal-new" twice, keeps its sheet and
    // whatever was typed there.
    if (editor && m_sheet && m_sheet->id() == editor->id())
        return;
    if (m_sheet) {
        NativeSettingsSheet *previous = m_sheet;
        // Cleared before close(), because closing a dialog emits finished: the handler below would
        // otherwise still match, reset m_editing and send the focus back while a replacement is
        // about to open.
        m_sheet = nullptr;
        previous->close();
    }
    m_editing = editor;
    if (!editor)
        return;
    // Has to come before open(), which moves the focus into the sheet.
    rememberOpener();
    QWidget *content = makeEditor(*editor);
    auto *sheet = new NativeSettingsSheet(editor->id(), content, m_model, this);
    sheet->setWindowTitle(title(m_panel));
    m_sheet = sheet;
    // Each editor asks to be closed when it saved or the user cancelled.
    const auto close = [sheet] { sheet->close(); };
    // The content is known here only as a QWidget, so the cast finds the class whose
    // dismissRequested to connect. With the sheet as context object, the connection ends with it
    // and the captured raw pointer is not used afterwards.
    if (auto *calendar = qobject_cast<NativeCalendarEditor *>(content))
        connect(calendar, &NativeCalendarEditor::dismissRequested, sheet, close);
    else if (auto *anniversary = qobject_cast<NativeAnniversaryEditor *>(content))
        connect(anniversary, &NativeAnniversaryEditor::dismissRequested, sheet, close);
    else if (auto *color = qobject_cast<NativeDisplayColorEditor *>(content))
        connect(color, &NativeDisplayColorEditor::dismissRequested, sheet, close);
    // finished arrives for a save and a cancel alike, so the editing state is cleared in this one
    // place.
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_sheet == sheet) {
            m_sheet = nullptr;
            m_editing.reset();
            returnToOpener();
        }
    });
    sheet->open();
}

// Deletion

void NativeSchedulePanelSheet::setDeleting(std::optional<Editor> item)
{
    if (m_deletionAlert) {
        NativeAlert *previous = m_deletionAlert;
        // Detached before it is closed, as in setEditing, so the old alert's finished handler
        // leaves the new item alone.
        m_deletionAlert = nullptr;
        previous->close();
    }
    m_deleting = item;
    if (!item)
        return;
    // The message follows the panel, not the item.
    const QString message = m_panel == NativeSchedulePanel::calendars ? u"删除类型不会删除已有事项。"_s
                                                                      : u"这个纪念日和它的提醒将不再显示。"_s;
    rememberOpener();
    auto *alert = new NativeAlert(u"确认删除？"_s, message, u"删除"_s, u"取消"_s, this);
    alert->setObjectName(u"deletionAlert"_s);
    m_deletionAlert = alert;
    // The handler carries its own copy of the item, so the deletion does not depend on m_deleting,
    // which the finished handler resets.
    connect(alert, &QDialog::accepted, this, [this, remembered = *item] { runDeletion(remembered); });
    connect(alert, &QDialog::finished, this, [this, alert] {
        if (m_deletionAlert == alert) {
            m_deletionAlert = nullptr;
            m_deleting.reset();
            returnToOpener();
        }
    });
    // open() returns at once, so the user's answer comes only through the signals connected above.
    alert->open();
}

// The returned tasks are dropped on purpose: a QCoro task starts when it is called and runs on
// without its handle. Their result is therefore not seen here, and a deletion that deleteCalendar
// turns down ends without a word from this method. A display colour matches neither branch, so
// nothing is deleted for it.
void NativeSchedulePanelSheet::runDeletion(Editor item)
{
    using namespace NativeSchedulePanelActions;
    if (item.kind == Editor::Kind::calendar && item.calendar)
        deleteCalendar(m_model, *item.calendar);
    else if (item.kind == Editor::Kind::anniversary && item.anniversary)
        deleteAnniversary(m_model, *item.anniversary);
}

QMenu *NativeSchedulePanelSheet::makeCalendarMenu(const NativeCalendar &calendar)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(u"calendarMenu"_s);
    // Read by the name of the button that opens it.
    menu->setAccessibleName(calendar.name + u"的操作"_s);
    // A new menu is made on each call with the panel as parent; without this attribute closed
    // menus would pile up until the panel is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *edit = menu->addAction(u"编辑"_s);
    // The action holds a copy of the category, so it stays usable if the rows are rebuilt while
    // the menu is open.
    connect(edit, &QAction::triggered, this, [this, calendar] { setEditing(Editor::forCalendar(calendar)); });
    const std::optional<NativeCalendar> current = m_model ? m_model->defaultCalendar() : std::nullopt;
    // The default category gets only the edit action. This reflects the moment the menu is built;
    // deleteCalendar checks the default again when it runs.
    if (current && current->id == calendar.id)
        return menu;
    QAction *makeDefault = menu->addAction(u"设为默认"_s);
    connect(makeDefault, &QAction::triggered, this,
            [model = m_model, calendar] { NativeSchedulePanelActions::setDefaultCalendar(model, calendar); });
    QAction *remove = menu->addAction(u"删除"_s);
    connect(remove, &QAction::triggered, this, [this, calendar] { setDeleting(Editor::forCalendar(calendar)); });
    return menu;
}

// The bell

orv::GuardedTask<> NativeSchedulePanelSheet::notifyReminders()
{
    // A second press during a run ends here. The flag is set before the first wait, so two runs of
    // one panel cannot overlap.
    if (m_notifying)
        co_return;
    // The bell is disabled while it runs: the keyboard comes back to it when the outcome closes.
    rememberOpener();
    // The function and the list are copied into the coroutine before the wait, so both stay valid
    // until it resumes, whatever changes in the model meanwhile.
    const ReminderRefresh refreshReminders = m_options.refreshReminders;
    const QList<NativeAnniversary> anniversaries = m_model ? m_model->anniversaries() : QList<NativeAnniversary>();
    m_notifying = true;
    m_bell->setEnabled(false);
    // Stays false, which leads to deniedText, unless the refresh answers true. With the app's
    // scheduler, true does not mean that a reminder was made: an empty list of anniversaries also
    // gives true once notifications are allowed.
    bool allowed = false;
    if (refreshReminders)
        allowed = co_await refreshReminders(anniversaries, true);
    // The flag and the button are restored before the alert opens, because a disabled bell could
    // not take the focus back when the alert closes.
    m_notifying = false;
    m_bell->setEnabled(true);
    m_permissionMessage = allowed ? allowedText : deniedText;
    showPermissionAlert();
}

void NativeSchedulePanelSheet::showPermissionAlert()
{
    // Deleting a visible dialog does not emit finished, so an earlier alert goes without resetting
    // m_permissionMessage, which the caller has just set for the new one.
    delete m_permissionAlert.data();
    auto *alert = new NativeAlert(u"通知提醒"_s, m_permissionMessage.value_or(QString()), QString(), u"好"_s, this);
    alert->setObjectName(u"permissionAlert"_s);
    m_permissionAlert = alert;
    connect(alert, &QDialog::finished, this, [this, alert] {
        // Closing the alert also drops the message, so notifyReminders has to set it anew before
        // each alert.
        if (m_permissionAlert == alert) {
            m_permissionAlert = nullptr;
            m_permissionMessage.reset();
            returnToOpener();
        }
    });
    alert->open();
}
