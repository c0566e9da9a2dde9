#pragma once

// The desktop widget's board on screen: a scrolling column with the greeting header (date line,
// status or last-sync label, sync button) and the sections of this month, this week, today and
// tomorrow, each with its add and delete-mode buttons, its rows (completion toggle, title, delete
// button in delete mode) and its inline editors. It renders DesktopWidgetBoard and the model
// through one coalesced refresh per turn, and hosts the delete confirmation and the anniversary
// editor.
//
// The widgets stay across refreshes and are updated in place (a row per item, an editor per
// draft): an inline editor open through a sync that brings new data, or through a failed save,
// keeps the keyboard, its text, its cursor and an input method's composition. A section's rows
// are made as they come near the part in view, and ahead of it while the event loop is idle
// (DesktopWidgetRowList); a refresh takes the sections' items from the model's index by day only
// when the tasks, or the board's day, changed. While a change runs the
// editors go on taking text: Return on an add line moves its text to a line of its own under
// the rows, read-only until its save went through; the add line stays open for the next item,
// and one that was not saved stays in its own line to be changed, saved again or cancelled.
//
// Keyboard: Tab goes through the controls in the order shown; each section's rows are one Tab
// stop (see DesktopWidgetRow) that enters at the section's current row, and Down from its last
// row reaches the section's editor lines below it (Up goes back). Closing an editor that had the
// keyboard gives it back to its row, or a new item's to the section's add button; the delete
// confirmation and the anniversary editor asked for from a row give it back to the row. The scroll area keeps the focus in view and takes none.
//
// Object names: "greeting", "dateLine", "statusLine", "syncLabel", "syncButton"; per section a
// widget "section:<month|week|today|tomorrow>" holding "sectionTitle", "emptyText", "addButton",
// "deleteModeButton" and its list "rows", and per row made a widget "row:<id>" holding "toggle",
// "title", "deleteButton"; inline editors are line edits "draftField" with "saveDraftButton" and
// "cancelDraftButton";
// a row's menu "rowMenu"; the confirmation "deleteConfirmation"; the anniversary editor's dialog
// "anniversaryEditor".

#include "controls/coalesced_refresh.h"
#include "widget/desktop_widget_board.h"
#include "widget/desktop_widget_row.h"
#include "widget/desktop_widget_symbol.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class DesktopWidgetConfirmation;
class DesktopWidgetRowList;
class DesktopWidgetStatusLine;
class DesktopWidgetSyncLabel;
class NativeInteractivePlainButtonStyle;
class QHBoxLayout;
class NativeFittedLabel;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTimer;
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
    // The row a section's Tab stop enters at; none without rows.
    DesktopWidgetRow *currentRow(DesktopWidgetBoard::Section section) const;
    QLineEdit *editor(const QUuid &id) const;
    // The open delete confirmation and anniversary editor; windows of their own.
    QDialog *confirmation() const;
    QDialog *anniversaryEditor() const { return m_anniversaryEditor; }

private:
    // The widgets of one section, kept across refreshes.
    struct SectionWidgets
    {
        QWidget *widget = nullptr;
        QVBoxLayout *layout = nullptr;
        QHBoxLayout *titleLine = nullptr;
        QPointer<QLabel> emptyText; // "暂无" beside the title, or "暂无事项" under it
        NativeInteractivePlainButtonStyle *add = nullptr;
        NativeInteractivePlainButtonStyle *mode = nullptr;
        DesktopWidgetRowList *list = nullptr;     // the rows, then the entries and the add line
        bool deleteMode = false;                  // as the list measured its rows
        QList<QPointer<QWidget>> entryFields;     // the section's entries, in order
        QPointer<QWidget> newItemField;
        QString currentID;
        int currentIndex = 0;
    };

    void scheduleRefresh();
    void refresh();
    QWidget *buildHeader();
    void updateHeader();
    QWidget *buildSection(DesktopWidgetBoard::Section section);
    void updateSection(DesktopWidgetBoard::Section section, const QList<OrvTask> &rows);
    NativeInteractivePlainButtonStyle *widgetButton(std::function<void()> action);
    void setWidgetButton(NativeInteractivePlainButtonStyle *button, const QString &title, const QString &icon,
                         const QColor &color = QColor());
    // The palette or the pixel ratio changed: every symbol is drawn again.
    void redrawSymbols();
    void updateSyncButton();
    // Tab follows the order shown, whatever order the widgets were made in.
    void fixTabOrder();

    // Rows and editors (desktop_widget_board_view_rows.cpp).
    void updateRows(DesktopWidgetBoard::Section section, const QList<OrvTask> &tasks);
    DesktopWidgetRow *makeRow(const OrvTask &task, DesktopWidgetBoard::Section section);
    void fillRow(DesktopWidgetRow *row, DesktopWidgetBoard::Section section);
    QFont titleFont(const OrvTask &task, DesktopWidgetBoard::Section section) const;
    // The height of an item's row at a width, as fillRow makes it, without making it.
    int rowHeight(const OrvTask &task, DesktopWidgetBoard::Section section, int width) const;
    // Makes the rows that came near the part of the board in view.
    void updateVisibleRows();
    // Makes rows ahead of the part in view for a few ms of an idle turn, the nearest section's
    // first, and asks for another turn while any are left.
    void makeRowsAhead();
    // A button of a row that acts on the row's item as it is when pressed.
    NativeInteractivePlainButtonStyle *rowButton(DesktopWidgetRow *row, const QString &name,
                                                 std::function<void(DesktopWidgetBoard &, const OrvTask &)> act);
    // The section's entries and its add line.
    void updateNewItemField(DesktopWidgetBoard::Section section);
    void updateEntryFields(DesktopWidgetBoard::Section section);
    QWidget *draftField(const DesktopWidgetBoard::DraftSlot &slot, const QUuid &id);
    void updateDraftField(QWidget *field);
    void replaceDraftText(const QUuid &id, const QString &text);
    // Removes an editor; when it had the keyboard (or Escape just took it), `takeKeyboard` gives
    // the keyboard to what comes instead.
    void removeDraftField(QWidget *field, const std::function<void()> &takeKeyboard);
    void setCurrentRow(DesktopWidgetBoard::Section section, DesktopWidgetRow *row);
    void focusRow(DesktopWidgetBoard::Section section, DesktopWidgetRow *row);
    void rowAction(DesktopWidgetBoard::Section section, DesktopWidgetRow *row, DesktopWidgetRow::Action action);
    // Renames the item from the keyboard: its editor opens with the whole title selected.
    void editFromKeyboard(DesktopWidgetBoard::Section section, const OrvTask &task);
    void showRowMenu(DesktopWidgetBoard::Section section, DesktopWidgetRow *row, const QPoint &globalPosition,
                     bool byKeyboard);
    void returnFocusToSection(DesktopWidgetBoard::Section section);
    SectionWidgets &widgets(DesktopWidgetBoard::Section section);
    const SectionWidgets &widgets(DesktopWidgetBoard::Section section) const;

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void showDraft(const QUuid &id);
    void present(QDialog *dialog);
    // A dialog of the widget that holds the keyboard is about to close: the widget asks for it back.
    void keepKeyboard(const QDialog *closing);
    void syncDialogs();
    void escapeInput();

    QPointer<DesktopWidgetBoard> m_board;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
    NativeFittedLabel *m_greeting = nullptr; // one line, cut at its end with a long name
    QLabel *m_dateLine = nullptr;
    DesktopWidgetStatusLine *m_statusLine = nullptr;
    DesktopWidgetSyncLabel *m_syncLabel = nullptr;
    NativeInteractivePlainButtonStyle *m_syncButton = nullptr;
    std::array<SectionWidgets, 4> m_sections;
    QHash<QUuid, QPointer<QLineEdit>> m_editors;
    QHash<QUuid, DesktopWidgetBoard::DraftSlot> m_editorSlots;
    QSet<QUuid> m_appeared;   // editors that have been shown (and focused) once
    QSet<QUuid> m_selectOnFocus; // editors the keyboard opened: their text is selected when focused
    QUuid m_escaped;          // the editor Escape just closed, whose keyboard goes back to its row
    std::optional<DesktopWidgetBoard::Section> m_deletingFrom; // the confirmation came from a row's key
    QPointer<DesktopWidgetConfirmation> m_confirmation;
    QString m_confirmationID; // the item the open confirmation names
    QPointer<QDialog> m_anniversaryEditor;
    QString m_anniversaryEditorID;
    std::optional<DesktopWidgetBoard::Section> m_editingAnniversaryFrom; // the editor came from a row's key
    // Counts the changes of the model's records that the board shows.
    qint64 m_modelVersion = 0;
    // Counts the changes that reach every row's look (categories, preferences, anniversaries, the
    // font), unlike a change of tasks, which reaches the rows of the items changed.
    qint64 m_appearanceVersion = 0;
    // The board's view state and that count as the rows were last filled; while they stay, a
    // refresh fills only rows whose item changed.
    QString m_fillContext;
    bool m_refillRows = true;
    // The sections' items, for that count and the board's day.
    std::array<QList<OrvTask>, 4> m_rows;
    qint64 m_rowsVersion = -1;
    QDate m_rowsDay;
    QString m_layoutKey;
    DesktopWidgetSymbol::Cache m_symbols;
    qreal m_symbolRatio = 0; // the pixel ratio the symbols were drawn for
    CoalescedRefresh m_refresh{this, [this] { refresh(); }};
    QTimer *m_ahead = nullptr; // an idle turn's making of rows ahead
};
