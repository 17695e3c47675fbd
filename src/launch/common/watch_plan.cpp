/*
 * Builds a WatchPlan by handing the keys to playUnseen as an unseen run capped at
 * replay::LongestRun updates, then running the game once from the race's random state; each update
 * reports its count and whether game over shows into the plan it returns.
 */
#include "launch/common/watch_plan.h"
#include "game/run_game.h"

namespace vexlo {

ptc::window::WatchPlan planWatch(const std::vector<replay::ScriptedKey>& keys, const replay::Race& race,
                                 const std::function<void(replay::RunScript)>& playUnseen) {
    ptc::window::WatchPlan plan;
    replay::RunScript run;
    run.keys = keys;
    run.maxUpdates = replay::LongestRun;
    run.onUpdate = [&plan](long n, const std::uint32_t*) { plan.updated(n, gameOverOnScreen()); };
    run.unseen = true;
    playUnseen(std::move(run));
    resetGame({.randomState = race.randomState()});
    runGame();
    return plan;
}

} // namespace vexlo
