/*
 * Runs a full reload and shows its progress as a phase in the chip state. syncHome() claims the
 * phase before its first wait, so a second call meanwhile returns at once, and holdAndRetract()
 * frees it again. Separate stop sources cover the wait for idleness (m_stop) and the hold (kept in
 * the chip state).
 */
#include "main/header/home_sync.h"

#include "main/state/screen_navigation.h"
#include "main/state/sync_chip_state.h"
#include "model/cancellable_sleep.h"
#include "model/orv_model.h"
#include "platform/native_appearance.h"

namespace {

HomeSync::Options withSleep(HomeSync::Options options)
{
    // An unset sleep is filled in here, so holdAndRetract() can call it unchecked.
    if (!options.sleep) {
        options.sleep = [](std::chrono::milliseconds duration, std::stop_token stop) {
            return orv::sleepFor(duration, std::move(stop));
        };
    }
    return options;
}

} // namespace

HomeSync::HomeSync(const MainScreenContext &context, Options options)
    : QObject(context.syncChip), m_context(context), m_options(withSleep(std::move(options)))
{
}

HomeSync::~HomeSync()
{
    m_stop.request_stop();
}

HomeSync *HomeSync::of(const MainScreenContext &context)
{
    // An existing action is reused, so the button and the shortcut share one m_stop.
    if (auto *sync = context.syncChip->findChild<HomeSync *>(QString(), Qt::FindDirectChildrenOnly))
        return sync;
    return new HomeSync(context, Options{});
}

void HomeSync::start()
{
    syncHome();
}

void HomeSync::cancelWaits()
{
    m_stop.request_stop();
    // A stop source stays stopped once asked, so without a fresh one the next sync's wait would be
    // cancelled from the start.
    m_stop = std::stop_source();
}

orv::GuardedTask<> HomeSync::syncHome()
{
    SyncChipState *chip = m_context.syncChip;
    if (m_context.navigation->showCalendar())
        co_return;
    if (chip->homeSyncPhase())
        co_return;
    // A hold left from an earlier sync must not clear the phase set below.
    if (std::optional<std::stop_source> feedback = chip->syncFeedbackTask())
        feedback->request_stop();
    chip->setHomeSyncRetracting(false);
    chip->setHomeSyncPhase(HomeSyncPhase::syncing);

    OrvModel *model = m_context.model;
    const std::stop_token stop = m_stop.get_token();
    const bool idle = co_await model->waitUntilIdle(stop);
    bool succeeded = false;
    // A cancelled wait skips the request and leaves `succeeded` false, so it is shown as a
    // failure.
    if (idle && !stop.stop_requested()) {
        const bool reloaded = co_await model->refresh(true);
        succeeded = reloaded;
    }
    if (!model->profile()) {
        chip->setHomeSyncPhase(std::nullopt);
        co_return;
    }
    chip->setHomeSyncPhase(succeeded ? HomeSyncPhase::success : HomeSyncPhase::failure);
    std::stop_source feedback;
    chip->setSyncFeedbackTask(feedback);
    holdAndRetract(succeeded, feedback.get_token());
}

orv::GuardedTask<> HomeSync::holdAndRetract(bool succeeded, std::stop_token stop)
{
    // Copied: the sleep's closure is needed until the sleep ends.
    const auto sleep = m_options.sleep;
    const bool held = co_await sleep(succeeded ? m_options.successHold : m_options.failureHold, stop);
    if (!held)
        co_return;
    SyncChipState *chip = m_context.syncChip;
    // Set before the fade's wait, while the phase still says what is fading.
    chip->setHomeSyncRetracting(true);
    // The fade runs to its end: the chip is already on its way out, and nothing may keep the
    // phase set (a set phase refuses every later sync).
    if (!NativeAppearance::reduceMotion() && m_options.retractDuration.count() > 0)
        co_await sleep(m_options.retractDuration, std::stop_token());
    chip->setHomeSyncPhase(std::nullopt);
    chip->setHomeSyncRetracting(false);
}
