// The board's rules for a run submitted, in one place: a name banned or
// owned by another player's key is refused (403), a key script already on
// the board too (409), and a sender or a player key with too many runs
// waiting is asked to come back (429). All of it is checked and the run
// stored in one transaction, under the locks a verification and a ban take
// on the name, so the name's owner seen is the one that holds at commit.
// The outcome's words are said here, for the HTTP API and for the command
// line alike.
#pragma once

#include "board/db/connection.h"
#include "board/db/moderation.h"
#include "board/db/run_store.h"

#include <string>

namespace board::runs {

struct Submitted {
    enum Kind {
        Queued,
        Banned,            // its name is banned
        NameTaken,         // its name belongs to another player's key
        OnBoard,           // the same key script is on the board already: id is that run's
        TooManyFromSender, // maxWaiting runs of this sender wait already
        TooManyForKey,     // maxWaiting runs under this player key wait already
    } kind = Queued;
    long long id = 0; // the run stored, or the one on the board
};

// A refusal for too many waiting asks to come back after this long.
constexpr int WaitingRetrySeconds = 5;

// maxWaiting: runs that may wait per sender and per player key; 0 for no
// limit. Nothing is stored when the run is refused.
Submitted submit(db::Connection& db, const db::Submission& run, int maxWaiting);

// The HTTP status of an outcome: 202, 403, 409 or 429.
int httpStatus(const Submitted& outcome);
// What the sender is told of a refusal.
std::string words(const Submitted& outcome, int maxWaiting);

// What an operator is told of a hide or an unhide that did nothing.
std::string words(const db::ModerationResult& outcome, long long run);

} // namespace board::runs
