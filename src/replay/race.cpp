/*
 * Turns a race into the text and numbers the rest of the program uses: days are written and read
 * as "YYYY-MM-DD", checked and stepped through std::chrono's calendar types, and a daily race's
 * day becomes the number its random numbers start from. raceNamed accepts what Race::name gives,
 * and only for days from FirstDailyRace on.
 */
#include "replay/race.h"

#include <chrono>
#include <cstdio>

namespace replay {

namespace {

// In chrono's year_month_day, ok() can reject a day that does not exist, such as 2026-02-30, and
// sys_days arithmetic can step across month and year ends.
std::chrono::year_month_day calendar(const Day& day) {
    return {std::chrono::year(day.year), std::chrono::month(static_cast<unsigned>(day.month)),
            std::chrono::day(static_cast<unsigned>(day.day))};
}

Day fromCalendar(const std::chrono::year_month_day& date) {
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

// Exactly `count` ASCII digits from `at`, as a number; -1 otherwise.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    // The caller keeps at + count within the text; parseDay checks the length of 10 before any
    // call.
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

std::optional<Day> parseDay(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const Day day{digits(text, 0, 4), digits(text, 5, 2), digits(text, 8, 2)};
    // A -1 from digits marks a non-digit; ok() then rejects the digits that name no real day, such
    // as "2026-13-01".
    if (day.year < 0 || day.month < 0 || day.day < 0 || !calendar(day).ok())
        return std::nullopt;
    return day;
}

std::string dayText(const Day& day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year, day.month, day.day);
    return text;
}

// Flooring the system clock to whole days gives the date in UTC.
Day today() { return fromCalendar(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())); }

Day dayAfter(const Day& day, int days) {
    return fromCalendar(std::chrono::sys_days(calendar(day)) + std::chrono::days(days));
}

std::uint32_t Race::randomState() const {
    if (!daily)
        return ClassicRandomState;
    // For 2026-12-10: 2026 * 10000 + 12 * 100 + 10 = 20261210.
    return static_cast<std::uint32_t>(daily->year * 10000 + daily->month * 100 + daily->day);
}

std::string Race::name() const { return daily ? "daily " + dayText(*daily) : "classic"; }

std::string Race::words() const { return daily ? "daily race " + dayText(*daily) : "classic race"; }

std::string Race::scriptLine() const { return daily ? "race " + name() + "\n" : ""; }

std::optional<Race> raceNamed(std::string_view name) {
    if (name == "classic")
        return Race{};
    constexpr std::string_view Daily = "daily ";
    // substr on a name shorter than "daily " returns the whole name, so a short name fails the
    // comparison rather than throwing.
    if (name.substr(0, Daily.size()) != Daily)
        return std::nullopt;
    const std::optional<Day> day = parseDay(name.substr(Daily.size()));
    // Day's defaulted <=> compares year, then month, then day, so 2025-12-31 comes before
    // FirstDailyRace and names no race.
    if (!day || *day < FirstDailyRace)
        return std::nullopt;
    return Race{day};
}

} // namespace replay
