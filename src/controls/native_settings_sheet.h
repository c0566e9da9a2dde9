#pragma once

// The sheet in which the settings panel shows an editor: a window-modal dialog over the panel
// holding the editor and, while the model has a message, a bar under it with that message. The
// editor closes the sheet through its dismissRequested() signal; so do Escape and the window's
// close button.
//
// Object names: "settingsSheet", "sheetMessageBar", "sheetMessage".

#include <QDialog>
#include <QPointer>
#include <QString>

class OrvModel;
class QLabel;

class NativeSettingsSheet : public QDialog
{
    Q_OBJECT
public:
    // `editor` is taken over; `id` names what is edited (another id replaces the sheet).
    NativeSettingsSheet(const QString &id, QWidget *editor, OrvModel *model, QWidget *parent);

    QString id() const { return m_id; }
    QWidget *editor() const { return m_editor; }

    void setVisible(bool visible) override;

Q_SIGNALS:
    // The sheet is about to hide (however it closes), its window still holding the keyboard.
    void aboutToHide();

private:
    void refreshMessage();

    QString m_id;
    QPointer<OrvModel> m_model;
    QWidget *m_editor = nullptr;
    QWidget *m_bar = nullptr;
    QLabel *m_message = nullptr;
};
