#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The small titled editor panel with "取消" and "保存" that every settings
// editor uses: the title, the caller's fields, a divider and the two buttons,
// in a column of a fixed width. Escape runs `cancel`, Return (and Enter) runs
// `save` while saving is allowed; Return on a focused push button presses
// that button instead, as in Qt's dialogs. The panel validates nothing; the caller
// decides canSave and what the actions do.
//
// The keys count when they reach the panel's window with the keyboard in the
// panel or on the window itself: the Escape or Return that closes an open
// drop-down or menu of a field stays with that popup.
//
// When first shown, the panel gives the keyboard to its first text field (its
// first control when it has no field); Tab goes through the fields in the
// order shown, then "取消" and "保存".
//
// While one of its text fields is being edited, the application's text focus
// delegate turns the first Escape into the end of editing; a second Escape
// cancels.
//
// Object names: "compactEditorTitle", "cancelButton", "saveButton".
class NativeMacCompactEditor : public QFrame
{
    Q_OBJECT

public:
    static constexpr int defaultWidth = 362;

    NativeMacCompactEditor(const QString &title, bool canSave, std::function<void()> cancel,
                           std::function<void()> save, int width = defaultWidth,
                           QWidget *content = nullptr, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);

    bool canSave() const { return m_canSave; }
    void setCanSave(bool canSave);

    // The editor's fields, shown between the title and the divider. The panel
    // takes ownership; a previous content widget is deleted.
    QWidget *content() const { return m_content; }
    void setContent(QWidget *content);

    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *saveButton() const { return m_saveButton; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::function<void()> m_cancel;
    std::function<void()> m_save;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_title = nullptr;
    QPointer<QWidget> m_content;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    // Escape and Return; true when used.
    bool handleKey(const QKeyEvent *event);

    bool m_canSave = false;
    bool m_shown = false;
    // The window whose keys the panel answers.
    QPointer<QWidget> m_host;
};
