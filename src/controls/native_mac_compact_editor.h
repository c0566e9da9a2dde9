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
// `save` while saving is allowed. The panel validates nothing; the caller
// decides canSave and what the actions do.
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

private:
    std::function<void()> m_cancel;
    std::function<void()> m_save;
    QVBoxLayout *m_layout = nullptr;
    QLabel *m_title = nullptr;
    QPointer<QWidget> m_content;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    bool m_canSave = false;
};
