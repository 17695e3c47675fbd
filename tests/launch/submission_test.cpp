// A game sent to a score server, against answers made up here: what is
// sent, how the verdict is waited for, and the one line said for each end;
// and the player's key that goes with it.
// (The real server and libcurl: tests/desktop_game/kept_games_test.sh.)
#include "launch/desktop/kept_games.h"
#include "launch/desktop/options.h"
#include "launch/desktop/player_key.h"
#include "launch/desktop/run_link.h"
#include "launch/desktop/score_submission.h"
#include "../support/files.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <deque>
#include <fstream>

namespace {

using namespace vexlo;
using std::chrono::milliseconds;

// Answers in turn, noting each request.
class MadeUpServer : public HttpClient {
public:
    // Replies are used from the front, one per request. Once the queue is empty, every later
    // request gets the connection-refused reply from next. The cases below rely on this to act as
    // a server that cannot be reached.
    std::deque<HttpReply> replies;
    // Requests are kept in the order they arrive. Tests slice the POST body from just after the
    // space that ends the URL, so URLs must hold no spaces.
    std::vector<std::string> asked; // "GET url" or "POST url body"

    HttpReply get(const std::string& url) override { return next("GET " + url); }
    HttpReply postJson(const std::string& url, const std::string& body) override {
        return next("POST " + url + " " + body);
    }

private:
    // The request is recorded before any answer, so calls that fail are counted too. An empty
    // queue yields status 0 with an error text, as if no connection were made. Otherwise the front
    // reply is handed out once and dropped.
    HttpReply next(const std::string& request) {
        asked.push_back(request);
        if (replies.empty())
            return {0, "", -1, "Connection refused"};
        HttpReply reply = replies.front();
        replies.pop_front();
        return reply;
    }
};

// Builds a reply with no transport error. A retryAfter of -1 means the server set no wait; the 429
// case below passes 3 instead.
HttpReply answer(long status, const std::string& body, long retryAfter = -1) {
    return {status, body, retryAfter, ""};
}

// The test bench for one submission: the made-up server, plus what submitRun reported through its
// pacing hooks.
struct Submission {
    MadeUpServer server;
    // Pauses asked for through the pacing hook. Nothing really sleeps, so a test that would wait
    // seconds runs at once.
    std::vector<milliseconds> slept;
    long queuedId = 0;
    std::string key; // the player's; none sent when empty

    // Every call uses the same server base and recording. The 10000 ms verdict limit is what the
    // queued-forever case reports as 10 s. queued receives the run number taken from the 202
    // reply.
    SubmitOutcome send(const std::string& name = "Ann") {
        SubmitPacing pacing;
        pacing.verdictLimit = milliseconds(10000);
        pacing.sleep = [this](milliseconds pause) { slept.push_back(pause); };
        pacing.queued = [this](long id) { queuedId = id; };
        return submitRun(server, "http://scores.test:8080/", name, "# a game\n272 13\n", key, pacing);
    }
};

// Six replies are used in order. First comes the 202 with run 17. Then come four status looks; the
// 503 among them is tolerated and the look is made again. Last is one board request, whose total
// gives "of 7". A pause comes before each look, doubling from 250 ms.
TEST(Submission, SendsTheRecordingAndWaitsForTheVerdictThenSaysTheRank) {
    Submission s;
    s.server.replies = {answer(202, R"({"id": 17, "status": "queued"})"),
                        answer(200, R"({"id": 17, "status": "queued", "score": null})"),
                        answer(503, R"({"error": "the database is away"})"),
                        answer(200, R"({"id": 17, "status": "verifying"})"),
                        answer(200, R"({"id": 17, "status": "verified", "score": 4210, "updates": 1670,
                                        "rank": 2, "reason": null})"),
                        answer(200, R"({"total": 7, "runs": []})")};
    const SubmitOutcome outcome = s.send();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.verdict);
    EXPECT_EQ(outcome.line, "verified: rank 2 of 7, score 4210");
    EXPECT_EQ(s.queuedId, 17);
    ASSERT_EQ(s.server.asked.size(), 6u);
    const std::string post = s.server.asked[0];
    ASSERT_EQ(post.rfind("POST http://scores.test:8080/api/runs ", 0), 0u) << post;
    // The body starts after the space that ends the URL. Searching from index 5 skips the space
    // after POST.
    const auto body = nlohmann::json::parse(post.substr(post.find(' ', 5) + 1));
    EXPECT_EQ(body, (nlohmann::json{{"name", "Ann"}, {"keys", "# a game\n272 13\n"}}));
    EXPECT_EQ(s.server.asked[1], "GET http://scores.test:8080/api/runs/17");
    // Only the board's total is needed, so only one entry is asked for.
    EXPECT_EQ(s.server.asked[5], "GET http://scores.test:8080/api/board?limit=1");
    // The looks come ever less often, up to the longest wait.
    EXPECT_EQ(s.slept, (std::vector<milliseconds>{milliseconds(250), milliseconds(500), milliseconds(1000),
                                                  milliseconds(2000)}));
}

// Each case gets a fresh bench, so no replies or requests leak between cases. verdict is true only
// where the server judged the run: a rejection, or a 409 naming a run already on the board.
// Transport failures, refusals and lost runs are false.
TEST(Submission, EachOtherEndIsOneLineWithStatusOne) {
    struct Case {
        std::deque<HttpReply> replies;
        bool verdict;
        std::string line;
    };
    // The 400 case shows ESC and BEL from the server's text turned into spaces. A 413 body that is
    // not JSON falls back to the status number. A 202 without an id, a 404 while waiting, and the
    // queue running dry after the POST each name the server.
    const std::vector<Case> cases = {
        {{answer(202, R"({"id": 3})"),
          answer(200, R"({"status": "rejected", "reason": "the game ended by Escape"})")},
         true,
         "rejected: the game ended by Escape"},
        {{answer(409, R"({"error": "this key script is on the board already, as run 1", "id": 1})")},
         true,
         "rejected: this key script is on the board already, as run 1"},
        {{}, false, "cannot reach the score server at http://scores.test:8080/: Connection refused"},
        {{answer(400, R"({"error": "keys: line 2: \u001b[31mbad\u0007"})")},
         false,
         "the score server refused the run: keys: line 2:  [31mbad "}, // a terminal's controls made harmless
        {{answer(413, "<html>too large</html>")}, false, "the score server refused the run: status 413"},
        {{answer(503, R"({"error": "the database is away"})")},
         false,
         "the score server at http://scores.test:8080/ cannot take runs now: the database is away"},
        {{answer(202, R"({"status": "queued"})")},
         false,
         "the score server at http://scores.test:8080/ gave no run number"},
        {{answer(202, R"({"id": 3})"), answer(404, R"({"error": "no such run"})")},
         false,
         "the score server at http://scores.test:8080/ no longer knows run 3"},
        {{answer(202, R"({"id": 3})")},
         false,
         "lost the score server at http://scores.test:8080/ while waiting for run 3: Connection refused"},
    };
    for (const Case& c : cases) {
        Submission s;
        s.server.replies = c.replies;
        const SubmitOutcome outcome = s.send();
        EXPECT_EQ(outcome.status, 1) << c.line;
        EXPECT_EQ(outcome.verdict, c.verdict) << c.line;
        EXPECT_EQ(outcome.line, c.line);
    }
    // A run that stays queued: given up on at the limit, with where to look later.
    Submission s;
    // One 202 and a hundred queued looks, more than the 10 s limit can use. The wait therefore
    // ends by giving up, not by the queue running out.
    s.server.replies = {answer(202, R"({"id": 9})")};
    for (int i = 0; i < 100; ++i)
        s.server.replies.push_back(answer(200, R"({"status": "queued"})"));
    const SubmitOutcome outcome = s.send();
    EXPECT_EQ(outcome.line, "no verdict on run 9 within 10 s; see http://scores.test:8080/api/runs/9");
    // The pauses are summed to check that the capped backoff never asks to sleep past the limit.
    milliseconds waited{0};
    for (const milliseconds pause : s.slept)
        waited += pause;
    EXPECT_LE(waited, milliseconds(10000));
}

// The command line's fault, as one this side refuses: status 2.
TEST(Submission, ANameTheServerRefusesForItsRulesIsStatusTwo) {
    // A 400 whose error is about the name gives status 2 here, while the plain refusals above give
    // 1. The name sent carries a C1 control character.
    Submission s;
    s.server.replies = {answer(400, R"({"error": "name may not contain control characters"})")};
    const SubmitOutcome outcome = s.send("Ann\u0085");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.line, "the score server refused the run: name may not contain control characters");
    // This local check needs no server: angle brackets are refused.
    EXPECT_EQ(nameProblem("<b>Ann</b>"), "the name holds markup (< or >)");
    // An address without a scheme is a plain http one; another scheme is one line.
    const CommandLine plain = parseCommandLine({"--submit", "best", "--name", "A", "--server", "127.0.0.1:8080"});
    EXPECT_EQ(plain.error, "");
    EXPECT_EQ(plain.options.server, "http://127.0.0.1:8080");
    // A non-http scheme sets valueError. The exact error text is checked in
    // NamesAndTheCommandLine.
    EXPECT_TRUE(parseCommandLine({"--submit", "best", "--name", "A", "--server", "ftp://s"}).valueError);
}

// With no board parameter, the board is the link's scheme and host plus a trailing slash; with
// one, it is the percent-decoded value. Links with no fragment, run 0, a run that is not a number,
// or a broken escape give no link.
TEST(RunLink, NamesTheRunAndItsServerAndFetchesItsKeysOrSaysWhyNot) {
    std::string problem;
    auto link = parseRunLink("http://127.0.0.1:8080/index.html#run=12", problem);
    ASSERT_TRUE(link) << problem;
    EXPECT_EQ(link->id, 12);
    EXPECT_EQ(link->board, "http://127.0.0.1:8080/");
    link = parseRunLink("https://games.example/vexlo/index.html#run=7&board=http%3A%2F%2Fscores.example%3A8080%2F",
                        problem);
    ASSERT_TRUE(link) << problem;
    EXPECT_EQ(link->board, "http://scores.example:8080/");
    for (const char* bad :
         {"http://h/index.html", "http://h/#run=0", "http://h/#run=x", "http://h/#run=3&board=%zz"})
        EXPECT_FALSE(parseRunLink(bad, problem)) << bad;

    MadeUpServer server;
    // Five replies in order. The first fetch takes the run info and its keys. The three failing
    // fetches below take one reply each and never ask for keys.
    server.replies = {answer(200, R"({"status": "verified", "name": "Ann\u0007 B", "score": 1200, "rank": 3,
                                      "race": "daily 2026-12-10"})"),
                      answer(200, "272 13\n"), answer(404, R"({"error": "no such run"})"),
                      answer(200, R"({"status": "hidden"})"), answer(200, R"({"status": "queued"})")};
    const RunLink run{"http://h/", 5};
    const FetchedRun fetched = fetchRun(server, run, problem);
    EXPECT_EQ(fetched.keys, "272 13\n");
    // The BEL in the name does not appear in the summary line.
    EXPECT_EQ(fetched.about, "Ann B: 1200 points, rank 3, daily race 2026-12-10");
    EXPECT_EQ(server.asked.at(0), "GET http://h/api/runs/5");
    EXPECT_EQ(server.asked.at(1), "GET http://h/api/runs/5/keys");
    // A 404 and a hidden status give the same text, so a hidden run cannot be told apart from an
    // unknown one. A queued run gets its own reason.
    const std::string notShown = "run 5 is not on the board at http://h/ (unknown, or hidden by its moderators)";
    for (const std::string& why :
         {notShown, notShown, std::string("run 5 is not on the board at http://h/: it has not been verified")}) {
        // problem is cleared each time, so each check sees only that fetch's text.
        problem.clear();
        EXPECT_EQ(fetchRun(server, run, problem).keys, "");
        EXPECT_EQ(problem, why);
    }
    EXPECT_EQ(server.asked.size(), 5u); // no keys asked for a run not shown
}

// The 429 carries a 3-second wait, which becomes the first pause before the POST is sent again.
// The board's 503 at the end leaves the line without "of N".
TEST(Submission, TooManyRequestsWaitsAsTheServerAsks) {
    Submission s;
    s.server.replies = {answer(429, R"({"error": "too many requests"})", 3), answer(202, R"({"id": 4})"),
                        answer(200, R"({"status": "verified", "score": 90, "rank": 1})"),
                        answer(503, R"({"error": "the database is away"})")};
    const SubmitOutcome outcome = s.send();
    EXPECT_EQ(outcome.line, "verified: rank 1, score 90"); // without the board's total
    EXPECT_EQ(s.slept.front(), milliseconds(3000));
}

// Name length is counted in characters, not bytes: a two-byte é plus 23 letters passes. A name of
// only blanks fails the length rule. An ESC byte is a control character. A lone lead byte, or
// 0xFF, is invalid UTF-8.
TEST(Submission, NamesAndTheCommandLine) {
    EXPECT_EQ(nameProblem("Ann"), "");
    EXPECT_EQ(nameProblem("  Zoë Ångström  "), "");
    EXPECT_EQ(nameProblem(std::string(24, 'x')), "");
    EXPECT_EQ(nameProblem("\xc3\xa9" + std::string(23, 'x')), ""); // 24 characters, 25 bytes
    EXPECT_EQ(nameProblem(std::string(25, 'x')), "the name must have 1 to 24 characters");
    EXPECT_EQ(nameProblem(" \t "), "the name must have 1 to 24 characters");
    EXPECT_EQ(nameProblem("a\x1b[2Jb"), "the name holds a control character");
    EXPECT_EQ(nameProblem("\xc3"), "the name is not valid UTF-8");
    EXPECT_EQ(nameProblem("\xff"), "the name is not valid UTF-8");

    const CommandLine good =
        parseCommandLine({"--submit", "latest", "--name=Ann", "--server", "https://s.example/"});
    EXPECT_EQ(good.error, "");
    EXPECT_EQ(good.options.submit, "latest");
    EXPECT_EQ(good.options.name, "Ann");
    EXPECT_EQ(good.options.server, "https://s.example/");
    // A unique prefix of an option is accepted, as --wat stands for --watch. --s matches several
    // options and is refused.
    EXPECT_TRUE(parseCommandLine({"--scores"}).options.scores);
    EXPECT_EQ(parseCommandLine({"--wat", "best"}).options.watch, "best");
    // Each pair is an argument list and the exact error it must produce. args[0] labels any
    // failure.
    const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
        {{"--submit", "best"}, "--submit needs --name NAME"},
        {{"--name", "Ann"}, "--name goes with --submit"},
        {{"--server", "http://s"}, "--server goes with --submit"},
        {{"--scores", "--submit", "best", "--name", "A"}, "--scores and --submit cannot be used together"},
        {{"--watch", "best", "--scores"}, "--watch and --scores cannot be used together"},
        {{"--submit", "best", "--name="}, "option '--name' needs a name"},
        {{"--submit", "best", "--name", "A", "--server", "ftp://s"},
         "invalid server: not an http:// or https:// address: 'ftp://s'"},
        {{"--s"}, "option '--s' is ambiguous"},
    };
    for (const auto& [args, error] : bad)
        EXPECT_EQ(parseCommandLine(args).error, error) << args[0];
}

} // namespace

namespace {

// A 43-character key is sent as player_key in the JSON body. A hidden status still counts as a
// verdict with status 1, and the ESC in its reason becomes a space. The bench is reused, so the
// 403 is simply the next queued reply.
TEST(Submission, SendsThePlayersKeyAndSaysWhenTheOperatorsHidTheRun) {
    Submission s;
    s.key = std::string(43, 'k');
    s.server.replies = {answer(202, R"({"id": 5})"),
                        answer(200, R"({"status": "hidden", "reason": "found in a cheat's folder\u001b[2J"})")};
    const SubmitOutcome outcome = s.send();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.verdict);
    EXPECT_EQ(outcome.line, "hidden by the board's operators: found in a cheat's folder [2J");
    const std::string post = s.server.asked.at(0);
    EXPECT_EQ(nlohmann::json::parse(post.substr(post.find(' ', 5) + 1))["player_key"], s.key);
    s.server.replies = {answer(403, R"({"error": "this name belongs to another player"})")};
    EXPECT_EQ(s.send().line, "the score server refused the run: this name belongs to another player");

    // --player-key stands alone and may not be combined with --scores.
    EXPECT_TRUE(parseCommandLine({"--player-key"}).options.playerKey);
    EXPECT_EQ(parseCommandLine({"--player-key", "--scores"}).error,
              "--scores and --player-key cannot be used together");
}

// keptGamesFolder takes a data folder first and a home second. An absolute data folder is used
// directly. A relative one falls back to .local/share under the home. With neither given, there is
// no key file.
TEST(PlayerKey, IsMadeOnceKeptForItsPlayerAloneAndNeverOverwritten) {
    testing_support::TempDir home;
    EXPECT_EQ(playerKeyFile(keptGamesFolder("/data", "/home/ann")), "/data/vexlo-race/player.key");
    EXPECT_EQ(playerKeyFile(keptGamesFolder("relative", "/home/ann")),
              "/home/ann/.local/share/vexlo-race/player.key");
    EXPECT_FALSE(playerKeyFile(keptGamesFolder(nullptr, nullptr)));

    // The parent folders under the temp folder do not exist yet; playerKey creates them.
    const auto file = home.path() / "share" / "vexlo-race" / "player.key"; // its folder made too
    const PlayerKey made = playerKey(file);
    ASSERT_EQ(made.problem, "");
    EXPECT_TRUE(isPlayerKey(made.key)) << made.key;
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // Reading again returns the stored key. A different file gets a newly made one.
    EXPECT_EQ(playerKey(file).key, made.key);
    EXPECT_NE(playerKey(home.path() / "other.key").key, made.key);

    // A key written by hand (from another device) is taken; anything else
    // is left for its player to see to.
    std::ofstream(file) << "  " << std::string(42, '-') << "_\r\n";
    EXPECT_EQ(playerKey(file).key, std::string(42, '-') + "_");
    std::ofstream(file) << "my key";
    // A file that holds no key is reported, not replaced: it keeps its text.
    const PlayerKey bad = playerKey(file);
    EXPECT_EQ(bad.key, "");
    EXPECT_NE(bad.problem.find("holds no player key"), std::string::npos) << bad.problem;
    EXPECT_EQ(testing_support::readFile(file), "my key");
    // A folder at the key's path is reported as a folder.
    std::filesystem::create_directories(home.path() / "folder.key");
    EXPECT_NE(playerKey(home.path() / "folder.key").problem.find("is a folder"), std::string::npos);
    // Refused here: a '+', a 44th character, and a trailing '='.
    for (const std::string& text : {std::string(43, '+'), std::string(44, 'a'), std::string(43, 'a') + "="})
        EXPECT_FALSE(isPlayerKey(text)) << text;
}

} // namespace
