/*
 * Decides whether a submitted run is queued. The race window is checked first, without the
 * database. Then, in one transaction, the name and, when there is a limit, the sender are locked,
 * and the ban, the name's owner, an identical key script on the board and the waiting counts are
 * checked in that order before the run is stored and committed. Each refusal returns before the
 * commit. httpStatus and the words overloads turn each outcome into a status and a message.
 */
#include "board/runs/submission.h"

#include "board/db/queue.h"

namespace board::runs {

bool raceOpen(const replay::Race& race, std::chrono::system_clock::time_point now) {
    if (!race.daily)
        return true;
    using namespace std::chrono;
    const replay::Day& day = *race.daily;
    // Midnight UTC at the start of the race's day; the window ends 48 hours later and excludes
    // that end, so a run sent exactly at opens + 2 days is refused.
    const sys_days opens{year_month_day{year(day.year), month(static_cast<unsigned>(day.month)),
                                        std::chrono::day(static_cast<unsigned>(day.day))}};
    return now >= opens && now < opens + days(2);
}

Submitted submit(db::Connection& db, const db::Submission& run, int maxWaiting, const replay::Race& race,
                 std::chrono::system_clock::time_point now) {
    if (!raceOpen(race, now))
        return {Submitted::RaceClosed, 0, race};
    db::Transaction transaction(db);
    db::lockName(db, run.skeleton, run.look);
    // The sender is locked only when a limit applies, since its waiting counts are read only then.
    if (maxWaiting > 0)
        db::lockSender(db, run);
    // Checked again when the run is verified: a run verified meanwhile may
    // claim the name for its key.
    const db::NameStanding standing = db::nameStanding(db, run);
    if (standing.banned)
        return {Submitted::Banned};
    if (standing.taken)
        return {Submitted::NameTaken};
    if (const auto original = db::runOnBoard(db, run.keys))
        return {Submitted::OnBoard, *original};
    if (maxWaiting > 0) {
        const db::Waiting waiting = db::waitingRuns(db, run);
        if (waiting.fromSender >= maxWaiting)
            return {Submitted::TooManyFromSender};
        if (waiting.forKey >= maxWaiting)
            return {Submitted::TooManyForKey};
    }
    const long long id = db::submitRun(db, run);
    transaction.commit();
    return {Submitted::Queued, id};
}

int httpStatus(const Submitted& outcome) {
    switch (outcome.kind) {
    case Submitted::Queued:
        return 202;
    case Submitted::RaceClosed:
        return 400;
    case Submitted::Banned:
    case Submitted::NameTaken:
        return 403;
    case Submitted::OnBoard:
        return 409;
    case Submitted::TooManyFromSender:
    case Submitted::TooManyForKey:
        break;
    }
    // Both too-many kinds leave the switch and get 429.
    return 429;
}

std::string words(const Submitted& outcome, int maxWaiting) {
    switch (outcome.kind) {
    case Submitted::Queued:
        return "run " + std::to_string(outcome.id) + " queued";
    case Submitted::RaceClosed:
        // RaceClosed comes only from a race with a day set, since raceOpen accepts any other;
        // value_or supplies a default Day when that is not so.
        return "the daily race of " + replay::dayText(outcome.race.daily.value_or(replay::Day{})) + " is not open";
    case Submitted::Banned:
        return "this name is banned";
    case Submitted::NameTaken:
        return db::NameTaken;
    case Submitted::OnBoard:
        return "this key script is on the board already, as run " + std::to_string(outcome.id);
    case Submitted::TooManyFromSender:
    case Submitted::TooManyForKey:
        break;
    }
    // With maxWaiting 3 and a sender refusal this reads "3 runs from this address are waiting to
    // be verified already; try again in 5 s".
    return std::to_string(maxWaiting) + " runs " +
           (outcome.kind == Submitted::TooManyFromSender ? "from this address" : "under this player key") +
           " are waiting to be verified already; try again in " + std::to_string(WaitingRetrySeconds) + " s";
}

std::string words(const db::ModerationResult& outcome, long long run) {
    const std::string id = std::to_string(run);
    switch (outcome.outcome) {
    case db::Moderated::Done:
        return "done";
    case db::Moderated::NoSuchRun:
        return "no run " + id;
    case db::Moderated::NotHidden:
        return "run " + id + " is not hidden";
    case db::Moderated::GameOnBoard:
        break;
    }
    return "run " + id + "'s game is on the board as run " + std::to_string(outcome.otherRun) +
           "; hide that one first";
}

} // namespace board::runs
