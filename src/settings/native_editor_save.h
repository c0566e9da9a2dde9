#pragma once

// The save step the settings editors share: the editor shows itself saving (its save button off)
// while the save runs; a save that went through dismisses the editor, a failed one leaves it open
// for another try. Dismissing may delete the editor, so nothing of it is touched once it is gone.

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
QCoro::Task<> run(QWidget *editor, bool &saving, Steps steps);

} // namespace NativeEditorSave
