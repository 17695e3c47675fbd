/*
 * Helpers for the board server's tests. They find the build and the test PostgreSQL cluster, make
 * and drop a database per test, start vexlo-board as a child process with its output in a
 * temporary file, and speak raw HTTP to it over loopback, where submit and finished build on
 * request and exchange. boardDrift checks the stored counts and ranks against a fresh recount, and
 * the /proc readers report a process's children, threads and state.
 */
#include "board_support.h"

#include "../support/files.h"

#include "board/db/connection.h"
#include "board/db/run_store.h"

#include <arpa/inet.h>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace board_test {

std::string buildDir() { return VEXLO_BUILD_DIR; }
std::string sourceDir() { return VEXLO_SOURCE_DIR; }

// Without BOARD_TEST_DB this throws at once, since no cluster can be reached.
std::string clusterDir() {
    const char* dir = std::getenv("BOARD_TEST_DB");
    if (dir == nullptr)
        throw std::runtime_error("BOARD_TEST_DB is not set: run through ctest, which starts the cluster");
    return dir;
}

// The URL names no host machine, only the cluster's folder as host, which libpq reads as the
// folder of a Unix socket.
std::string clusterUrl(const std::string& database) {
    return "postgresql://board@/" + database + "?host=" + clusterDir();
}

// The cluster's superuser, as scripts/board-db.sh makes it: the user who
// runs it, or postgres as root. The role board may not make databases.
std::string clusterAdminUrl(const std::string& database) {
    const passwd* user = getpwuid(geteuid());
    // As root, or when the user has no password entry, the superuser is postgres.
    const std::string name = geteuid() == 0 || user == nullptr ? "postgres" : user->pw_name;
    return "postgresql://" + name + "@/" + database + "?host=" + clusterDir();
}

TestDatabase::TestDatabase() {
    // The process id and the counter keep names apart within one test process and across test
    // processes run at once, e.g. "t4242_3"; the name holds only a letter, digits and underscores,
    // so it is put into the SQL unquoted.
    static int counter = 0;
    std::ostringstream name; // (GCC 12 warns wrongly about adding these as strings)
    name << 't' << getpid() << '_' << ++counter;
    name_ = name.str();
    board::db::Connection admin(clusterAdminUrl("postgres"), std::chrono::seconds(60));
    // The database is owned by board so that the tests can then reach it through clusterUrl as
    // that role.
    admin.script("CREATE DATABASE " + name_ + " OWNER board");
    url_ = clusterUrl(name_);
}

TestDatabase::~TestDatabase() {
    // Every exception is swallowed so that the destructor never throws; WITH (FORCE) drops the
    // database even while sessions are still connected to it.
    try {
        board::db::Connection admin(clusterAdminUrl("postgres"), std::chrono::seconds(60));
        admin.script("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    } catch (const std::exception&) {
    }
}

std::string TestDatabase::value(const std::string& sql) const {
    board::db::Connection db(url_);
    const board::db::Result r = db.exec({"value", sql.c_str()});
    // No row and a NULL both come back as "", the same as empty text.
    return r.rows() > 0 && !r.isNull(0, 0) ? r.text(0, 0) : "";
}

// One text listing each disagreement, each ending in "; ", and empty when the board's stored
// numbers match a recount.
std::string boardDrift(const std::string& databaseUrl) {
    board::db::Connection db(databaseUrl, std::chrono::seconds(60));
    std::string drift;
    // Recounts verified, unhidden runs per score and per band of 1000 (a score of 2345 is in band
    // 2); the full joins keep a score or band found on only one side, counted there as 0.
    const board::db::Statement counts{"drift_counts", R"(
WITH fresh AS (SELECT score, count(*) AS runs FROM runs
               WHERE status = 'verified' AND hidden_reason IS NULL GROUP BY score),
bands AS (SELECT score / 1000 AS band, sum(runs) AS runs FROM fresh GROUP BY 1)
SELECT 'score ' || coalesce(f.score, c.score) || ': counted ' || coalesce(c.runs, 0) || ', fresh ' || coalesce(f.runs, 0)
FROM fresh f FULL JOIN score_counts c ON c.score = f.score WHERE coalesce(c.runs, 0) <> coalesce(f.runs, 0)
UNION ALL
SELECT 'band ' || coalesce(f.band, c.band) || ': counted ' || coalesce(c.runs, 0) || ', fresh ' || coalesce(f.runs, 0)
FROM bands f FULL JOIN score_band_counts c ON c.band = f.band WHERE coalesce(c.runs, 0) <> coalesce(f.runs, 0))"};
    const board::db::Result wrong = db.exec(counts);
    for (int row = 0; row < wrong.rows(); ++row)
        drift += wrong.text(row, 0) + "; ";
    const board::db::Result order = db.exec({"drift_order", R"(
SELECT id FROM runs WHERE status = 'verified' AND hidden_reason IS NULL ORDER BY score DESC, id)"});
    // The board's total as boardPage gives it must equal the number of runs that should be ranked.
    const long long total = board::db::boardPage(db, 1, 0).total;
    if (total != order.rows())
        drift += "total " + std::to_string(total) + ", fresh " + std::to_string(order.rows()) + "; ";
    // Each run's rank must be its place counting from 1 in the order score descending, ties by id;
    // a run with no rank is reported as "nothing".
    for (int row = 0; row < order.rows(); ++row) {
        const auto rank = board::db::findRun(db, order.integer(row, 0))->rank;
        if (rank != row + 1)
            drift += "run " + order.text(row, 0) + " ranked " + (rank ? std::to_string(*rank) : "nothing") +
                     ", fresh " + std::to_string(row + 1) + "; ";
    }
    return drift;
}

BoardProcess::BoardProcess(const std::vector<std::string>& args, const std::string& databaseUrl,
                           const std::string& folder, const std::vector<std::string>& env) {
    static int counter = 0;
    const std::string stem = "/tmp/board-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    outputFile_ = stem + ".out";
    std::vector<std::string> all = args;
    // Only serve gets a ready file, where the server writes its address for port() to read; any
    // file left from an earlier process with the same id is removed first.
    if (!args.empty() && args[0] == "serve") {
        readyFile_ = stem + ".ready";
        unlink(readyFile_.c_str());
        all.insert(all.end(), {"--ready-file", readyFile_});
    }
    const std::string program = buildDir() + "/vexlo-board";
    pid_ = fork();
    // In the child: stdout and stderr both go to the output file, and the environment changes
    // reach only the child and so the program it runs.
    if (pid_ == 0) {
        const int out = open(outputFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        setenv("DATABASE_URL", databaseUrl.c_str(), 1);
        for (const std::string& setting : env)
            putenv(const_cast<char*>(setting.c_str()));
        // Status 126 means the folder could not be entered and 127 that execv failed, which wait()
        // then returns.
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : all)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
}

BoardProcess::~BoardProcess() {
    // A process that was never waited for is killed and then reaped.
    if (!waited_) {
        kill(pid_, SIGKILL);
        wait();
    }
    unlink(outputFile_.c_str());
    if (!readyFile_.empty())
        unlink(readyFile_.c_str());
}

std::string BoardProcess::output() const { return testing_support::readFile(outputFile_); }

int BoardProcess::port(std::chrono::seconds limit) {
    int found = 0;
    eventually(
        [&] {
            std::ifstream in(readyFile_);
            std::string address;
            if (in >> address && address.rfind("http://127.0.0.1:", 0) == 0)
                found = std::atoi(address.c_str() + 17);
            return found != 0;
        },
        limit);
    return found;
}

void BoardProcess::signal(int sig) { kill(pid_, sig); }

int BoardProcess::wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    // A process ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Reply exchange(int port, const std::string& raw, std::chrono::milliseconds timeout, bool untilClosed,
               const std::string& from) {
    Reply reply;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    // Binding to `from` before connecting makes the server see that source address; if the bind or
    // the connect fails, the reply comes back with no fields set.
    if (inet_pton(AF_INET, from.c_str(), &source.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
        close(fd);
        return reply;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return reply;
    }
    for (std::size_t sent = 0; sent < raw.size();) {
        // MSG_NOSIGNAL keeps a server that has already closed from raising SIGPIPE in the test.
        const ssize_t n = send(fd, raw.data() + sent, raw.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break; // the server may answer and close before taking it all
        sent += static_cast<std::size_t>(n);
    }
    std::string text;
    const auto end = std::chrono::steady_clock::now() + timeout;
    // Reading stops when the time runs out, when the server closes, or, unless untilClosed, once
    // the headers and Content-Length bytes of body are in: with the blank line at 100 and a length
    // of 12, once 116 bytes have arrived.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        const std::size_t head = text.find("\r\n\r\n");
        if (head == std::string::npos || untilClosed)
            continue;
        const std::size_t length = text.find("Content-Length: ");
        if (length != std::string::npos && length < head &&
            text.size() >= head + 4 + std::stoul(text.substr(length + 16)))
            break;
    }
    close(fd);
    std::istringstream in(text);
    std::string version, line;
    in >> version >> reply.status;
    std::getline(in, line);
    // getline leaves each line's "\r", so a line of just "\r" ends the headers, and each value
    // skips ": " and drops that final "\r"; names are lowercased so that lookups ignore case.
    while (std::getline(in, line) && line != "\r") {
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        reply.headers[name] = line.substr(colon + 2, line.size() - colon - 3);
    }
    const std::size_t head = text.find("\r\n\r\n");
    if (head != std::string::npos)
        reply.body = text.substr(head + 4);
    return reply;
}

Reply request(int port, const std::string& method, const std::string& target, const std::string& body,
              const std::string& contentType, const std::string& headers, const std::string& from) {
    // Connection: close makes the server close after its reply; Content-Type and Content-Length go
    // with any body and with every POST, even an empty one.
    std::string raw = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers;
    if (!body.empty() || method == "POST")
        raw += "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    return exchange(port, raw + "\r\n" + body, std::chrono::seconds(20), false, from);
}

int submit(int port, const std::string& name, const std::string& keys, const std::string& from) {
    const Reply reply = request(port, "POST", "/api/runs",
                                "{\"name\": " + jsonString(name) + ", \"keys\": " + jsonString(keys) + "}",
                                "application/json", "", from);
    const auto answer = nlohmann::json::parse(reply.body, nullptr, false);
    // The run's id is returned only for a 202 whose status is "queued"; any other reply gives 0.
    return reply.status == 202 && answer.value("status", "") == "queued" ? answer.value("id", 0) : 0;
}

nlohmann::json run(int port, int id) {
    return nlohmann::json::parse(request(port, "GET", "/api/runs/" + std::to_string(id)).body, nullptr, false);
}

// Asks for the run until its status is verified or rejected, and returns the last answer it got.
nlohmann::json finished(int port, int id, std::chrono::milliseconds limit) {
    nlohmann::json answer;
    eventually(
        [&] {
            answer = run(port, id);
            const std::string status = answer.value("status", "");
            return status == "verified" || status == "rejected";
        },
        limit);
    return answer;
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // Only the quote, the backslash and the newline are escaped; every other character is copied
    // as it is.
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

namespace {

// A process's state and parent, from /proc/PID/stat; false when it is gone.
bool readStat(const std::string& pid, char& state, pid_t& parent) {
    std::string text;
    try {
        std::ifstream stat("/proc/" + pid + "/stat");
        text.assign(std::istreambuf_iterator<char>(stat), {});
    } catch (const std::ios_base::failure&) {
        return false; // it ended while it was read (ESRCH)
    }
    // The command name in parentheses may itself hold spaces and ')', so parsing starts after the
    // last ')': "123 (a b) S 1 ..." gives state S and parent 1.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(text.substr(close + 2));
    return static_cast<bool>(rest >> state >> parent);
}

} // namespace

std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        char state = 0;
        pid_t parent = 0;
        // Only entries named wholly by digits are processes; zombies are not counted as children.
        if (name.find_first_not_of("0123456789") == std::string::npos && readStat(name, state, parent) &&
            parent == pid && state != 'Z')
            children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

int threadsOf(pid_t pid) {
    // 0 when the process is gone or has no Threads line.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Threads:", 0) == 0)
            return std::atoi(line.c_str() + 8);
    return 0;
}

char stateOf(pid_t pid) {
    char state = 0;
    pid_t parent = 0;
    // '?' when the process is gone.
    return readStat(std::to_string(pid), state, parent) ? state : '?';
}

} // namespace board_test
