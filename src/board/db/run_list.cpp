// The operators' list of runs, latest first, by name and by status.
#include "board/db/moderation.h"

namespace board::db {

namespace {

// A null $1 means no name filter; otherwise a run matches by its skeleton or its look. Status ''
// lists everything, while 'hidden' and 'stuck' are derived states; any other status also leaves
// out hidden runs. The shown state puts hidden before stuck, and the shown reason takes the hiding
// reason first, then the rejection reason, then the failure.
const Statement ListRuns{"list_runs", R"(
SELECT id, to_char(submitted AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"'), name,
       CASE WHEN hidden_reason IS NOT NULL THEN 'hidden' WHEN stuck THEN 'stuck' ELSE status END,
       score, coalesce(hidden_reason, reason, failure)
FROM runs
WHERE ($1::text IS NULL OR skeleton = $1 OR look = $2)
  AND CASE $3::text WHEN '' THEN true
                    WHEN 'hidden' THEN hidden_reason IS NOT NULL
                    WHEN 'stuck' THEN stuck
                    ELSE status = $3 AND hidden_reason IS NULL END
ORDER BY id DESC LIMIT $4::bigint)"};

} // namespace

// Accepts the four statuses stored in runs plus the two derived ones the list also filters by; it
// does not accept an empty string.
bool isRunStatus(const std::string& status) {
    return status == "queued" || status == "verifying" || status == "verified" || status == "rejected" ||
           status == "hidden" || status == "stuck";
}

std::vector<RunLine> listRuns(Connection& db, const RunFilter& filter) {
    // Without a name filter, both key parameters are null, which the query's $1 IS NULL test takes
    // to mean every name.
    const Param skeleton = filter.name ? Param(filter.name->skeleton) : std::nullopt;
    const Param look = filter.name ? Param(filter.name->look) : std::nullopt;
    const Result r = db.exec(ListRuns, {skeleton, look, filter.status, std::to_string(filter.limit)});
    std::vector<RunLine> lines;
    for (int row = 0; row < r.rows(); ++row) {
        RunLine line{r.integer(row, 0), r.text(row, 1), r.text(row, 2), r.text(row, 3), std::nullopt, ""};
        // Only verified runs have a score, so the field stays empty otherwise.
        if (!r.isNull(row, 4))
            line.score = r.integer(row, 4);
        line.why = r.text(row, 5);
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace board::db
