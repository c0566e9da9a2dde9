#pragma once

// What the main screen does when the signed-in profile goes, beyond resetting its own view state:
// each part of the screen that opens windows (alerts, sheets, popovers, editors, file dialogs) or
// holds per-account state of its own registers a reset here, and the main screen runs them all,
// in registration order, after it has reset the shared fields. So the next account, perhaps
// another person, never sees the previous account's alert nor uploads its backup.

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class ProfileResetHooks
{
public:
    // Registers a reset for as long as `owner` lives (a null owner: for the hooks' whole life).
    void add(QObject *owner, std::function<void()> reset)
    {
        m_hooks.append(Hook{owner, owner != nullptr, std::move(reset)});
    }

    // Runs every reset whose owner is still alive, in registration order; forgets the dead ones.
    void run()
    {
        m_hooks.removeIf([](const Hook &hook) { return hook.owned && !hook.owner; });
        const QList<Hook> hooks = m_hooks; // a reset may register another
        for (const Hook &hook : hooks) {
            if (!hook.owned || hook.owner)
                hook.reset();
        }
    }

private:
    struct Hook
    {
        QPointer<QObject> owner;
        bool owned = false;
        std::function<void()> reset;
    };
    QList<Hook> m_hooks;
};
