#pragma once

// The save step the settings editors share: the editor shows itself saving (its save button off)
// while the save runs; a save that went through dismisses the editor, a failed one leaves it open
// for another try. The save itself runs to its end when the editor goes meanwhile, but the step
// belongs to the editor and ends there; dismissing may delete the editor at once too, so nothing of
// it is touched once it is gone.

#include "model/guarded_task.h"

#include <QCoroTask>

#include <functional>

class QWidget;

namespace NativeEditorSave {

struct Steps
{
    std::function<void()> refresh; // shows the editor's saving flag
    std::function<QCoro::Task<bool>()> save;
    std::function<void()> dismiss;
};

// `saving` is the editor's own flag; it is set for the length of the save.
orv::GuardedTask<> run(QWidget *editor, bool &saving, Steps steps);

} // namespace NativeEditorSave
