// Why a run was rejected: a kind, which the logs, the metrics and the runs
// table's reason_kind count by, and the words a player reads. The kind is
// set where the verdict is made and carried as it is to the database;
// nothing reads it back out of the words.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>

namespace board {

enum class RejectionKind {
    Escape,        // Escape ended the game before its game-over screen
    Unfinished,    // the key script ended first
    TooLong,       // past the update limit
    TimeLimit,     // past the processor time limit
    MemoryLimit,   // past the memory limit
    NotAKeyScript, // the text could not be read as keys
    SameGame,      // the same game as a run on the board
    NameTaken,     // its name belongs to another player
};

// The kind's word, in the order of the kinds above (rows from before the
// kinds were kept whose words matched none of these are "other").
inline constexpr const char* KindNames[] = {"escape",       "unfinished",       "too_long",  "time_limit",
                                            "memory_limit", "not_a_key_script", "same_game", "name_taken"};
static_assert(std::size(KindNames) == static_cast<std::size_t>(RejectionKind::NameTaken) + 1);

constexpr const char* kindName(RejectionKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    return i < std::size(KindNames) ? KindNames[i] : "other";
}

struct Rejection {
    RejectionKind kind = RejectionKind::Unfinished;
    std::string words;
};

} // namespace board
