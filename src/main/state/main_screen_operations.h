#pragma once

// Operations of the main screen that its change rules call but other parts of the screen carry
// out. Each part sets its entry once, when its controller is made (an entry left empty does
// nothing):
// - commitInline(leaveOpen): commits the open inline add field (the day plan's inline entry);
// - commitExistingTask(): commits the open in-place title editor (the day plan's title editing);
// - drainInline(): starts the save queue's uploader unless it runs (the day plan's inline entry);
// - finishDesktopExpansion(): ends a running expand or collapse of the calendar's week rows at
//   once in its final state (the month calendar's navigation);
// - focusMessage(reason): gives the keyboard to the control beside the model's message where the
//   main window shows it (the banner's "关闭"); false when no message shows there (the shell).
// They run synchronously on the main thread; uploads they start run later as tasks of their own.

#include <Qt>

#include <functional>

struct MainScreenOperations
{
    std::function<void(bool leaveOpen)> commitInline;
    std::function<void()> commitExistingTask;
    std::function<void()> drainInline;
    std::function<void()> finishDesktopExpansion;
    std::function<bool(Qt::FocusReason reason)> focusMessage;

    void runCommitInline(bool leaveOpen) const
    {
        if (commitInline)
            commitInline(leaveOpen);
    }
    void runCommitExistingTask() const
    {
        if (commitExistingTask)
            commitExistingTask();
    }
    void runDrainInline() const
    {
        if (drainInline)
            drainInline();
    }
    void runFinishDesktopExpansion() const
    {
        if (finishDesktopExpansion)
            finishDesktopExpansion();
    }
    bool runFocusMessage(Qt::FocusReason reason) const { return focusMessage && focusMessage(reason); }
};
