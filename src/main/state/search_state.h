#pragma once

// The header search: its text, whether the results may show, the field's focus, and where the
// field and the results panel are (window coordinates; the main screen's global click ends the
// search when it lands outside both).

#include "main/state/state_group.h"

#include <QRect>
#include <QString>

#include <algorithm>

class SearchState final : public StateGroup
{
    Q_OBJECT
public:
    using StateGroup::StateGroup;

    // True while the search text, trimmed of white space and newlines, is not empty. It follows
    // the text only when the text changes (setDesktopSearch); paths that end the search set it too.
    bool searching() const { return m_searching; }
    void setSearching(bool searching) { set(m_searching, searching); }

    // The header search text. A change also sets searching from the new text, and takes the
    // keyboard's result row back to the field.
    const QString &desktopSearch() const { return m_desktopSearch; }
    void setDesktopSearch(QString text)
    {
        if (m_desktopSearch == text)
            return;
        m_desktopSearch = std::move(text);
        m_searching = !m_desktopSearch.trimmed().isEmpty();
        m_desktopResultCursor = -1;
        Q_EMIT changed();
    }

    // The result row the keyboard is on while the field keeps the focus (Down and Up in the
    // field); -1 while it is on the field alone. The results panel keeps it within its rows.
    int desktopResultCursor() const { return m_desktopResultCursor; }
    void setDesktopResultCursor(int row) { set(m_desktopResultCursor, std::max(row, -1)); }
    // Return in the field on a result row: the panel opens that row.
    void openResultAtCursor() { Q_EMIT openResultRequested(); }

    // The header search field has the focus (setting it moves the focus; the field writes it back).
    bool desktopSearchFocused() const { return m_desktopSearchFocused; }
    void setDesktopSearchFocused(bool focused) { set(m_desktopSearchFocused, focused); }

    // Where the search field and the results panel are, in window coordinates; null rectangles
    // at creation.
    const QRect &desktopSearchFrame() const { return m_desktopSearchFrame; }
    void setDesktopSearchFrame(QRect frame) { set(m_desktopSearchFrame, frame); }
    const QRect &desktopResultsFrame() const { return m_desktopResultsFrame; }
    void setDesktopResultsFrame(QRect frame) { set(m_desktopResultsFrame, frame); }

    // Ends the search: the text empty, the field unfocused, searching false and the results frame
    // null, in this order. The field's frame is kept.
    void clearDesktopSearch()
    {
        set(m_desktopSearch, QString());
        set(m_desktopSearchFocused, false);
        set(m_searching, false);
        set(m_desktopResultsFrame, QRect());
        set(m_desktopResultCursor, -1);
    }

Q_SIGNALS:
    void openResultRequested();
    // A result was opened: its day is selected; the keyboard goes to the item's row (`taskID`),
    // or to the day's summary for a summary (an empty id).
    void resultOpened(const QString &taskID);

private:
    bool m_searching = false;
    QString m_desktopSearch;
    bool m_desktopSearchFocused = false;
    QRect m_desktopSearchFrame;
    QRect m_desktopResultsFrame;
    int m_desktopResultCursor = -1;
};
