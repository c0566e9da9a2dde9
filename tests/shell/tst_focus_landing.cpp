// Where the keyboard goes when the screen changes under it, and the way it takes: after a backup
// that cannot be read it rests beside the message that says so; after a password reset and when
// a session ends it is in the sign-in form's first empty field, straight from where it was (an
// account deletion's too, from the dialog that asked); after a failed submit no field holds it; a
// failed entry's "重试" follows its row; closing a dialog over a settings panel, or asking for a
// code on the phone change, brings it straight back without passing through another control; a
// control of a settings panel under an open editor does nothing, so the editor keeps what was
// typed; and the sign-in form's text links keep their ring clear of their text.

#include "account/orv_sign_in_view.h"
#include "app_window.h"
#include "controls/native_interactive_plain_button_style.h"
#include "controls/native_keyboard_focus.h"
#include "controls/native_settings_sheet.h"
#include "controls/native_pointer_feedback.h"
#include "main/day_plan/day_plan_editing.h"
#include "main/day_plan/inline_entry.h"
#include "main/day_plan/orv_plan_card.h"
#include "main/day_plan/orv_queued_task_row.h"
#include "main/state/day_plan_edit_state.h"
#include "main/state/header_state.h"
#include "settings/native_schedule_panel_sheet.h"
#include "support/keyboard.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonObject>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

using namespace Qt::StringLiterals;
namespace keyboard = orvtest::keyboard;
using orvtest::AppWindow;

namespace {

QString focusName()
{
    return AppWindow::focusName();
}

// Every widget that takes the keyboard, in order, from now on (with the screen the root showed
// then, when there is a root).
struct FocusPath
{
    explicit FocusPath(const OrvRoot *root = nullptr)
    {
        QObject::connect(qApp, &QApplication::focusChanged, &guard, [this, root](QWidget *, QWidget *now) {
            if (!now)
                return;
            taken << now->objectName();
            if (NativeKeyboardFocus::isTextField(now))
                fields << now->objectName();
            screens << (root ? root->screen() : OrvRoot::Screen::restoration);
        });
    }

    QStringList takenOn(OrvRoot::Screen screen) const
    {
        QStringList names;
        for (qsizetype i = 0; i < taken.size(); ++i) {
            if (screens.at(i) == screen)
                names << taken.at(i);
        }
        return names;
    }

    QObject guard;
    QStringList taken;
    QStringList fields; // those of `taken` that are text fields
    QList<OrvRoot::Screen> screens;
};

bool ringShown(const QWidget *widget)
{
    const NativePointerFeedback *feedback = widget ? NativePointerFeedback::of(widget) : nullptr;
    return feedback && feedback->isFocusRingShown();
}

// Opens "更多" from the keyboard and walks down to the entry titled `title`.
bool moreAt(const QString &title)
{
    keyboard::press(Qt::Key_F, Qt::ControlModifier);
    if (!keyboard::tabTo(u"moreButton"_s) || !keyboard::press(Qt::Key_Return))
        return false;
    if (!orvtest::waitUntil([] { return focusName() == u"moreItem:截图"_s; }))
        return false;
    for (int i = 0; i < 10 && focusName() != u"moreItem:"_s + title; ++i)
        keyboard::press(Qt::Key_Down);
    return focusName() == u"moreItem:"_s + title;
}

OrvSignInView *signInView(const AppWindow &app)
{
    return app.find<OrvSignInView>(u"publicAuthentication"_s);
}

} // namespace

class TestFocusLanding : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_settings;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        orvtest::useTestSettings(m_settings);
    }

    // A backup that cannot be read, chosen from "更多" by keys: the banner says so and the
    // keyboard rests on its "关闭", ring shown, from where Tab and Shift+Tab go on.
    void unreadableBackupLeavesTheKeyboardBesideItsMessage()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath(u"backup.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[1, 2, 3]");
        file.close();

        AppWindow app;
        QVERIFY(app.start());
        QVERIFY(moreAt(u"导入旧版备份…"_s));
        keyboard::press(Qt::Key_Return);
        QFileDialog *dialog = nullptr;
        QVERIFY(orvtest::waitUntil([&] {
            dialog = app.find<QFileDialog>(u"legacyBackupFileDialog"_s);
            return dialog && dialog->isVisible();
        }));
        // The file's path typed where the dialog's keyboard is, and Return.
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"fileNameEdit"_s, orvtest::patienceMs);
        keyboard::type(file.fileName());
        keyboard::press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(app.find(u"messageBanner"_s)->isVisible(), orvtest::patienceMs);
        QCOMPARE(app.find<QLabel>(u"messageLabel"_s)->text(),
                 LegacyMigrationPreview::Failure(LegacyMigrationPreview::Failure::invalid).errorDescription());
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"dismissMessageButton"_s, orvtest::patienceMs);
        QVERIFY(app.window.isActiveWindow());
        QTRY_VERIFY_WITH_TIMEOUT(ringShown(QApplication::focusWidget()), orvtest::patienceMs);
        // The importer is gone: keys reach the main window again.
        QVERIFY(!QApplication::activeModalWidget());
        keyboard::press(Qt::Key_Backtab);
        QVERIFY(focusName() != u"dismissMessageButton"_s && QApplication::focusWidget()->window() == &app.window);
        keyboard::press(Qt::Key_Tab);
        QCOMPARE(focusName(), u"dismissMessageButton"_s);
    }

    // The session ends while the schedule is shown: the keyboard goes straight to the sign-in
    // form's first empty field (the account, empty after a restored session), with no other
    // control of the window taking it on the way.
    void endedSessionLeavesTheKeyboardInTheFirstEmptyField_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("refused by the service") << u"expired"_s;
        QTest::newRow("signed out from 更多") << u"signed out"_s;
        QTest::newRow("account deleted") << u"deleted"_s;
    }
    void endedSessionLeavesTheKeyboardInTheFirstEmptyField()
    {
        QFETCH(QString, how);
        AppWindow app;
        QVERIFY(app.start());
        QVERIFY(keyboard::tabTo(u"planCardAddButton"_s));
        std::unique_ptr<FocusPath> path;
        if (how == u"expired"_s) {
            path = std::make_unique<FocusPath>(app.root);
            app.service().scriptNext("GET", u"v1/tasks"_s, orvtest::failureReply(401, u"登录已过期"_s));
            orvtest::await(app.model().refresh());
        } else if (how == u"signed out"_s) {
            QVERIFY(moreAt(u"退出账号"_s));
            path = std::make_unique<FocusPath>(app.root);
            keyboard::press(Qt::Key_Return);
        } else {
            QVERIFY(moreAt(u"信息管理"_s));
            keyboard::press(Qt::Key_Return);
            QVERIFY(keyboard::tabTo(u"openAccountDeletionButton"_s));
            keyboard::press(Qt::Key_Return);
            QVERIFY(keyboard::tabTo(u"deletionPasswordField"_s));
            keyboard::type(orvtest::ServiceFixture::password);
            QVERIFY(keyboard::tabTo(u"deleteAccountButton"_s));
            keyboard::press(Qt::Key_Return);
            QVERIFY(orvtest::waitUntil([] { return focusName() == u"deletionAlertConfirm"_s
                                                   || focusName() == u"deletionAlertCancel"_s; }));
            QVERIFY(keyboard::tabTo(u"deletionAlertConfirm"_s, 4));
            path = std::make_unique<FocusPath>(app.root);
            keyboard::press(Qt::Key_Return);
        }
        QTRY_COMPARE_WITH_TIMEOUT(app.root->screen(), OrvRoot::Screen::signIn, orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"authAccountField"_s, orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(app.window.isActiveWindow(), orvtest::patienceMs);
        QCOMPARE(focusName(), u"authAccountField"_s);
        // From the last key pressed the field is the only thing that took the keyboard: not the
        // control that opened what asked (更多), nor anything else of the schedule. (A deletion
        // waits for its answer in the "更多" popover, where the keyboard was; a sign-out waits
        // on "更多", where it goes back should the sign-out fail.)
        QStringList taken = how == u"signed out"_s ? path->takenOn(OrvRoot::Screen::signIn) : path->taken;
        taken.removeAll(u"morePopover"_s);
        QVERIFY2(taken == QStringList{u"authAccountField"_s}, qPrintable(path->taken.join(u", "_s)));
    }

    // A password reset that succeeds: password mode, with its notice, and the keyboard in the
    // first empty field: the account when none was typed, else the new password's field.
    void resetLeavesTheKeyboardInTheFirstEmptyField_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("field");
        QTest::newRow("no account typed") << QString() << u"authAccountField"_s;
        QTest::newRow("account typed") << u"alice"_s << u"authPasswordField"_s;
    }
    void resetLeavesTheKeyboardInTheFirstEmptyField()
    {
        QFETCH(QString, account);
        QFETCH(QString, field);
        AppWindow app;
        QVERIFY(app.start(false));
        SignInFlow *flow = signInView(app)->flow();
        flow->setAccount(account);
        flow->switchAuthMode(LoginMode::reset, true);
        const QString phone = orvtest::ServiceFixture::phone;
        flow->setPhone(phone);
        orvtest::await(flow->requestAuthCode(phone, u"reset"_s));
        QVERIFY(!app.service().lastCode(phone, u"reset"_s).isEmpty());
        flow->setCode(app.service().lastCode(phone, u"reset"_s));
        app.find(u"authPasswordField"_s)->setFocus(Qt::TabFocusReason);
        keyboard::type(u"new-password-1"_s);
        QVERIFY(keyboard::tabTo(u"authConfirmField"_s));
        keyboard::type(u"new-password-1"_s);
        QCOMPARE(flow->confirmPassword(), u"new-password-1"_s);
        QVERIFY(keyboard::tabTo(u"authSubmitButton"_s));
        FocusPath path;
        keyboard::press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(flow->mode() == LoginMode(LoginMode::password), orvtest::patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), field, orvtest::patienceMs);
        QVERIFY(app.find(u"authNoticeGeneral"_s)->isVisible());
        // No other field held the keyboard on the way there.
        QVERIFY2(path.fields == QStringList{field}, qPrintable(path.taken.join(u", "_s)));
    }

    // A sign-in that fails, submitted with Return on "登录": while it runs and once its message
    // shows, no field holds the keyboard (typing would replace the account); it rests on the form,
    // from where Tab goes on.
    void failedSubmitLeavesNoFieldHoldingTheKeyboard()
    {
        AppWindow app;
        QVERIFY(app.start(false));
        QVERIFY(keyboard::tabTo(u"authAccountField"_s));
        keyboard::type(u"demo"_s);
        QVERIFY(keyboard::tabTo(u"authPasswordField"_s));
        keyboard::type(u"wrong-password"_s);
        QVERIFY(keyboard::tabTo(u"authSubmitButton"_s));
        FocusPath path;
        keyboard::press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(app.find(u"authNoticeCredentials"_s)->isVisible(), orvtest::patienceMs);
        QTRY_VERIFY_WITH_TIMEOUT(!app.model().busy() && app.find(u"authSubmitButton"_s)->isEnabled(),
                                 orvtest::patienceMs);
        QVERIFY2(path.fields.isEmpty(), qPrintable(path.taken.join(u", "_s)));
        QVERIFY(!NativeKeyboardFocus::isTextField(QApplication::focusWidget()));
        QCOMPARE(signInView(app)->flow()->account(), u"demo"_s);
        keyboard::press(Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == &app.window);
    }

    // A failed entry's "重试" follows its row in Tab order, before the daily summary.
    void retryFollowsItsRow()
    {
        AppWindow app;
        QVERIFY(app.start());
        auto *daily = app.find<OrvPlanCard>(u"planCard_daily"_s);
        InlineEntry *entry = DayPlanEditing::of(app.context)->inlineEntry();
        app.service().scriptNext("POST", u"v1/tasks"_s, orvtest::failureReply(500, u"服务出错"_s));
        entry->openInline(InlineTarget{PlanScope::daily, app.context.period(PlanScope::daily)});
        app.context.dayPlanEdit->setInlineText(u"晨会"_s);
        entry->commitInline(false);
        QVERIFY(orvtest::waitUntil(
            [&] { return !daily->queuedRows().isEmpty() && daily->queuedRows().first()->retryButton(); }));
        OrvQueuedTaskRow *row = daily->queuedRows().first();
        daily->setCurrentIndex(0, true);
        QTRY_VERIFY_WITH_TIMEOUT(row->hasFocus(), orvtest::patienceMs);
        keyboard::press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), row->retryButton());
        keyboard::press(Qt::Key_Tab);
        QCOMPARE(focusName(), u"summaryField"_s);
        keyboard::press(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), row->retryButton());
        keyboard::press(Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(row));
    }

    // Closing a dialog over a settings panel brings the keyboard straight back to the control that
    // opened it: neither the main window nor another control of the panel takes it on the way.
    void dialogsOverThePanelGiveTheKeyboardStraightBack_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("opener");
        QTest::newRow("anniversary editor") << u"纪念日"_s << u"anniversaryRow:a1"_s;
        QTest::newRow("确认删除？") << u"日程设置"_s << u"calendarMenuButton:c2"_s;
    }
    void dialogsOverThePanelGiveTheKeyboardStraightBack()
    {
        QFETCH(QString, entry);
        QFETCH(QString, opener);
        AppWindow app;
        app.alice().anniversaries.append(orvtest::anniversaryJson(u"a1"_s, u"Anna"_s, 4, 12));
        app.alice().calendars.append(
            QJsonObject{{u"id"_s, u"c1"_s}, {u"name"_s, u"工作"_s}, {u"color"_s, u"#ca3b38"_s}, {u"version"_s, 1}});
        app.alice().calendars.append(
            QJsonObject{{u"id"_s, u"c2"_s}, {u"name"_s, u"家庭"_s}, {u"color"_s, u"#288b52"_s}, {u"version"_s, 1}});
        QVERIFY(app.start());
        QVERIFY(moreAt(entry));
        keyboard::press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(app.find(u"moreSchedulePanel"_s), orvtest::patienceMs);
        QVERIFY(keyboard::tabTo(opener));
        QWidget *popover = app.find(u"morePopover"_s);
        if (opener.startsWith(u"anniversaryRow"_s)) {
            keyboard::press(Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"anniversaryNameField"_s, orvtest::patienceMs);
        } else {
            keyboard::press(Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), orvtest::patienceMs);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            for (QAction *action : menu->actions()) {
                if (action->text() == u"删除"_s)
                    menu->setActiveAction(action);
            }
            keyboard::press(Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"alertCancelButton"_s, orvtest::patienceMs);
        }
        QPointer<QWidget> dialog = QApplication::focusWidget()->window();
        QVERIFY(dialog != popover);
        QStringList inDialog{dialog->objectName()};
        for (const QWidget *child : dialog->findChildren<QWidget *>())
            inDialog << child->objectName();

        const orvtest::keyboard::ActivationCount mainActivations(&app.window);
        FocusPath path;
        // The editor's first Escape ends the editing of its field; the next one closes it.
        for (int i = 0; i < 3 && dialog && dialog->isVisible(); ++i)
            keyboard::press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), opener, orvtest::patienceMs);
        QVERIFY(popover->isActiveWindow());
        QTRY_VERIFY_WITH_TIMEOUT(ringShown(QApplication::focusWidget()), orvtest::patienceMs);
        QCOMPARE(mainActivations.count(), 0);
        QStringList outsideTheDialog;
        for (const QString &name : std::as_const(path.taken)) {
            if (!inDialog.contains(name))
                outsideTheDialog << name;
        }
        QVERIFY2(outsideTheDialog == QStringList{opener}, qPrintable(path.taken.join(u", "_s)));
    }

    // The anniversary editor open over the "纪念日" panel after a save the service refused: a click
    // that reaches a control of the panel past the editor (the bell, a row, the close button) does
    // nothing. The editor stays with what was typed and its error, the panel and the main window
    // stay, nothing more is sent; "取消" then closes the editor without saving.
    void panelControlsRestWhileTheEditorIsOpen_data()
    {
        QTest::addColumn<QString>("control");
        for (const QString &name : {u"bellButton"_s, u"addButton"_s, u"closeButton"_s, u"colorRow:anniversaryColor"_s,
                                    u"anniversaryRow:a1"_s})
            QTest::newRow(qPrintable(name)) << name;
    }
    void panelControlsRestWhileTheEditorIsOpen()
    {
        QFETCH(QString, control);
        const QString path = u"v1/schedule/anniversary"_s;
        AppWindow app;
        app.alice().anniversaries.append(orvtest::anniversaryJson(u"a1"_s, u"Anna"_s, 4, 12));
        QVERIFY(app.start());
        app.context.header->setDesktopMoreOpen(true);
        app.context.header->setSchedulePanel(NativeSchedulePanel::anniversaries);
        QTRY_VERIFY_WITH_TIMEOUT(app.find<NativeSchedulePanelSheet>(u"moreSchedulePanel"_s), orvtest::patienceMs);
        auto *panel = app.find<NativeSchedulePanelSheet>(u"moreSchedulePanel"_s);
        QWidget *popover = app.find(u"morePopover"_s);
        auto *add = panel->findChild<QAbstractButton *>(u"addButton"_s);
        QTest::mouseClick(add, Qt::LeftButton, {}, add->rect().center());
        QPointer<NativeSettingsSheet> sheet = panel->sheet();
        QVERIFY(sheet && sheet->isVisible());
        auto *name = sheet->findChild<QLineEdit *>(u"anniversaryNameField"_s);
        QTest::keyClicks(name, u"Bea"_s);
        app.service().scriptNext("POST", path, orvtest::failureReply(500, u"服务器错误"_s));
        auto *save = sheet->findChild<QAbstractButton *>(u"saveButton"_s);
        QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
        QVERIFY(orvtest::waitForRequests(app.service(), "POST", path));
        QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled() && app.model().message(), orvtest::patienceMs);

        QWidget *target = panel->findChild<QWidget *>(control);
        QVERIFY(target && target->isVisible());
        QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
        QVERIFY(orvtest::letQueuedCallsRun());
        QVERIFY(sheet && sheet->isVisible());
        QCOMPARE(panel->sheet(), sheet.data());
        QCOMPARE(name->text(), u"Bea"_s);
        QCOMPARE(sheet->findChild<QLabel *>(u"sheetMessage"_s)->text(), u"服务器错误"_s);
        QVERIFY(!panel->notifying() && !panel->permissionAlert() && !panel->deletionAlert());
        QVERIFY(popover->isVisible() && app.context.header->desktopMoreOpen());
        QVERIFY(app.window.isVisible() && !app.window.isMinimized());

        QTest::mouseClick(sheet->findChild<QAbstractButton *>(u"cancelButton"_s), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet, orvtest::patienceMs);
        QVERIFY(popover->isVisible() && app.window.isVisible());
        QCOMPARE(orvtest::requestsTo(app.service(), path).size(), 1);
    }

    // "获取验证码" on the phone change, pressed from the keyboard: while the request runs the
    // keyboard stays with it, and then goes on to the code field, through no other control.
    void codeRequestGivesTheKeyboardStraightOn()
    {
        AppWindow app;
        QVERIFY(app.start());
        QVERIFY(moreAt(u"信息管理"_s));
        keyboard::press(Qt::Key_Return);
        QVERIFY(keyboard::tabTo(u"changePhoneButton"_s));
        keyboard::press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"oldCodeField"_s, orvtest::patienceMs);
        QVERIFY(keyboard::tabTo(u"oldCodeButton"_s));
        FocusPath path;
        keyboard::press(Qt::Key_Return);
        QVERIFY(orvtest::waitForRequests(app.service(), "POST", u"v1/schedule/phone-change/challenge"_s));
        QTRY_COMPARE_WITH_TIMEOUT(focusName(), u"oldCodeField"_s, orvtest::patienceMs);
        QCOMPARE(path.taken, QStringList{u"oldCodeField"_s});
    }

    // The ring of a focused text link of the sign-in form keeps clear of its text: the text's
    // ink stays within the ring's straight sides, away from its rounded corners.
    void textLinkRingsClearTheirText_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("control");
        QTest::newRow("返回登录") << int(LoginMode::reset) << u"authBottomLink"_s;
        QTest::newRow("还没有账号？立即注册") << int(LoginMode::password) << u"authBottomLink"_s;
        QTest::newRow("已有账号？去登录") << int(LoginMode::register_) << u"authBottomLink"_s;
        QTest::newRow("忘记密码？") << int(LoginMode::password) << u"authForgotPasswordButton"_s;
        QTest::newRow("获取验证码") << int(LoginMode::code) << u"authCodeButton"_s;
    }
    void textLinkRingsClearTheirText()
    {
        QFETCH(int, mode);
        QFETCH(QString, control);
        AppWindow app;
        QVERIFY(app.start(false));
        signInView(app)->flow()->switchAuthMode(LoginMode(LoginMode::Value(mode)), true);
        QVERIFY(keyboard::tabTo(control));
        auto *button = app.find<QAbstractButton>(control);
        QTRY_VERIFY_WITH_TIMEOUT(ringShown(button), orvtest::patienceMs);
        const NativePointerFeedback *feedback = NativePointerFeedback::of(button);
        // Where the text is drawn: by the button itself, centred as its content, or by its label.
        QString text = button->text();
        QFont font = button->font();
        QRect box = button->rect();
        Qt::Alignment alignment = Qt::AlignHCenter;
        if (auto *label = button->findChild<QLabel *>()) {
            text = label->text();
            font = label->font();
            box = QRect(label->mapTo(button, label->contentsRect().topLeft()), label->contentsRect().size());
            alignment = label->alignment();
        }
        QVERIFY(!text.isEmpty());
        const QFontMetrics metrics(font);
        const int advance = metrics.horizontalAdvance(text);
        int start = box.left();
        if (alignment & Qt::AlignHCenter)
            start += (box.width() - advance) / 2;
        else if (alignment & Qt::AlignRight)
            start = box.right() + 1 - advance;
        const QRect ink = metrics.boundingRect(text).translated(start, 0);
        const int room = int(std::ceil(feedback->focusRingRadius()));
        QVERIFY2(ink.left() >= room && ink.right() <= button->width() - 1 - room,
                 qPrintable(u"ink %1..%2 in %3 px, ring corners %4 px"_s.arg(ink.left()).arg(ink.right())
                                .arg(button->width()).arg(room)));
    }
};

QTEST_MAIN(TestFocusLanding)
#include "tst_focus_landing.moc"
