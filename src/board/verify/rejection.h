// Why a run was rejected: a kind, which the logs, the metrics and the runs
// table's reason_kind count by, and the words a player reads. The kind is
// set where the verdict is made and carried as it is to the database;
// nothing reads it back out of the words.
#pragma once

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

// The kind's word: escape, unfinished, too_long, time_limit, memory_limit,
// not_a_key_script, same_game, name_taken (rows from before the kinds were
// kept whose words matched none of these are "other").
constexpr const char* kindName(RejectionKind kind) {
    switch (kind) {
    case RejectionKind::Escape:
        return "escape";
    case RejectionKind::Unfinished:
        return "unfinished";
    case RejectionKind::TooLong:
        return "too_long";
    case RejectionKind::TimeLimit:
        return "time_limit";
    case RejectionKind::MemoryLimit:
        return "memory_limit";
    case RejectionKind::NotAKeyScript:
        return "not_a_key_script";
    case RejectionKind::SameGame:
        return "same_game";
    case RejectionKind::NameTaken:
        return "name_taken";
    }
    return "other";
}

struct Rejection {
    RejectionKind kind = RejectionKind::Unfinished;
    std::string words;
};

} // namespace board
