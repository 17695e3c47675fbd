// The board's rules for a run submitted, in one place: a daily race that
// is not open is refused (400), a name banned or owned by another player's
// key too (403), a key script already on the board too (409), and a sender
// or a player key with too many runs waiting is asked to come back (429).
// After the race, all of it is checked and the run stored in one
// transaction, under the locks a verification and a ban take on the name,
// so the name's owner seen is the one that holds at commit. The outcome's
// words are said here, for the HTTP API and for the command line alike.
#pragma once

#include "board/db/connection.h"
#include "board/db/moderation.h"
#include "board/db/run_store.h"
#include "replay/race.h"

#include <chrono>
#include <string>

namespace board::runs {

struct Submitted {
    enum Kind {
        Queued,
        RaceClosed,        // its daily race is not open
        Banned,            // its name is banned
        NameTaken,         // its name belongs to another player's key
        OnBoard,           // the same key script is on the board already: id is that run's
        TooManyFromSender, // maxWaiting runs of this sender wait already
        TooManyForKey,     // maxWaiting runs under this player key wait already
    } kind = Queued;
    long long id = 0;       // the run stored, or the one on the board
    replay::Race race = {}; // the race refused
};

// A refusal for too many waiting asks to come back after this long.
constexpr int WaitingRetrySeconds = 5;

// Whether a run of that race is taken at `now`: a daily race is open from
// the start of its day (UTC) until 24 hours after its end, so that a game
// begun late in the day can still be sent; the classic race always is.
bool raceOpen(const replay::Race& race, std::chrono::system_clock::time_point now);

// race: the one run.race names. maxWaiting: runs that may wait per sender
// and per player key; 0 for no limit. Nothing is stored when the run is
// refused.
Submitted submit(db::Connection& db, const db::Submission& run, int maxWaiting, const replay::Race& race = {},
                 std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The HTTP status of an outcome: 202, 400, 403, 409 or 429.
int httpStatus(const Submitted& outcome);
// What the sender is told of a refusal.
std::string words(const Submitted& outcome, int maxWaiting);

// What an operator is told of a hide or an unhide that did nothing.
std::string words(const db::ModerationResult& outcome, long long run);

} // namespace board::runs
