// The statements behind the API: submitting a run, reading one, its keys
// and the board. The board holds the verified runs that are not hidden.
#pragma once

#include "board/db/connection.h"

#include <optional>
#include <string>
#include <vector>

namespace board::db {

struct RunView {
    long long id = 0;
    std::string name, status;
    std::string race;                              // "classic" or "daily YYYY-MM-DD"
    std::optional<long long> score, updates, rank; // only when verified
    std::optional<std::string> reason;             // only when rejected
    std::optional<std::string> hidden;             // the operators' reason, when they hid it
};

struct Submission {
    std::string name, keys;
    std::string skeleton, look;           // names::nameKeys
    std::optional<std::string> playerKey; // the SHA-256 of the player's key, if one was sent
    std::string submitter;                // who sent it (api/submitter.h)
    std::string race = "classic";         // the one its keys name, as RunView names it
};

// Runs waiting to be verified, of one sender and under one player key.
struct Waiting {
    long long fromSender = 0, forKey = 0;
};

// Whom a run's name belongs to, by either of its keys.
struct NameStanding {
    std::optional<std::string> banned; // the reason
    bool taken = false;                // another player's key claimed it (the run's own key may have)
};

struct BoardEntry {
    long long rank = 0, id = 0;
    std::string name;
    long long score = 0, updates = 0;
};

struct BoardPage {
    long long total = 0;
    std::vector<BoardEntry> runs;
};

// Stores a run as queued and wakes the workers, without asking anything:
// the board's rules for a submission are board/runs/submission.h's, which
// asks the statements below first, in the same transaction.
long long submitRun(Connection& db, const Submission& run);
// A run from no one in particular without a player's key, its name's keys
// made here, for tests and tools. race: the one the keys name, as RunView
// names it.
long long submitRun(Connection& db, const std::string& name, const std::string& keys,
                    const std::string& race = "classic");
// Until the transaction ends, the name (by either of its keys) is this
// transaction's: as a verification and a ban take it.
void lockName(Connection& db, const std::string& skeleton, const std::string& look);
// Until the transaction ends, submissions of this run's sender and of its
// player key wait, so that two at once cannot both find room for one.
void lockSender(Connection& db, const Submission& run);
// The run on the board with these very keys, if any (within a race, since
// a script's text names its race).
std::optional<long long> runOnBoard(Connection& db, const std::string& keys);
Waiting waitingRuns(Connection& db, const Submission& run);
NameStanding nameStanding(Connection& db, const Submission& run);
std::optional<RunView> findRun(Connection& db, long long id);
std::optional<std::string> runKeys(Connection& db, long long id);
// Verified runs of a race, the highest score first and equal scores in
// submission order.
BoardPage boardPage(Connection& db, long long limit, long long offset, const std::string& race = "classic");
// Throws Unavailable when the database cannot be reached.
void ping(Connection& db);

} // namespace board::db
