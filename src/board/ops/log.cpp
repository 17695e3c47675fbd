/*
 * Turns the three kinds of operator line into one line of text each, either space-separated
 * key=value pairs or one JSON object, both led by the current UTC time. writeLine then writes a
 * finished line to standard output. Fields a client sent go through clean, which bounds their
 * length and percent-encodes anything outside printable ASCII, so they need no further JSON
 * escaping. The worker's own sentence goes through sentence instead, which escapes quotes and
 * backslashes and flattens control characters. Counts are inserted with to_string, durations with
 * two decimals.
 */
#include "board/ops/log.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace board::ops {

namespace {

// Paths are cut here: a line stays one line of a sensible length.
constexpr std::size_t MaxPath = 256;

// UTC, to the millisecond.
std::string now() {
    const auto time = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    // Only the part below the second is kept: the epoch count in milliseconds modulo 1000, so
    // 1234567 ms gives 567, printed as .567.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::array<char, 40> text{};
    // strftime writes 19 characters and returns that count, so the fraction and the Z go right
    // after it; 40 bytes leave room for both and the terminator.
    const std::size_t n = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text.data() + n, text.size() - n, ".%03dZ", static_cast<int>(millis));
    return text.data();
}

std::string milliseconds(double ms) {
    std::array<char, 32> text{};
    // Two decimals, rounded: 3.14159 becomes 3.14.
    std::snprintf(text.data(), text.size(), "%.2f", ms);
    return text.data();
}

// What a client sent, safe in either format: printable ASCII stays (less
// the quote and backslash, for JSON), anything else becomes %XX, as in a URL.
std::string clean(const std::string& text) {
    std::string out;
    // The limit is tested before each input byte, so an encoded byte at the edge can leave the
    // result up to two characters past MaxPath.
    for (std::size_t i = 0; i < text.size() && out.size() < MaxPath; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Space is excluded too, so a space becomes %20 and a text-format field never splits at a
        // space.
        if (c > 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            std::array<char, 4> hex{};
            std::snprintf(hex.data(), hex.size(), "%%%02X", c);
            out += hex.data();
        }
    }
    return out;
}

// The worker's own words, one line, quotes and backslashes escaped for JSON.
std::string sentence(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Only quote and backslash are escaped, in both formats; bytes from 0x80 up pass
        // unchanged, and control characters such as a newline become spaces so the output stays
        // one line.
        if (c == '"' || c == '\\')
            out += '\\';
        out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    }
    return out;
}

} // namespace

std::string formatLine(LogFormat format, const RunLine& line) {
    if (format == LogFormat::Json)
        return R"({"time":")" + now() + R"(","event":"note","run":)" + std::to_string(line.run) + R"(,"what":")" +
               sentence(line.what) + "\"}";
    return now() + " note run=" + std::to_string(line.run) + " " + sentence(line.what);
}

std::string formatLine(LogFormat format, const RequestLine& line) {
    const std::string method = clean(line.method), path = clean(line.path), client = clean(line.client);
    if (format == LogFormat::Json)
        return R"({"time":")" + now() + R"(","event":"request","method":")" + method + R"(","path":")" + path +
               R"(","status":)" + std::to_string(line.status) + R"(,"ms":)" + milliseconds(line.milliseconds) +
               R"(,"bytes":)" + std::to_string(line.bytes) + R"(,"client":")" + client + "\"}";
    return now() + " request method=" + method + " path=" + path + " status=" + std::to_string(line.status) +
           " ms=" + milliseconds(line.milliseconds) + " bytes=" + std::to_string(line.bytes) + " client=" + client;
}

std::string formatLine(LogFormat format, const VerdictLine& line) {
    const std::string outcome = clean(line.outcome), reason = clean(line.reason);
    if (format == LogFormat::Json)
        return R"({"time":")" + now() + R"(","event":"verdict","run":)" + std::to_string(line.run) +
               R"(,"outcome":")" + outcome + (reason.empty() ? "" : R"(","reason":")" + reason) + R"(","ms":)" +
               milliseconds(line.milliseconds) + R"(,"updates":)" + std::to_string(line.updates) +
               (line.outcome == "verified" ? R"(,"score":)" + std::to_string(line.score) : "") + "}";
    return now() + " verdict run=" + std::to_string(line.run) + " outcome=" + outcome +
           (reason.empty() ? "" : " reason=" + reason) + " ms=" + milliseconds(line.milliseconds) +
           " updates=" + std::to_string(line.updates) +
           (line.outcome == "verified" ? " score=" + std::to_string(line.score) : "");
}

void writeLine(const std::string& line) {
    const std::string whole = line + "\n";
    for (std::size_t done = 0; done < whole.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, whole.data() + done, whole.size() - done);
        // A partial write is continued from where it stopped; an error or a zero count drops the
        // rest of the line without a report.
        if (n <= 0)
            return; // a closed or full log must not stop the board
        done += static_cast<std::size_t>(n);
    }
}

} // namespace board::ops
