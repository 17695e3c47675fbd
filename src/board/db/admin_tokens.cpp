// The tokens of the HTTP admin routes: made, listed, revoked.
#include "board/db/action_log.h"
#include "board/db/moderation.h"
#include "board/names/secret.h"

namespace board::db {

namespace {

// The digest arrives as hex text cast to bytea; the new id is returned for the log row and for the
// caller.
const Statement CreateToken{"create_token", R"(
INSERT INTO admin_tokens (digest, note) VALUES ($1::bytea, $2) RETURNING id)"};

// $1 true lists every token and false only those not revoked; times come back in UTC as ISO 8601
// text.
const Statement ListTokens{"list_tokens", R"(
SELECT id, digest, note, to_char(created AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"'),
       to_char(revoked AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"')
FROM admin_tokens WHERE $1::boolean OR revoked IS NULL ORDER BY id)"};

// Only a token not yet revoked matches, so revoking twice finds no row; the returned note goes
// into the log.
const Statement RevokeToken{"revoke_token", R"(
UPDATE admin_tokens SET revoked = now() WHERE id = $1::bigint AND revoked IS NULL RETURNING note)"};

std::vector<AdminToken> tokens(Connection& db, bool all) {
    const Result r = db.exec(ListTokens, {all ? "true" : "false"});
    std::vector<AdminToken> found;
    for (int row = 0; row < r.rows(); ++row)
        found.push_back({r.integer(row, 0), names::fromHexBytes(r.text(row, 1)), r.text(row, 2), r.text(row, 3),
                         r.isNull(row, 4) ? std::nullopt : std::optional<std::string>(r.text(row, 4))});
    return found;
}

} // namespace

long long createToken(Connection& db, const std::string& digest, const std::string& note, const std::string& who) {
    Transaction transaction(db);
    const long long id = db.exec(CreateToken, {names::hexBytes(digest), note}).integer(0, 0);
    logAction(db, who, "token create", std::nullopt, std::nullopt, "token " + std::to_string(id) + ": " + note);
    // Commits only after the log row is written alongside the token.
    transaction.commit();
    return id;
}

std::vector<AdminToken> listTokens(Connection& db) { return tokens(db, true); }
std::vector<AdminToken> activeTokens(Connection& db) { return tokens(db, false); }

bool revokeToken(Connection& db, long long id, const std::string& who) {
    Transaction transaction(db);
    const Result r = db.exec(RevokeToken, {std::to_string(id)});
    // No row means no such token or one already revoked; nothing is logged or committed.
    if (r.rows() == 0)
        return false;
    logAction(db, who, "token revoke", std::nullopt, std::nullopt,
              "token " + std::to_string(id) + ": " + r.text(0, 0));
    transaction.commit();
    return true;
}

} // namespace board::db
