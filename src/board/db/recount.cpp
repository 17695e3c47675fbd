// The board's counts checked against a fresh count of the runs on the
// board, and mended.
#include "board/db/action_log.h"
#include "board/db/moderation.h"

namespace board::db {

namespace {

// Writes to the counts wait while they are counted afresh; reads go on.
// The counts are the classic board's (a day's board counts its runs as it
// is read).
const Statement LockCounts{"lock_counts", "LOCK TABLE score_counts, score_band_counts IN EXCLUSIVE MODE"};

// The full join keeps scores that appear on only one side, with 0 on the other side, and only the
// mismatches are returned; if the counts say score 5 has 3 runs but none is on the board, the row
// is (5, 3, 0).
const Statement WrongScores{"wrong_scores", R"(
WITH fresh AS (SELECT score, count(*) AS runs FROM runs
               WHERE on_board(status, hidden_reason) AND race = 'classic' GROUP BY score)
SELECT coalesce(f.score, c.score), coalesce(c.runs, 0), coalesce(f.runs, 0)
FROM fresh f FULL JOIN score_counts c ON c.score = f.score
WHERE coalesce(c.runs, 0) <> coalesce(f.runs, 0) ORDER BY 1)"};

// A band is score / 1000 in integer division, so 2999 falls in band 2; the rest works like
// WrongScores.
const Statement WrongBands{"wrong_bands", R"(
WITH fresh AS (SELECT score / 1000 AS band, count(*) AS runs FROM runs
               WHERE on_board(status, hidden_reason) AND race = 'classic' GROUP BY 1)
SELECT coalesce(f.band, c.band), coalesce(c.runs, 0), coalesce(f.runs, 0)
FROM fresh f FULL JOIN score_band_counts c ON c.band = f.band
WHERE coalesce(c.runs, 0) <> coalesce(f.runs, 0) ORDER BY 1)"};

// Refills the emptied table from the runs on the classic board, one row per score.
const Statement RecountScores{"recount_scores", R"(
INSERT INTO score_counts
SELECT score, count(*) FROM runs WHERE on_board(status, hidden_reason) AND race = 'classic' GROUP BY score)"};

const Statement RecountBands{"recount_bands", R"(
INSERT INTO score_band_counts
SELECT score / 1000, count(*) FROM runs WHERE on_board(status, hidden_reason) AND race = 'classic' GROUP BY 1)"};

// Both tables are emptied first, so that the fresh counts replace the old ones rather than adding
// to them.
const Statement ClearScores{"clear_scores", "DELETE FROM score_counts"};
const Statement ClearBands{"clear_bands", "DELETE FROM score_band_counts"};
// Tells the listeners on vexlo_board that the board changed, because the counts were rewritten.
const Statement NotifyBoard{"notify_board", "SELECT pg_notify('vexlo_board', '')"};

} // namespace

std::vector<std::string> recount(Connection& db, const std::string& who) {
    Transaction transaction(db);
    // Taken before anything is compared, so no write to the counts lands between the check and the
    // rewrite.
    db.exec(LockCounts);
    std::vector<std::string> mended;
    // Both checks run before anything changes, and each mismatch becomes a line such as "score 5:
    // counted 3, on the board 0".
    for (const auto& [statement, what] : {std::pair{&WrongScores, "score"}, {&WrongBands, "band"}}) {
        const Result wrong = db.exec(*statement);
        for (int row = 0; row < wrong.rows(); ++row)
            mended.push_back(std::string(what) + " " + wrong.text(row, 0) + ": counted " + wrong.text(row, 1) +
                             ", on the board " + wrong.text(row, 2));
    }
    // Even one wrong count rebuilds both tables whole rather than mending only the wrong rows;
    // with nothing wrong, nothing is written.
    if (!mended.empty()) {
        db.exec(ClearScores);
        db.exec(ClearBands);
        db.exec(RecountScores);
        db.exec(RecountBands);
        db.exec(NotifyBoard);
    }
    // Logged inside the same transaction, so the log entry and the mend commit together or not at
    // all.
    logAction(db, who, "recount", std::nullopt, std::nullopt,
              mended.empty() ? "every count was right" : "mended " + std::to_string(mended.size()) + " counts");
    transaction.commit();
    return mended;
}

} // namespace board::db
