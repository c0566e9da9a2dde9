#pragma once

// The desktop widget's board on screen: a scrolling column with the greeting header (date line,
// status or last-sync label, sync button) and the sections of this month, this week, today and
// tomorrow, each with its add and delete-mode buttons, its rows (completion toggle, title, delete
// button in delete mode) and its inline editors. It renders DesktopWidgetBoard and the model
// through one coalesced refresh per turn, and hosts the delete confirmation and the anniversary
// editor.
//
// Object names: "greeting", "dateLine", "statusLine", "syncLabel", "syncButton"; per section a
// widget "section:<month|week|today|tomorrow>" holding "sectionTitle", "emptyText", "addButton",
// "deleteModeButton", and per row a widget "row:<id>" holding "toggle", "title", "deleteButton";
// inline editors are line edits "draftField" with "saveDraftButton" and "cancelDraftButton";
// the confirmation "deleteConfirmation"; the anniversary editor's dialog "anniversaryEditor".

#include "app/coalesced_refresh.h"
#include "widget/desktop_widget_board.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>

class DesktopWidgetConfirmation;
class DesktopWidgetSyncLabel;
class NativeInteractivePlainButtonStyle;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

class DesktopWidgetBoardView final : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of the board.
    explicit DesktopWidgetBoardView(DesktopWidgetBoard *board, QWidget *parent = nullptr);
    ~DesktopWidgetBoardView() override;

    DesktopWidgetBoard *board() const { return m_board; }

    // Renders now instead of at the end of the turn.
    void refreshNow();
    // The widget of a section, and of a row by the item's id within a section.
    QWidget *sectionWidget(DesktopWidgetBoard::Section section) const;
    QWidget *rowWidget(DesktopWidgetBoard::Section section, const QString &taskID) const;
    QLineEdit *editor(const QUuid &id) const;
    // The open delete confirmation and anniversary editor; windows of their own.
    QDialog *confirmation() const;
    QDialog *anniversaryEditor() const { return m_anniversaryEditor; }

private:
    void scheduleRefresh();
    void refresh();
    QWidget *header();
    QWidget *section(DesktopWidgetBoard::Section section);
    QWidget *taskRow(const OrvTask &task, DesktopWidgetBoard::Section section);
    QWidget *draftField(const DesktopWidgetBoard::DraftSlot &slot, const QUuid &id);
    NativeInteractivePlainButtonStyle *widgetButton(const QString &title, const QString &icon,
                                                    std::function<void()> action,
                                                    const QColor &color = QColor());
    void updateSyncButton();
    void showDraft(const QUuid &id);
    void present(QDialog *dialog);
    void syncDialogs();
    void escapeInput();

    QPointer<DesktopWidgetBoard> m_board;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QHash<QUuid, QPointer<QLineEdit>> m_editors;
    QHash<QUuid, DesktopWidgetBoard::DraftSlot> m_editorSlots;
    QSet<QUuid> m_appeared; // editors that have been shown (and focused) once
    QPointer<DesktopWidgetConfirmation> m_confirmation;
    QString m_confirmationID; // the item the open confirmation names
    QPointer<QDialog> m_anniversaryEditor;
    QString m_anniversaryEditorID;
    QPointer<NativeInteractivePlainButtonStyle> m_syncButton;
    // Counts the changes of the model's records that the board shows.
    qint64 m_modelVersion = 0;
    QString m_layoutKey;
    CoalescedRefresh m_refresh{this, [this] { refresh(); }};
};
