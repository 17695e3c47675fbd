// The admin routes: a bearer token first (401 without a valid one, the
// failed try charged to the address's rate), then the action, which writes
// its row of the moderation log with the token's note as who did it.
#include "board/api/admin_request.h"
#include "board/api/query.h"
#include "board/api/routes.h"
#include "board/db/moderation.h"
#include "board/names/secret.h"
#include "board/runs/submission.h"

#include <nlohmann/json.hpp>

namespace board::api {

namespace {

using json = nlohmann::ordered_json;

// A failed try costs as much as this many requests, so that one address
// can guess a handful of tokens a second at the default rate.
constexpr double FailedTryCost = 10;

// Compact JSON; invalid UTF-8 in stored text is replaced rather than making dump throw.
Response answer(const json& body) {
    return jsonAnswer(200, body.dump(-1, ' ', false, json::error_handler_t::replace));
}

json optional(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

// error="invalid_token" is added only when a token was sent, so a client can tell a rejected token
// from a missing one.
Response unauthorized(const char* why, bool tokenGiven) {
    Response response = errorResponse(401, why);
    response.headers.emplace_back("WWW-Authenticate", tokenGiven
                                                          ? R"(Bearer realm="vexlo-board", error="invalid_token")"
                                                          : R"(Bearer realm="vexlo-board")");
    return response;
}

// A prefix test on the type as sent, so "application/json; charset=utf-8" passes.
bool isJsonBody(const Request& request) {
    const std::string& type = request.contentType;
    return type.rfind("application/json", 0) == 0;
}

} // namespace

// A token that fails isSecret's form never reaches the database. Otherwise its digest is compared
// with every active token, and the loop goes on after a match so the time taken does not show
// which one matched; the first match's note becomes who. A request with no match, including one
// with no token, is charged FailedTryCost against its address before the 401.
std::optional<std::string> Api::authorize(const Request& request, Response& refusal) {
    const std::optional<std::string> token = bearerToken(request.authorization);
    std::optional<std::string> who;
    if (token && names::isSecret(*token)) {
        const std::string digest = names::digestOf(*token);
        refusal = withDatabase([&](db::Connection& db) {
            // Every token is compared, each in constant time.
            for (const db::AdminToken& known : db::activeTokens(db))
                if (names::sameDigest(known.digest, digest) && !who)
                    who = known.note;
            return Response{};
        });
        // The lambda's empty Response marks success; any other status is withDatabase's own
        // answer, returned without charging the client.
        if (refusal.status != 200)
            return std::nullopt; // the database is away: 503, not the client's fault
    }
    if (who)
        return who;
    limiter_.charge(request.client, FailedTryCost);
    refusal =
        unauthorized(token ? "this admin token is not valid" : "an admin token is needed (Authorization: Bearer)",
                     token.has_value());
    return std::nullopt;
}

// Unknown paths and OPTIONS preflights are answered before any token is asked for, then the method
// is checked, and only then the token, so a wrong method never costs a failed try.
Response Api::admin(const Request& request, const std::string& path, const std::string& query) {
    const AdminPath target = parseAdminPath(path);
    if (target.kind == AdminPath::Unknown)
        return errorResponse(404, "no such path");
    // Only the log is read with GET or HEAD; every other admin path is a POST.
    const bool reads = target.kind == AdminPath::Log;
    const char* methods = reads ? "GET, HEAD, OPTIONS" : "POST, OPTIONS";
    if (request.method == "OPTIONS")
        return preflightAnswer(methods, "Authorization, Content-Type");
    if (reads ? request.method != "GET" && request.method != "HEAD" : request.method != "POST") {
        Response response = errorResponse(405, std::string("this path takes ") + methods);
        response.headers.emplace_back("Allow", methods);
        return response;
    }
    Response refusal;
    const std::optional<std::string> who = authorize(request, refusal);
    if (!who)
        return refusal;

    if (target.kind == AdminPath::Log) {
        const BoardQuery page = parseBoardQuery(query);
        if (!page.error.empty())
            return errorResponse(400, page.error);
        return withDatabase([&](db::Connection& db) {
            const db::LogPage log = db::readLog(db, page.limit, page.offset);
            json entries = json::array();
            for (const db::LogEntry& e : log.entries)
                entries.push_back({{"id", e.id},
                                   {"at", e.at},
                                   {"who", e.who},
                                   {"action", e.action},
                                   {"run", e.run ? json(*e.run) : json(nullptr)},
                                   {"name", optional(e.name)},
                                   {"reason", optional(e.reason)}});
            return answer(json{{"total", log.total}, {"entries", std::move(entries)}});
        });
    }

    // Unhide needs neither a name nor a reason, so it takes no body and skips the content-type
    // check.
    const bool takesName = target.kind == AdminPath::Ban || target.kind == AdminPath::Unban;
    const bool takesReason = target.kind == AdminPath::Ban || target.kind == AdminPath::Hide;
    AdminBody body;
    if (takesName || takesReason) {
        if (!isJsonBody(request))
            return errorResponse(415, "the body must be JSON (Content-Type: application/json)");
        body = parseAdminBody(request.body, takesName, takesReason);
        if (!body.error.empty())
            return errorResponse(400, body.error);
    }
    // reading is false: a moderation action is not run a second time after a lost connection, as
    // with submissions.
    return withDatabase(
        [&](db::Connection& db) {
            switch (target.kind) {
            case AdminPath::Hide:
            case AdminPath::Unhide: {
                const db::ModerationResult done = target.kind == AdminPath::Hide
                                                      ? db::hideRun(db, target.run, body.reason, *who)
                                                      : db::unhideRun(db, target.run, *who);
                // A missing run is 404; any other outcome but Done, described by runs::words, is a
                // 409.
                if (done.outcome == db::Moderated::NoSuchRun)
                    return errorResponse(404, "no such run");
                if (done.outcome != db::Moderated::Done)
                    return errorResponse(409, runs::words(done, target.run));
                // Answers with the run as the public route shows it, so a hidden run comes back
                // with status "hidden" and its reason.
                return runAnswer(*db::findRun(db, target.run));
            }
            case AdminPath::Ban: {
                const long long hidden = db::banName(db, body.name, names::nameKeys(body.name), body.reason, *who);
                return answer(json{{"name", body.name}, {"hidden", hidden}});
            }
            // Every kind not matched above lands here; after the earlier returns for Unknown and
            // Log, it is handled as an unban.
            default: {
                const auto shown = db::unbanName(db, body.name, names::nameKeys(body.name), *who);
                if (!shown)
                    return errorResponse(404, "the name " + body.name + " is not banned");
                return answer(json{{"name", body.name}, {"shown", *shown}});
            }
            }
        },
        false);
}

} // namespace board::api
