// vexlo-board: the score server (serve), its verifying workers (worker) and
// the operators' commands (admin).
#include "board/admin/admin_command.h"
#include "board/api/board_cache.h"
#include "board/api/board_listener.h"
#include "board/api/rate_limit.h"
#include "board/api/routes.h"
#include "board/api/static_files.h"
#include "board/command_line.h"
#include "board/db/pool.h"
#include "board/http/server.h"
#include "board/ops/log.h"
#include "board/ops/metrics.h"
#include "board/ops/worker_figures.h"
#include "board/worker/worker.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// Set from the signal handler and read by the worker loop, so it is atomic.
std::atomic<bool> stopRequested{false};

// Does nothing but set the flag; the worker notices it and stops.
void onStopSignal(int) { stopRequested = true; }

std::string databaseUrl() {
    const char* url = std::getenv("DATABASE_URL");
    // An unset DATABASE_URL gives an empty string, because a null pointer cannot build a
    // std::string.
    return url != nullptr ? url : "";
}

// Every connection is a file descriptor: take all the system allows.
void raiseFileLimit() {
    rlimit files{};
    // Raises the soft limit up to the hard limit, and only when it is below it; a failure is
    // ignored, leaving the old limit.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
}

// GET /metrics on its own address, on a thread of its own, until stopped.
class MetricsServer {
public:
    MetricsServer(const board::http::ServerOptions& options, board::ops::ServerMetrics& metrics,
                  board::db::Pool& pool, const board::api::RateLimiter& limiter)
        : server_(options, [&](const board::api::Request& r) { return answer(r, metrics, pool, limiter); }) {
        std::cout << "vexlo-board: metrics on http://" << options.address << ":" << server_.port() << "/metrics"
                  << std::endl;
        // The server runs on its own thread, so the constructor returns once the address has been
        // printed.
        thread_ = std::thread([this] { server_.run(); });
    }
    ~MetricsServer() {
        // stop() comes before join() so that run() can return and the join ends.
        server_.stop();
        thread_.join();
    }

private:
    static board::api::Response answer(const board::api::Request& request, board::ops::ServerMetrics& metrics,
                                       board::db::Pool& pool, const board::api::RateLimiter& limiter) {
        // Only the path is compared, without the query, so /metrics?x=1 is answered too.
        if (request.target.substr(0, request.target.find('?')) != "/metrics")
            return board::api::errorResponse(404, "no such path; the metrics are at /metrics");
        if (request.method != "GET" && request.method != "HEAD") {
            board::api::Response response = board::api::errorResponse(405, "this path takes GET, HEAD");
            response.headers.emplace_back("Allow", "GET, HEAD");
            return response;
        }
        board::api::Response response;
        response.contentType = "text/plain; version=0.0.4; charset=utf-8";
        response.body = metrics.scrape(pool, limiter.refused());
        // HEAD gets the same headers as GET but no body.
        response.headOnly = request.method == "HEAD";
        return response;
    }

    board::http::Server server_;
    std::thread thread_;
};

// The address, written whole under a temporary name and renamed, so that a
// reader finds either no file or all of it.
bool writeReadyFile(const std::string& path, const std::string& address) {
    // The process id in the temporary name keeps two processes writing the same ready file from
    // sharing one temporary file.
    const std::string temporary = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << address << "\n";
        if (!out.flush())
            return false;
    }
    // On POSIX, rename replaces an existing file in one step; on failure, the temporary file is
    // removed.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Returns 2 for a bad --web folder, 1 when setup or serving throws, and 0 on a normal stop.
int serve(const board::ServeOptions& options, board::ops::LogFormat logFormat) {
    namespace fs = std::filesystem;
    std::error_code error;
    // The error_code overload makes a failed lookup count as not a folder instead of throwing.
    if (!options.webDir.empty() && !fs::is_directory(options.webDir, error)) {
        std::cerr << "vexlo-board: --web " << options.webDir << " is not a folder\n";
        return 2;
    }
    raiseFileLimit();
    board::db::Pool pool(databaseUrl());
    board::api::RateLimiter limiter(options.rate, options.burst);
    const board::api::StaticFiles files(options.webDir);
    board::api::BoardCache cache;
    std::atomic<bool> stopListening{false};
    // The listener opens its own connection from the URL and keeps the cache up to date; it is
    // stopped and joined after the try block, whatever happened there.
    std::thread listener([&] { board::api::listenForBoardChanges(databaseUrl(), cache, stopListening); });
    board::api::Api api(pool, limiter, options.webDir.empty() ? nullptr : &files, &cache);
    api.maxWaiting = options.maxWaiting;
    // Three cases: the database was lost, it is back (an empty message), or some other message.
    api.onDatabase = [](bool reachable, const std::string& why) {
        if (!reachable)
            std::cerr << "vexlo-board: " << why << "; answering 503 until it is back" << std::endl;
        else if (why.empty())
            std::cerr << "vexlo-board: the database is back" << std::endl;
        else
            std::cerr << "vexlo-board: " << why << std::endl;
    };
    board::ops::ServerMetrics metrics;
    // Each request: its client named (a trusted proxy may say who), answered,
    // counted and logged.
    const auto handle = [&](const board::api::Request& request) {
        const auto began = std::chrono::steady_clock::now();
        board::api::Request named = request;
        // A copy carries the client as named through the proxies, and that client is the one
        // logged; the original request is left as it came.
        named.client = options.proxies.client(request.client, request.forwardedFor);
        board::api::Response response = api.handle(named);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        const std::string path = request.target.substr(0, request.target.find('?'));
        metrics.observeRequest(board::ops::routeOf(path), response.status, seconds);
        board::ops::writeLine(board::ops::formatLine(
            logFormat, board::ops::RequestLine{request.method, path, named.client, response.status, seconds * 1000,
                                               response.headOnly ? 0 : response.body.size()}));
        return response;
    };
    int status = 0;
    try {
        // Declared inside the try block, so it is stopped and joined when the block ends, before
        // the listener is stopped.
        std::optional<MetricsServer> metricsServer;
        if (options.metrics)
            metricsServer.emplace(*options.metrics, metrics, pool, limiter);
        board::http::Server server(options.server, handle);
        const std::string address = "http://" + options.server.address + ":" + std::to_string(server.port()) + "/";
        std::cout << "vexlo-board: serving " << address << std::endl;
        // Listening already: a connection made now waits for run() below.
        if (!options.readyFile.empty() && !writeReadyFile(options.readyFile, address))
            throw std::runtime_error("cannot write the ready file " + options.readyFile);
        // Blocks until the server stops.
        server.run();
        std::cout << "vexlo-board: stopped" << std::endl;
    } catch (const std::runtime_error& e) {
        std::cerr << "vexlo-board: " << e.what() << "\n";
        status = 1;
    }
    stopListening = true;
    listener.join();
    return status;
}

int work(board::WorkerOptions options, const std::string& gameDir, board::ops::LogFormat logFormat) {
    if (chdir(gameDir.c_str()) != 0) {
        std::cerr << "vexlo-board: cannot enter the game folder " << gameDir << "\n";
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    // SIGINT and SIGTERM only set stopRequested; the worker ends its own loop.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    options.databaseUrl = databaseUrl();
    board::ops::WorkerFigures figures(options.databaseUrl, board::ops::workerName());
    options.onVerdict = [&](const board::VerdictReport& v) {
        // A verified run has no rejection kind, so the kind is an empty string.
        const std::string kind = v.verified ? "" : board::kindName(v.rejection.kind);
        figures.verdict(v.verified ? "verified" : "rejected", kind, v.seconds);
        board::ops::writeLine(board::ops::formatLine(
            logFormat, board::ops::VerdictLine{v.run, v.verified ? "verified" : "rejected", kind, v.seconds * 1000,
                                               v.updates, v.score}));
    };
    options.onEvent = [&](long long run, const std::string& what) {
        board::ops::writeLine(board::ops::formatLine(logFormat, board::ops::RunLine{run, what}));
    };
    options.onTick = [&] { figures.tick(); };
    const int status = board::Worker(options, stopRequested).run();
    std::cout << "vexlo-board: worker " << getpid() << " stopped" << std::endl;
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // With SIGPIPE ignored, writing to a closed socket returns an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    const board::CommandLine line = board::parseCommandLine(argc, argv);
    switch (line.command) {
    case board::CommandLine::Help:
        std::cout << board::Usage;
        return 0;
    case board::CommandLine::Version:
        std::cout << "vexlo-board " << VEXLO_VERSION << "\n";
        return 0;
    case board::CommandLine::Serve:
        return serve(line.serve, line.logFormat);
    case board::CommandLine::Work:
        return work(line.worker, line.gameDir, line.logFormat);
    case board::CommandLine::Admin:
        // Only a first argument of --help or -h prints the admin usage; everything else goes to
        // runAdmin.
        if (!line.admin.empty() && (line.admin[0] == "--help" || line.admin[0] == "-h")) {
            std::cout << board::AdminUsage;
            return 0;
        }
        return board::runAdmin(line.admin, databaseUrl(), std::cout, std::cerr);
    case board::CommandLine::Bad:
        break;
    }
    // Reached by Bad and by any command the switch does not list: the problem, then the usage,
    // with exit status 2.
    std::cerr << "vexlo-board: " << line.problem << "\n" << board::Usage;
    return 2;
}
