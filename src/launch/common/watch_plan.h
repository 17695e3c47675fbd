// What both programs' entries (the desktop's and the page's) do before a
// recorded game is watched: play it once, unseen and silent, to know its
// total and its crash (window/watch_speed.h).
#pragma once

#include "replay/race.h"
#include "replay/scripted_run.h"
#include "window/watch_speed.h"

#include <functional>
#include <vector>

namespace vexlo {

// playUnseen hands the run to the platform to be played unseen, and mutes
// the sound; the game then plays it, up to the longest run the score server
// verifies.
ptc::window::WatchPlan planWatch(const std::vector<replay::ScriptedKey>& keys, const replay::Race& race,
                                 const std::function<void(replay::RunScript)>& playUnseen);

} // namespace vexlo
