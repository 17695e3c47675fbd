// Hides and bans, and their undoing.
#include "board/db/action_log.h"
#include "board/db/moderation.h"
#include "board/db/run_store.h"

namespace board::db {

namespace {

// Hiding by hand clears hidden_by_ban, so a later unban does not show this run. An already hidden
// run takes the new reason.
const Statement Hide{"hide_run", R"(
UPDATE runs SET hidden_reason = $2, hidden_at = now(), hidden_by_ban = false WHERE id = $1::bigint)"};

// Only hidden runs match, so no change tells unhideRun to look further.
const Statement Unhide{"unhide_run", R"(
UPDATE runs SET hidden_reason = NULL, hidden_at = NULL, hidden_by_ban = false
WHERE id = $1::bigint AND hidden_reason IS NOT NULL)"};

const Statement RunExists{"run_exists", "SELECT 1 FROM runs WHERE id = $1::bigint"};

// Another run of the same game that on_board counts as on the board.
const Statement SameGameShown{"same_game_shown", R"(
SELECT o.id FROM runs r JOIN runs o ON o.game = r.game
WHERE r.id = $1::bigint AND on_board(o.status, o.hidden_reason) AND o.id <> r.id)"};

// One row per skeleton: banning a name already known replaces its reason and time, and keeps its
// stored look and shown name.
const Statement Ban{"ban_name", R"(
INSERT INTO names (skeleton, look, shown, banned_reason, banned_at) VALUES ($1, $2, $3, $4, now())
ON CONFLICT (skeleton) DO UPDATE SET banned_reason = excluded.banned_reason, banned_at = excluded.banned_at)"};

// Marks the runs it hides as hidden_by_ban; runs already hidden keep their own reason and flag.
const Statement HideName{"hide_name", R"(
UPDATE runs SET hidden_reason = $3, hidden_at = now(), hidden_by_ban = true
WHERE (skeleton = $1 OR look = $2) AND hidden_reason IS NULL)"};

// Lifts every banned name that shares either key.
const Statement Unban{"unban_name", R"(
UPDATE names SET banned_reason = NULL, banned_at = NULL
WHERE (skeleton = $1 OR look = $2) AND banned_reason IS NOT NULL)"};

// A run whose game is on the board by now stays hidden (the copy rule).
const Statement ShowName{"show_name", R"(
UPDATE runs r SET hidden_reason = NULL, hidden_at = NULL, hidden_by_ban = false
WHERE (skeleton = $1 OR look = $2) AND hidden_by_ban
  AND NOT EXISTS (SELECT 1 FROM runs o WHERE o.game = r.game AND on_board(o.status, o.hidden_reason)))"};

// Ids are passed to the statements as decimal text.
Param number(long long value) { return std::to_string(value); }

} // namespace

ModerationResult hideRun(Connection& db, long long id, const std::string& reason, const std::string& who) {
    Transaction transaction(db);
    // No row updated means no run has that id.
    if (db.exec(Hide, {number(id), reason}).affected() == 0)
        return {Moderated::NoSuchRun};
    logAction(db, who, "hide", id, std::nullopt, reason);
    transaction.commit();
    return {};
}

ModerationResult unhideRun(Connection& db, long long id, const std::string& who) {
    try {
        Transaction transaction(db);
        if (db.exec(Unhide, {number(id)}).affected() == 0)
            return {db.exec(RunExists, {number(id)}).rows() == 0 ? Moderated::NoSuchRun : Moderated::NotHidden};
        logAction(db, who, "unhide", id, std::nullopt, std::nullopt);
        transaction.commit();
        return {};
    } catch (const Error& error) {
        // A unique violation while showing the run is taken to mean that its game is on the board
        // already; any other error is thrown on.
        if (error.sqlState != UniqueViolation)
            throw;
    }
    const Result other = db.exec(SameGameShown, {number(id)});
    // otherRun is 0 when the query finds no shown run of the same game.
    return {Moderated::GameOnBoard, other.rows() > 0 ? other.integer(0, 0) : 0};
}

long long banName(Connection& db, const std::string& name, const names::NameKeys& keys, const std::string& reason,
                  const std::string& who) {
    Transaction transaction(db);
    // As a verification does, so that a run verified while its name is
    // banned is hidden too.
    lockName(db, keys.skeleton, keys.look);
    db.exec(Ban, {keys.skeleton, keys.look, name, reason});
    // The count returned is the runs this ban hid, not those hidden before it.
    const long long hidden = db.exec(HideName, {keys.skeleton, keys.look, reason}).affected();
    logAction(db, who, "ban", std::nullopt, name, reason);
    transaction.commit();
    return hidden;
}

std::optional<long long> unbanName(Connection& db, const std::string& name, const names::NameKeys& keys,
                                   const std::string& who) {
    Transaction transaction(db);
    // As a verification does, so that a run verified while its name is
    // banned is hidden too.
    lockName(db, keys.skeleton, keys.look);
    // No banned name under either key: nothing is shown, logged or committed.
    if (db.exec(Unban, {keys.skeleton, keys.look}).affected() == 0)
        return std::nullopt;
    // Only runs the ban hid come back.
    const long long shown = db.exec(ShowName, {keys.skeleton, keys.look}).affected();
    logAction(db, who, "unban", std::nullopt, name, std::nullopt);
    transaction.commit();
    return shown;
}

} // namespace board::db
