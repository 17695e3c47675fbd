/*
 * Writes and reads the header of a kept game, which is made of "# name: value" comment lines ahead
 * of its key script, carrying its version, a UTC date stamp, its score and how it ended.
 * listKeptGames reads every visible file of a folder in name order. It keeps a file when its
 * header has a valid date and its body reads as a key script, and reports why any other file was
 * skipped. The kept games are ranked by better for bestFirst and by date for latestOf.
 * beyondKeeping uses both rankings to name the files outside the best finished and the latest
 * ones.
 */
#include "launch/desktop/kept_games.h"

#include "launch/desktop/plain_file.h"
#include "launch/desktop/utf8_path.h"
#include "replay/key_script.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>
#include <sstream>

namespace vexlo {

namespace {

constexpr std::string_view EndGameOver = "game over";
constexpr std::string_view EndStopped = "stopped before the game-over screen";
constexpr std::string_view EndNotYet = "not yet";

// "# name: value" -> {name, value}; an empty name for any other line.
std::pair<std::string_view, std::string_view> field(std::string_view line) {
    // The name runs to the first ": ", so a value may itself hold ": ". The "# " prefix rules out
    // ": " at positions 0 or 1, so colon - 2 cannot underflow.
    const std::size_t colon = line.find(": ");
    if (line.substr(0, 2) != "# " || colon == std::string_view::npos)
        return {};
    return {line.substr(2, colon - 2), line.substr(colon + 2)};
}

std::optional<int> score(std::string_view digits) {
    // At most nine digits keeps the value below 10^9, within a 32-bit int, so stoi cannot throw; a
    // sign, a space or a tenth digit gives no score.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    return std::stoi(std::string(digits));
}

bool earlier(const KeptGame& a, const KeptGame& b) {
    // Ties on date fall back to the file name, so two distinct kept files are never equal and
    // sorting by this order is stable.
    return a.header.date != b.header.date ? a.header.date < b.header.date : a.file < b.file;
}

// Finished games come before unfinished ones. Among unfinished games the newest comes first; among
// finished games the higher score comes first. Two finished games scoring 500 each are put in date
// order, oldest first.
bool better(const KeptGame& a, const KeptGame& b) {
    if (a.header.gameOver != b.header.gameOver)
        return a.header.gameOver;
    if (!a.header.gameOver)
        return earlier(b, a);
    const int sa = a.header.score.value_or(0), sb = b.header.score.value_or(0);
    return sa != sb ? sa > sb : earlier(a, b);
}

// Why a file in the folder is no kept game, or empty when it is one.
std::string whyNotKept(const std::filesystem::path& file, KeptHeader& header) {
    // Links are refused here and the size is capped at MaxKeptBytes; "is gone" lets listKeptGames
    // drop, without a word, a file removed after it was listed.
    const SmallFile read = readSmallFile(file, MaxKeptBytes, false);
    if (read.missing)
        return "is gone";
    if (!read.problem.empty())
        return read.problem;
    // The cheap header test comes before the full key-script read. header is filled even when the
    // script then fails, but the caller uses it only when the result is empty.
    const auto parsed = parseKeptHeader(read.text);
    if (!parsed)
        return "is not a kept game (no date in its header)";
    std::istringstream in(read.text);
    header = *parsed;
    try {
        header.race = replay::readKeyScript(in, textOf(file.filename())).race;
    } catch (const replay::KeyScriptError& error) {
        return std::string("is not a key script (") + error.what() + ")";
    }
    return {};
}

} // namespace

std::string timeText(std::time_t time, const char* format, bool utc) {
    std::tm parts{};
    if (utc)
        gmtime_r(&time, &parts);
    else
        localtime_r(&time, &parts);
    char text[64];
    // strftime returns 0 when the text does not fit in 64 bytes, and an empty string is then
    // returned instead of a partial one.
    return std::strftime(text, sizeof text, format, &parts) > 0 ? text : "";
}

std::string utcStamp(std::time_t time) { return timeText(time, "%Y-%m-%dT%H:%M:%SZ", true); }

std::optional<std::time_t> parseUtcStamp(std::string_view text) {
    // Each 'd' must be a digit and every other character must match exactly, so any sign, space or
    // short field is refused before sscanf runs.
    constexpr std::string_view Shape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != Shape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < Shape.size(); ++i)
        if (Shape[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != Shape[i])
            return std::nullopt;
    std::tm parts{};
    int consumed = 0;
    const std::string copy(text);
    // %n stores how many characters were consumed; anything short of all 20 is refused.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &consumed) != 6 ||
        consumed != 20)
        return std::nullopt;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    const std::tm asked = parts;
    // timegm may rewrite parts, which is why the request was copied to asked first. A negative
    // time, meaning a stamp before the epoch, is refused as well.
    const std::time_t time = timegm(&parts);
    // timegm moves fields that are out of range (a 31st of April): refused.
    if (time < 0 || parts.tm_mday != asked.tm_mday || parts.tm_mon != asked.tm_mon ||
        parts.tm_hour != asked.tm_hour || parts.tm_min != asked.tm_min || parts.tm_sec != asked.tm_sec)
        return std::nullopt;
    return time;
}

std::string keptHeaderLines(const KeptHeader& header) {
    std::string text = "# version: " + header.version + "\n# date: " + utcStamp(header.date) + "\n";
    if (header.score)
        text += "# score: " + std::to_string(*header.score) + "\n";
    // Without a score the end is always "not yet", whatever gameOver holds; parseKeptHeader clears
    // gameOver the same way, so writing a header and reading it back agree.
    const std::string_view end = !header.score ? EndNotYet : header.gameOver ? EndGameOver : EndStopped;
    text += "# end: " + std::string(end) + "\n";
    text += header.race.scriptLine();
    return text;
}

std::optional<KeptHeader> parseKeptHeader(std::string_view text) {
    KeptHeader header;
    bool dated = false;
    // The header is the comments before the first key.
    while (!text.empty() && text[0] == '#') {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line with no newline is taken whole. The loop stops at the first line not
        // starting with '#', blank lines included.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const auto [name, value] = field(line);
        if (name == "version") {
            // The version is cut to 40 characters when read, though keptHeaderLines writes it
            // uncut.
            header.version = std::string(value.substr(0, 40));
        } else if (name == "date") {
            const auto date = parseUtcStamp(value);
            // When "date" appears more than once, the last line decides: an invalid later stamp
            // undoes a valid earlier one.
            dated = date.has_value();
            header.date = date.value_or(0);
        } else if (name == "score") {
            header.score = score(value);
        } else if (name == "end") {
            // Any end text other than "game over", including the stopped and "not yet" texts,
            // leaves the game unfinished.
            header.gameOver = value == EndGameOver;
        }
    }
    // An end without a score, or a score without an end, is no end.
    if (!header.score)
        header.gameOver = false;
    if (!dated)
        return std::nullopt;
    return header;
}

std::optional<std::filesystem::path> keptGamesFolder(const char* xdgDataHome, const char* home) {
    std::filesystem::path folder;
    // Only absolute values are used; a relative or empty XDG_DATA_HOME falls back to HOME.
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
        folder = xdgDataHome;
    else if (home != nullptr && home[0] == '/')
        folder = std::filesystem::path(home) / ".local" / "share";
    else
        return std::nullopt;
    return folder / "vexlo-race" / "games";
}

KeptListing listKeptGames(const std::filesystem::path& folder) {
    KeptListing listing;
    std::error_code error;
    std::vector<std::filesystem::path> names;
    // Names starting with '.' are skipped. The loop ends at the first error, and the names
    // gathered before it are still read.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (textOf(it->path().filename())[0] != '.')
            names.push_back(it->path());
    // A missing folder only means no game has been kept yet, so it is not reported.
    if (error && error != std::errc::no_such_file_or_directory)
        listing.problem = "cannot read " + textOf(folder) + ": " + error.message();
    std::sort(names.begin(), names.end());
    for (const auto& file : names) {
        KeptHeader header;
        const std::string why = whyNotKept(file, header);
        if (why.empty())
            listing.games.push_back({file, header});
        else if (why != "is gone")
            listing.skipped.push_back("skipped " + textOf(file) + ", which " + why);
    }
    return listing;
}

std::vector<KeptGame> bestFirst(std::vector<KeptGame> games) {
    std::sort(games.begin(), games.end(), better);
    return games;
}

const KeptGame* latestOf(const std::vector<KeptGame>& games) {
    // Returns null for an empty list; earlier makes every pair distinct, so the latest game is
    // unique.
    const auto last = std::max_element(games.begin(), games.end(), earlier);
    return last == games.end() ? nullptr : &*last;
}

std::vector<std::filesystem::path> beyondKeeping(const std::vector<KeptGame>& games) {
    std::set<std::filesystem::path> kept;
    const std::vector<KeptGame> ranked = bestFirst(games);
    // bestFirst puts unfinished games last, so the loop stops at the first of them; only finished
    // games count toward KeptBest.
    for (std::size_t i = 0; i < ranked.size() && i < KeptBest && ranked[i].header.gameOver; ++i)
        kept.insert(ranked[i].file);
    std::vector<KeptGame> latest = games;
    // The newest come first here, finished or not; a file in both sets is kept once, and the
    // result follows the input order.
    std::sort(latest.begin(), latest.end(), [](const KeptGame& a, const KeptGame& b) { return earlier(b, a); });
    for (std::size_t i = 0; i < latest.size() && i < KeptLatest; ++i)
        kept.insert(latest[i].file);
    std::vector<std::filesystem::path> beyond;
    for (const KeptGame& game : games)
        if (kept.count(game.file) == 0)
            beyond.push_back(game.file);
    return beyond;
}

} // namespace vexlo
