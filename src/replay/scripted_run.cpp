/*
 * Counts the updates of one scripted run and hands out its keys; update and read each set end_
 * before throwing, so end() still tells which end stopped the run after the exception.
 */
#include "replay/scripted_run.h"

namespace replay {

ScriptedRun::ScriptedRun(RunScript script)
    : keys_(std::move(script.keys)), maxUpdates_(script.maxUpdates), onUpdate_(std::move(script.onUpdate)),
      onRead_(std::move(script.onRead)), unseen_(script.unseen) {}

void ScriptedRun::update(const std::uint32_t* shown) {
    // The check comes before the increment: with maxUpdates 100000, updates 1 to 100000 pass and
    // the next one throws.
    if (updates_ >= maxUpdates_) {
        end_ = ScriptEnd::UpdateLimit;
        if (unseen_)
            throw ptc::Closed();
        throw UpdateLimitReached();
    }
    ++updates_;
    if (onUpdate_)
        onUpdate_(updates_, shown);
}

ptc::KeyEvent ScriptedRun::read() {
    const std::optional<ptc::KeyEvent> next = keys_.take();
    if (!next) {
        end_ = ScriptEnd::KeysRanOut;
        if (unseen_)
            throw ptc::Closed();
        throw KeyScriptEnded();
    }
    if (onRead_)
        onRead_(updates_, next->code());
    return *next;
}

} // namespace replay
