// The moderation log: written by every action, read by the operators.
#include "board/db/action_log.h"
#include "board/db/moderation.h"

namespace board::db {

namespace {

const Statement Log{"log_action", R"(
INSERT INTO moderation_log (who, action, run, name, reason) VALUES ($1, $2, $3::bigint, $4, $5))"};

// Joining the page to a one-row SELECT keeps one row even when the page is empty, so the total
// still arrives; the log columns of that row are null.
const Statement ReadLog{"read_log", R"(
SELECT (SELECT count(*) FROM moderation_log), l.id,
       to_char(l.at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"'), l.who, l.action, l.run, l.name, l.reason
FROM (SELECT 1) one LEFT JOIN LATERAL (
  SELECT * FROM moderation_log ORDER BY id DESC LIMIT $1::bigint OFFSET $2::bigint) l ON true
ORDER BY l.id DESC)"};

std::optional<std::string> optionalText(const Result& r, int row, int column) {
    return r.isNull(row, column) ? std::nullopt : std::optional<std::string>(r.text(row, column));
}

} // namespace

void logAction(Connection& db, const std::string& who, const std::string& action, std::optional<long long> run,
               const Param& name, const Param& reason) {
    // An absent run becomes a null parameter for the bigint column.
    db.exec(Log, {who, action, run ? Param(std::to_string(*run)) : Param(), name, reason});
}

LogPage readLog(Connection& db, long long limit, long long offset) {
    const Result r = db.exec(ReadLog, {std::to_string(limit), std::to_string(offset)});
    LogPage page;
    for (int row = 0; row < r.rows(); ++row) {
        // Every row carries the same total, so the placeholder row of an empty page still sets it.
        page.total = r.integer(row, 0);
        // A null id marks that placeholder row, which is not an entry.
        if (r.isNull(row, 1))
            continue;
        // Columns 1 to 7 are id, time, who, action, run, name and reason.
        LogEntry e{r.integer(row, 1), r.text(row, 2),          r.text(row, 3),         r.text(row, 4),
                   std::nullopt,      optionalText(r, row, 6), optionalText(r, row, 7)};
        if (!r.isNull(row, 5))
            e.run = r.integer(row, 5);
        page.entries.push_back(std::move(e));
    }
    return page;
}

} // namespace board::db
