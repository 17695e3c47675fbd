// What clients send, checked before anything is stored: the run's JSON and
// name, the board's query, the API's paths, static paths, the rate.
#include "board/api/board_cache.h"
#include "board/api/query.h"
#include "board/api/rate_limit.h"
#include "board/api/run_request.h"
#include "board/api/static_files.h"
#include "board/api/submitter.h"
#include "board/runs/submission.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace board::api;

std::string body(const std::string& name, const std::string& keys) {
    return "{\"name\": \"" + name + "\", \"keys\": \"" + keys + "\"}";
}

TEST(RunRequest, TakesATrimmedNameAndTheKeysAsSent) {
    // Unknown fields are skipped, even nested ones. The name is trimmed of its leading no-break
    // space and trailing space, and the escaped ë arrives as its two UTF-8 bytes. The keys keep
    // their comment, newline and CRLF untouched.
    const RunRequest run = parseRunRequest(
        "{\"extra\": [1, {\"deep\": null}], \"name\": \"\\u00a0 Zo\\u00eb \", \"keys\": \"# go\\n272 13\\r\\n\"}");
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.name, "Zo\xc3\xab");
    EXPECT_EQ(run.keys, "# go\n272 13\r\n");
    // Characters, not bytes: 24 of up to four bytes each are a name (with a
    // letter in it), 25 of one are not.
    std::string emoji = "A";
    // 1 + 23 = 24 characters in 1 + 92 = 93 bytes: this passes only because length is counted in
    // characters.
    for (int i = 0; i < 23; ++i)
        emoji += "\xf0\x9f\x9a\x97";
    EXPECT_EQ(parseRunRequest(body(emoji, "")).error, "");
    EXPECT_NE(parseRunRequest(body(std::string(25, 'a'), "")).error, "");
    // Surrounding spaces are trimmed before counting, so 26 characters sent become 24 and pass.
    EXPECT_EQ(parseRunRequest(body(" " + std::string(24, 'a') + " ", "")).error, "");
}

TEST(RunRequest, RefusesEachMalformedBodyWithAReason) {
    // Wraps forty levels of objects one inside the next, to trip the nesting limit even though the
    // nested value sits in a field the parser otherwise ignores.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep = "{\"a\": " + (deep.empty() ? "1" : deep) + "}";
    // Invalid UTF-8, a cut-off sequence and a lone surrogate escape all count as invalid JSON. The
    // right-to-left override is refused among the control characters, and errors in the keys name
    // their line, as keys:1 and keys:2.
    const struct {
        std::string body, says;
    } cases[] = {
        {"", "not valid JSON"},
        {"{\"name\": \"a\", \"keys\": \"", "not valid JSON"},
        {"{\"name\": \"a\", \"keys\": \"\"} x", "not valid JSON"},
        {"[1]", "must be a JSON object"},
        {"\"text\"", "must be a JSON object"},
        {"{\"keys\": \"\"}", "name is missing"},
        {"{\"name\": \"a\"}", "keys is missing"},
        {"{\"name\": 5, \"keys\": \"\"}", "name must be a string"},
        {"{\"name\": \"a\", \"keys\": null}", "keys must be a string"},
        {"{\"name\": \"a\", \"keys\": [\"1 13\"]}", "keys must be a string"},
        {"{\"name\": \"a\", \"name\": \"b\", \"keys\": \"\"}", "given twice"},
        {"{\"x\": " + deep + ", \"name\": \"a\", \"keys\": \"\"}", "nested too deeply"},
        {body("a\xff", ""), "not valid JSON"},
        {body("\xe2\x82", ""), "not valid JSON"},
        {body("\\ud800", ""), "not valid JSON"},
        {body("   ", ""), "1 to 24 characters"},
        {body("", ""), "1 to 24 characters"},
        {body("bell\\u0007", ""), "control characters"},
        {body("tab\\t", ""), "control characters"},
        {body("\\u202egnp.exe", ""), "control characters"},
        {body("<script>alert(1)</script>", ""), "markup"},
        {body("a", "5 -3"), "keys:1: the key code"},
        {body("a", "272 13\\n-5 13"), "keys:2: the update number"},
        {body("a", "5 13\\u0000"), "NUL"},
    };
    for (const auto& c : cases) {
        const RunRequest run = parseRunRequest(c.body);
        // Each case is matched by a substring of the error, not the whole message, and prints body
        // and actual error when it fails.
        EXPECT_NE(run.error.find(c.says), std::string::npos) << c.body << " -> " << run.error;
    }
}

TEST(Query, ReadsTheBoardsLimitAndOffset) {
    // An empty query gives the default page size of 20.
    EXPECT_EQ(parseBoardQuery("").limit, 20);
    // Unknown parameters are ignored and order does not matter; 100 is the largest limit, as
    // limit=101 below shows.
    const BoardQuery q = parseBoardQuery("offset=1000000&x=y&limit=100");
    EXPECT_EQ(q.error, "");
    EXPECT_EQ(q.limit, 100);
    EXPECT_EQ(q.offset, 1000000);
    // The limit must be plain digits from 1 to 100. Repeats, exponents, signs (even a
    // percent-encoded plus), bad escapes, fractions, negatives and a sixteen-digit offset are all
    // refused.
    for (const char* bad : {"limit=0", "limit=101", "limit=", "limit=-1", "limit=1e2", "limit=5&limit=6",
                            "offset=-1", "offset=1.5", "offset=9999999999999999", "offset=%zz", "limit=%2B5"})
        EXPECT_NE(parseBoardQuery(bad).error, "") << bad;
}

TEST(Query, ReadsTheBoardsRaceAClassicOneOrADaysWithItsDate) {
    // With no race given, or with race=classic, the query is for the classic board.
    EXPECT_FALSE(parseBoardQuery("").race.daily);
    EXPECT_FALSE(parseBoardQuery("race=classic").race.daily);
    const BoardQuery daily = parseBoardQuery("race=daily&date=2026-12-10&limit=5");
    EXPECT_EQ(daily.error, "");
    // A daily race is named by the word daily and its date.
    EXPECT_EQ(daily.race.name(), "daily 2026-12-10");
    EXPECT_EQ(daily.limit, 5);
    // The date is required with race=daily and allowed only with it. It must be a real calendar
    // day no earlier than the first day races begin, and it may be given only once.
    const struct {
        const char* query;
        const char* says;
    } cases[] = {
        {"race=daily", "date is required with race=daily"},
        {"race=classic&date=2026-12-10", "date goes with race=daily"},
        {"date=2026-12-10", "date goes with race=daily"},
        {"race=weekly", "race must be classic or daily"},
        {"race=daily&date=2025-12-31", "from 2026-01-01"},
        {"race=daily&date=2026-02-30", "from 2026-01-01"},
        {"race=daily&date=2026-12-10&date=2026-12-11", "date is given twice"},
    };
    for (const auto& c : cases)
        EXPECT_NE(parseBoardQuery(c.query).error.find(c.says), std::string::npos) << c.query;
}

TEST(RunRequest, TakesTheRaceTheKeysNameAndADailyRunOnlyWhileItsRaceIsOpen) {
    // The first line of the keys script names the race the run belongs to.
    const RunRequest run = parseRunRequest(R"({"name": "a", "keys": "race daily 2026-12-10\n272 13\n"})");
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.race.name(), "daily 2026-12-10");
    using namespace std::chrono;
    // The first instant of the race's day on the system clock.
    const sys_days day{year(2026) / December / 10};
    using board::runs::raceOpen;
    // The window is half-open: one second before the day starts is closed, and exactly 48 hours
    // after its start is closed again.
    EXPECT_FALSE(raceOpen(run.race, day - seconds(1)));
    EXPECT_TRUE(raceOpen(run.race, day));
    EXPECT_TRUE(raceOpen(run.race, day + hours(47) + minutes(59))); // a day after its end
    EXPECT_FALSE(raceOpen(run.race, day + hours(48)));
    EXPECT_TRUE(raceOpen(replay::Race{}, day - days(3000))); // the classic race is always open
    // words renders a submission outcome as the text a client sees; for RaceClosed it names the
    // run's race day.
    EXPECT_EQ(board::runs::words({board::runs::Submitted::RaceClosed, 0, run.race}, 3),
              "the daily race of 2026-12-10 is not open");
}

TEST(Query, NamesTheApisPaths) {
    EXPECT_EQ(parseApiPath("/api/runs").kind, ApiPath::Runs);
    EXPECT_EQ(parseApiPath("/api/board").kind, ApiPath::Board);
    EXPECT_EQ(parseApiPath("/api/health").kind, ApiPath::Health);
    // The id is kept as the text of its path segment.
    const ApiPath keys = parseApiPath("/api/runs/42/keys");
    EXPECT_EQ(keys.kind, ApiPath::RunKeys);
    EXPECT_EQ(keys.id, "42");
    EXPECT_EQ(parseApiPath("/api/runs/42").kind, ApiPath::Run);
    // One spelling a run: the others name no run.
    for (const char* unknown : {"/api", "/api/", "/api/runs/", "/api/runs/x", "/api/runs/-1", "/api/runs/1/keys/",
                                "/api/runs/9999999999999999", "/api/%72uns", "/api/board/", "/api/runs/042",
                                "/api/runs/0", "/api/runs/00042/keys", "/api/runs/%34%32", "/api/runs/+42",
                                "/api/runs/42/", "/api/runs//42", "/api//runs/42"})
        EXPECT_EQ(parseApiPath(unknown).kind, ApiPath::Unknown) << unknown;
    // Paths outside /api are NotApi rather than Unknown.
    EXPECT_EQ(parseApiPath("/index.html").kind, ApiPath::NotApi);
}

TEST(StaticPath, NeverLeavesTheFolder) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs going at the same time out of each other's
    // folders.
    const fs::path top = fs::temp_directory_path() / ("static-test-" + std::to_string(getpid()));
    fs::create_directories(top / "web" / "data");
    std::ofstream(top / "web" / "index.html") << "page";
    std::ofstream(top / "web" / "data" / "0.raw") << "digit";
    std::ofstream(top / "secret") << "secret";
    // A link inside the folder pointing outside it, so a link's target is what counts, not where
    // the link sits.
    fs::create_symlink(top / "secret", top / "web" / "link");
    const fs::path web = top / "web";
    // The root maps to index.html, and results are compared as canonical paths.
    EXPECT_EQ(staticPath(web, "/"), fs::canonical(web / "index.html"));
    EXPECT_EQ(staticPath(web, "/data/0.raw"), fs::canonical(web / "data" / "0.raw"));
    // One percent-decoding is applied: %30 becomes the digit 0.
    EXPECT_EQ(staticPath(web, "/data/%30.raw"), fs::canonical(web / "data" / "0.raw"));
    // Refused: dot segments in any spelling, doubly encoded dots, backslashes, an empty first
    // segment, the symlink, directories, an embedded NUL, bad escapes and a path with no leading
    // slash. Even ./ that stays inside is refused.
    for (const char* outside :
         {"/../secret", "/%2e%2e/secret", "/%2E%2E%2Fsecret", "/data/../../secret", "/.%2e/secret",
          "/%252e%252e/secret", "/data/%2e%2e/%2e%2e/secret", "//secret", "/..\\secret", "/%5c..%5csecret",
          "/link", "/data/", "/data", "/index.html%00.png", "/%", "/%zz", "secret", "/./index.html"})
        EXPECT_FALSE(staticPath(web, outside).has_value()) << outside;
    fs::remove_all(top);
}

TEST(StaticFiles, ChoosesGzipAndMatchesTagsAsClientsAskForThem) {
    // gzip is accepted in any case, as x-gzip, or through a wildcard, and an explicit gzip
    // outweighs a wildcard set to zero.
    for (const char* takes : {"gzip", "deflate, gzip;q=0.5", "GZIP", "br, x-gzip", "*", "gzip;q=1.0, *;q=0"})
        EXPECT_TRUE(acceptsGzip(takes)) << takes;
    // An explicit gzip;q=0 outweighs a wildcard in either order, a zero written with any number of
    // decimal zeros is still zero, and gzipx is a different token.
    for (const char* refuses :
         {"", "identity", "br, deflate", "gzip;q=0", "gzip; q=0.000", "*, gzip;q=0", "*;q=0", "gzipx"})
        EXPECT_FALSE(acceptsGzip(refuses)) << refuses;
    // tagListed looks for the tag in a comma-separated list. A weak W/ prefix still matches and *
    // matches any tag, but a suffixed tag does not, and neither does an unquoted one.
    EXPECT_TRUE(tagListed("\"a\"", "\"a\""));
    EXPECT_TRUE(tagListed("\"x\", W/\"a\"", "\"a\""));
    EXPECT_TRUE(tagListed(" * ", "\"a\""));
    EXPECT_FALSE(tagListed("\"a-gz\"", "\"a\""));
    EXPECT_FALSE(tagListed("a", "\"a\""));
}

TEST(Submitter, IsTheAddressAndForIPv6ItsNetwork) {
    EXPECT_EQ(submitterOf("203.0.113.7"), "203.0.113.7");
    // An IPv4-mapped IPv6 address is reduced to its plain IPv4 form.
    EXPECT_EQ(submitterOf("::ffff:203.0.113.7"), "203.0.113.7");
    // One household's /64: any address in it is the same sender.
    EXPECT_EQ(submitterOf("2001:db8:1:2:aaaa::1"), "2001:db8:1:2::/64");
    // The sender is the first four groups, whatever the last four hold.
    EXPECT_EQ(submitterOf("2001:db8:1:2:ffff:ffff:ffff:ffff"), "2001:db8:1:2::/64");
    EXPECT_NE(submitterOf("2001:db8:1:3::1"), submitterOf("2001:db8:1:2::1"));
}

TEST(RateLimit, RefillsAtTheRateAndSaysHowLongToWait) {
    // A rate of two a second with a burst of three: three calls at one instant are admitted.
    RateLimiter limiter(2, 3);
    const auto t = RateLimiter::Clock::now();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(limiter.admit("a", t), 0);
    // With the burst spent, admit returns a nonzero wait instead of 0.
    EXPECT_EQ(limiter.admit("a", t), 1);
    EXPECT_EQ(limiter.admit("b", t), 0); // each address has its own
    // 600 ms at two a second refills 1.2 tokens, so one more is admitted and the next is not.
    EXPECT_EQ(limiter.admit("a", t + std::chrono::milliseconds(600)), 0);
    EXPECT_EQ(limiter.admit("a", t + std::chrono::milliseconds(600)), 1);
    // refused counts each nonzero answer: the two waits above.
    EXPECT_EQ(limiter.refused(), 2);
    // A rate of zero turns the limit off: a hundred calls at one instant all pass despite a burst
    // of one.
    RateLimiter none(0, 1);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(none.admit("a", t), 0);
}

} // namespace

namespace {

TEST(BoardCache, KeepsPagesOnlyWhileListeningAndUntilTheBoardChanges) {
    board::api::BoardCache cache;
    // The generation passed to store is the one the page was read at.
    cache.store(20, 0, cache.generation(), "page");
    EXPECT_FALSE(cache.find(20, 0)); // not listening: nothing kept
    cache.setListening(true);
    // Kept so that a store begun before the change can be tried after it.
    const long long before = cache.generation();
    cache.store(20, 0, before, "page");
    EXPECT_EQ(cache.find(20, 0), "page");
    // Pages are kept by both limit and offset.
    EXPECT_FALSE(cache.find(20, 1));
    // invalidate drops every page and moves the generation on, which is why the store with the old
    // generation below is dropped.
    cache.invalidate();
    EXPECT_FALSE(cache.find(20, 0));
    cache.store(20, 0, before, "read before the change"); // too old to keep
    EXPECT_FALSE(cache.find(20, 0));
    cache.store(20, 0, cache.generation(), "new");
    // Turning listening off also empties what was kept.
    cache.setListening(false);
    EXPECT_FALSE(cache.find(20, 0));
}

} // namespace
