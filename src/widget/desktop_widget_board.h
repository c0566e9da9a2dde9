#pragma once

// The logic of the desktop widget's board: the signed-in user's items of this month, this week,
// today and tomorrow, the inline drafts, the one change at a time that the board sends, and the
// board's own minute loop that keeps it in sync. DesktopWidgetBoardView renders it.
//
// The board belongs to one account (the profile it was made for): every change and sync first
// checks that the model still has that account signed in. A new display name of that account
// reaches the board's profile (and its greeting). All of it runs on the main thread. The board
// goes away with its window or its account, so its coroutines are GuardedTasks: each ends at the
// wait that its board did not outlive (a caller of another object sees orv::ObjectGone).

#include "model/guarded_task.h"
#include "model/orv_records.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <array>
#include <unordered_map>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

class NativeDayChangeNotifier;
class OrvModel;

class DesktopWidgetBoard final : public QObject
{
    Q_OBJECT
public:
    enum class Section { month, week, today, tomorrow };
    static constexpr std::array<Section, 4> allSections{Section::month, Section::week, Section::today,
                                                         Section::tomorrow};
    // "本月计划", "本周计划", "今日安排", "明日计划".
    static QString title(Section section);
    static PlanScope scope(Section section);

    // Where an inline editor belongs: a section's add line for a day, an existing item, or a new
    // item kept apart from the add line once its Return was pressed (an entry: waiting, being
    // saved, or not saved), numbered in the order of the Returns.
    struct DraftSlot
    {
        Section section = Section::today;
        QString day;
        std::optional<QString> taskID;
        std::optional<qint64> entry;

        bool isAddLine() const { return !taskID && !entry; }

        bool operator==(const DraftSlot &) const = default;
    };
    // One open inline editor.
    struct Draft
    {
        QUuid id;
        std::optional<OrvTask> existing;
        QString text;
    };
    // Drafts with the slots they belong to.
    using SlotDrafts = QList<std::pair<DraftSlot, Draft>>;

    // The period of the sync loop.
    static constexpr std::chrono::milliseconds syncInterval{60'000};

    // What the board needs from outside; tests replace each.
    struct Options
    {
        // The loop's period.
        std::chrono::milliseconds interval = syncInterval;
        // The current moment.
        std::function<QDateTime()> now;
        // A sleep on the clock that keeps counting while the computer is suspended; true when the
        // whole time passed, false when stopped.
        std::function<QCoro::Task<bool>(std::chrono::milliseconds, std::stop_token)> sleep;
        // True while the application is active with its main window visible: the loop then only
        // moves the date.
        std::function<bool()> mainWindowInUse;
        // Whether the loop starts with the board.
        bool startLoop = true;
        // How often the day-change watch compares the day (besides its midnight timer).
        std::chrono::milliseconds dayCheckInterval{60'000};
    };

    // Statuses of the board's header line.
    static const QString savingStatus;       // "正在保存…"
    static const QString unsavedStatus;      // "未保存，请重试"
    static const QString tooLongStatus;      // "事项最多 300 字" (TextLimits::taskTitle)
    static const QString conflictStatus;     // "事项已在别处修改，请取消后重试"
    static const QString missingAnniversaryStatus; // "找不到对应的纪念日，请同步后重试"
    static const QString syncingStatus;      // "正在同步…"
    static const QString syncFailedStatus;   // "同步失败，请重试"

    DesktopWidgetBoard(OrvModel *model, OrvProfile profile, std::function<void()> activateEditor,
                       Options options, QObject *parent = nullptr);
    ~DesktopWidgetBoard() override;

    OrvModel *model() const;
    const OrvProfile &profile() const { return m_profile; }

    // View state.
    const QDateTime &date() const { return m_date; }
    const std::optional<QString> &status() const { return m_status; }
    bool isSyncing() const { return m_isSyncing; }
    bool isSaving() const { return m_isSaving; }
    const std::optional<NativeAnniversary> &editingAnniversary() const { return m_editingAnniversary; }
    const std::optional<OrvTask> &deleting() const { return m_deleting; }
    const std::optional<QUuid> &editing() const { return m_editing; }
    bool isDeleteMode(Section section) const { return m_deleteSections.contains(section); }
    std::optional<Draft> draft(const DraftSlot &slot) const;
    int draftCount() const { return int(m_drafts.size()); }
    // The section's entries of its current day, in the order of their Returns.
    SlotDrafts entries(Section section) const;
    // Whether the draft's Return waits for a change before it or its change runs: its text is
    // then no longer the user's to change.
    bool isPending(const DraftSlot &slot) const;
    // Names everything of the view state that changes what the sections and the header show
    // (not the sync flags nor the drafts' texts), so that a view can tell whether to lay out again.
    QString layoutKey() const;

    // Sections and rows.
    QDate dateFor(Section section) const;
    QList<OrvTask> rows(Section section) const;
    // The rows of every section, in the order of allSections, from the model's index by day.
    std::array<QList<OrvTask>, 4> allRows() const;
    DraftSlot newItemSlot(Section section) const;
    static DraftSlot rowSlot(Section section, const OrvTask &task);
    // The colour of a row's completion toggle; `secondary` for an open item without a category.
    QColor tint(const OrvTask &task, const QColor &secondary) const;
    // The greeting: "你好，" + display name (the account without one) + "！".
    QString greeting() const;

    // Drafts.
    QUuid beginDraft(const DraftSlot &slot, const std::optional<OrvTask> &task);
    // The add button: a new-item draft for the section; draftOpened asks the view to show it.
    QUuid addItem(Section section);
    // A double click on a row's title: the anniversary editor for a generated anniversary row,
    // otherwise an inline draft.
    void editTask(const OrvTask &task, const DraftSlot &slot);
    void setDraftText(const DraftSlot &slot, const QString &text);
    void removeDraft(const DraftSlot &slot);
    // Escape reached the editor `id`: closes it while it holds the focus and nothing is saving.
    void escapeDraft(const DraftSlot &slot, const QUuid &id);
    void setEditing(std::optional<QUuid> id);
    // The drafts holding text not yet saved: a new item's, or an item's changed title.
    SlotDrafts unsavedDrafts() const;
    // Puts back drafts kept from an earlier board of the same account; a slot that holds a draft
    // already keeps its own.
    void restoreDrafts(const SlotDrafts &drafts);

    // Changes.
    // Return in an editor. On an add line its text becomes an entry of its own at once and the
    // line is emptied for the next item; an entry, or a rename, is saved once the changes before
    // it went through, whatever their outcome. An entry that fails stays with its text.
    orv::GuardedTask<> saveDraft(DraftSlot slot);
    orv::GuardedTask<bool> change(std::function<QCoro::Task<bool>()> operation);
    orv::GuardedTask<> toggleCompletion(OrvTask task);
    orv::GuardedTask<> remove(OrvTask task);
    void toggleDeleteMode(Section section);
    void setDeleting(std::optional<OrvTask> task);
    // "删除" of the confirmation: closes it, then removes the item.
    orv::GuardedTask<> confirmDeletion();
    void setEditingAnniversary(std::optional<NativeAnniversary> anniversary);
    // The anniversary editor's save: the editor's fields with the anniversary's id.
    orv::GuardedTask<bool> saveAnniversary(QJsonObject fields);
    // The same for the editor, which may outlive the board: false when the board is gone before
    // the save or goes while it waits (whatever the service answered, no board takes it in).
    static QCoro::Task<bool> saveAnniversaryOf(QPointer<DesktopWidgetBoard> board, QJsonObject fields);

    // Sync.
    orv::GuardedTask<> prepareCurrentDates();
    orv::GuardedTask<> sync(bool manual);
    // The calendar day changed: moves the date and prepares the months of today and tomorrow.
    void dayChanged();

Q_SIGNALS:
    // Any view state changed (the view coalesces it with the model's signals).
    void changed();
    // A new-item editor was opened by the add button: scroll it into view and focus it.
    void draftOpened(const QUuid &id);
    // The board replaced the text of the editor `id` (an item saved from a line that was typed on
    // meanwhile keeps only what followed it); the editor shows `text` at once.
    void draftTextReplaced(const QUuid &id, const QString &text);

private:
    struct SlotHash
    {
        size_t operator()(const DraftSlot &slot) const;
    };

    orv::GuardedTask<> loop();
    // The add line's text as an entry of its own; none when there is nothing to save (the line
    // then closes) or it is too long (the line keeps it).
    std::optional<DraftSlot> keepApart(const DraftSlot &addLine);
    // Sends one draft's change.
    orv::GuardedTask<> send(DraftSlot slot);
    // After a successful rename of `saved`: the editor closes unless it was typed on meanwhile.
    void keepTypedOn(const DraftSlot &slot, const Draft &saved);
    // Sends the drafts whose Return came while a change ran, one after another.
    void runSavesAfterChange();
    void scheduleSavesAfterChange();
    void followProfile();
    bool signedInAsBoard() const;
    void setStatus(std::optional<QString> status);
    void setDate(const QDateTime &date);
    QDateTime now() const;
    // The model's message, or "未保存，请重试".
    QString failureStatus() const;

    QPointer<OrvModel> m_model;
    OrvProfile m_profile;
    std::function<void()> m_activateEditor;
    Options m_options;
    std::stop_source m_stop;
    NativeDayChangeNotifier *m_dayChanges = nullptr;

    QDateTime m_date;
    std::optional<QString> m_status;
    bool m_isSyncing = false;
    bool m_isSaving = false;
    std::unordered_map<DraftSlot, Draft, SlotHash> m_drafts;
    std::optional<NativeAnniversary> m_editingAnniversary;
    QSet<Section> m_deleteSections;
    std::optional<OrvTask> m_deleting;
    std::optional<QUuid> m_editing;
    // Slots whose Return came while a change ran, in order, and the one being saved.
    QList<DraftSlot> m_savesAfterChange;
    std::optional<DraftSlot> m_savingSlot;
    bool m_savesScheduled = false;
    qint64 m_lastEntry = 0;
};

inline size_t qHash(DesktopWidgetBoard::Section section, size_t seed = 0)
{
    return ::qHash(int(section), seed);
}
