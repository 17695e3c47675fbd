/*
 * Turns the body of a run submission into a RunRequest. RunSax reads the JSON as a stream of
 * events, keeps only the top-level object's name, keys and player_key, and records the first
 * refusal. parseRunRequest then checks the name with checkName, reads the keys as a key script,
 * and checks an optional player key with names::isSecret. checkName decodes UTF-8 itself, refuses
 * control characters and angle brackets, and trims spaces at both ends by code point before
 * cutting the bytes at the same places. Each check runs only when the ones before it passed, so
 * error holds exactly one reason.
 */
#include "board/api/run_request.h"

#include "board/names/player_name.h"
#include "board/names/secret.h"
#include "replay/key_script.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <sstream>
#include <vector>

namespace board::api {

namespace {

using json = nlohmann::json;

// A value above U+10FFFF, so no decoded text can contain it; decode returns it alone, as the
// vector {Invalid}, to mark bad input.
constexpr std::uint32_t Invalid = 0xFFFFFFFF;

// The code points of text, or Invalid at the first byte that is not UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
std::vector<std::uint32_t> decode(std::string_view text) {
    std::vector<std::uint32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes the lead byte announces. C0, C1, F5 to FF and a lone
        // continuation byte (80 to BF) all get -1.
        const int extra = lead < 0x80                    ? 0
                          : lead >= 0xC2 && lead <= 0xDF ? 1
                          : lead >= 0xE0 && lead <= 0xEF ? 2
                          : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                         : -1;
        // The whole sequence must fit in the text: with extra 2 at i = 4 in 6 bytes, i + 2 = 6 is
        // past the last index 5.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size())
            return {Invalid};
        // The lead keeps 6 - extra payload bits (mask 0x1F, 0x0F or 0x07). Example: é is C3 A9,
        // and (0xC3 & 0x1F) << 6 | 0x29 = 0xE9.
        std::uint32_t point = extra == 0 ? lead : lead & (0x3Fu >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                return {Invalid};
            point = (point << 6) | (next & 0x3Fu);
        }
        // The least value each length may encode; anything smaller is an overlong form, such as E0
        // 80 80 for zero.
        const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (point < least[extra] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return {Invalid};
        points.push_back(point);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return points;
}

// The space separators that trimming drops at a name's ends, the byte order mark included.
bool isSpace(std::uint32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

// C0, DEL and C1, and the line and paragraph separators. (The marks and
// overrides that reorder text are refused with the name's other rules.)
bool isControl(std::uint32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

// Takes the top-level object's "name", "keys" and "player_key" as they
// stream past; other fields are skipped, however deep, up to a limit.
struct RunSax : nlohmann::json_sax<json> {
    // Nesting deeper than this many objects and arrays is refused when it is opened.
    static constexpr int MaxDepth = 32;
    // 0 outside the body and 1 inside the top-level object; only keys and values at depth 1 are
    // looked at.
    int depth = 0;
    // The latest key at depth 1. Deeper keys leave it unchanged, and ours() also requires depth 1.
    std::string field;
    // Which of the three fields have come, for the duplicate check here and the missing-field
    // checks of parseRunRequest.
    bool haveName = false, haveKeys = false, haveKey = false;
    RunRequest run;

    bool ours() const { return depth == 1 && (field == "name" || field == "keys" || field == "player_key"); }

    // Keeps the first reason only, so a later parse_error cannot replace it; returning false stops
    // sax_parse.
    bool refuse(std::string why) {
        if (run.error.empty())
            run.error = std::move(why);
        return false;
    }
    // A value that is not a string is refused at the top level or as one of the three fields, and
    // skipped anywhere else.
    bool value(const char* kind) {
        if (depth == 0)
            return refuse("the body must be a JSON object");
        if (ours())
            return refuse(field + " must be a string, not " + kind);
        return true;
    }
    // player_key: null counts as leaving the key out, but it still counts as given for the
    // duplicate check.
    bool null() override { return depth == 1 && field == "player_key" ? true : value("null"); }
    bool boolean(bool) override { return value("a boolean"); }
    bool number_integer(number_integer_t) override { return value("a number"); }
    bool number_unsigned(number_unsigned_t) override { return value("a number"); }
    bool number_float(number_float_t, const string_t&) override { return value("a number"); }
    bool binary(binary_t&) override { return value("binary data"); }
    // The three fields take their text; any other string goes through value, which refuses only a
    // top-level string.
    bool string(string_t& text) override {
        if (!ours())
            return value("a string");
        if (field == "player_key")
            run.playerKey = std::move(text);
        else
            (field == "name" ? run.name : run.keys) = std::move(text);
        return true;
    }
    // A top-level array is refused. An object or array given as one of the three fields is refused
    // by value. The top-level object itself skips that check.
    bool open(const char* kind) {
        if (depth == 0 && std::string(kind) == "an array")
            return refuse("the body must be a JSON object");
        if (depth >= 1 && !value(kind))
            return false;
        if (++depth > MaxDepth)
            return refuse("the body is nested too deeply");
        return true;
    }
    bool start_object(std::size_t) override { return open("an object"); }
    bool start_array(std::size_t) override { return open("an array"); }
    bool end_object() override { return --depth, true; }
    bool end_array() override { return --depth, true; }
    // Only top-level keys matter; seen is the flag of whichever of the three this key is.
    bool key(string_t& name) override {
        if (depth != 1)
            return true;
        field = name;
        if (!ours())
            return true;
        bool& seen = name == "name" ? haveName : name == "keys" ? haveKeys : haveKey;
        if (seen)
            return refuse("the field " + name + " is given twice");
        seen = true;
        return true;
    }
    // position is the byte offset the parser reports; a refusal made earlier keeps its own reason.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        return refuse("the body is not valid JSON (at byte " + std::to_string(position) + ")");
    }
};

// Returns the empty string when the keys read as a key script, with race set to the race it names.
// A NUL byte is refused before reading.
std::string checkKeys(const std::string& keys, replay::Race& race) {
    if (keys.find('\0') != std::string::npos)
        return "keys may not contain the character NUL";
    std::istringstream in(keys);
    try {
        race = replay::readKeyScript(in, "keys").race;
    } catch (const replay::KeyScriptError& error) {
        return std::string("keys are not a key script: ") + error.what();
    }
    return "";
}

} // namespace

CheckedName checkName(std::string_view name, bool strict) {
    // Decodes first so that every rule counts code points, not bytes: 24 characters may take up to
    // 96 bytes.
    std::vector<std::uint32_t> points = decode(name);
    if (!points.empty() && points.front() == Invalid)
        return {"", "name must be UTF-8"};
    for (std::uint32_t c : points) {
        if (isControl(c))
            return {"", "name may not contain control characters"};
        if (c == '<' || c == '>')
            return {"", "name may not contain markup (< or >)"};
    }
    // [first, last) is the name without its ends' spaces, in code points; an all-space or empty
    // name ends with first == last.
    std::size_t first = 0, last = points.size();
    while (first < last && isSpace(points[first]))
        ++first;
    while (last > first && isSpace(points[last - 1]))
        --last;
    if (last == first || last - first > MaxNameCharacters)
        return {"", "name must be 1 to 24 characters long, not counting spaces at its ends"};
    // Cut the bytes at the same places: count the bytes of the points dropped.
    std::size_t begin = 0, end = name.size(), seen = 0;
    // Counts code points in seen by skipping continuation bytes. For "  Ann ", first is 2 and last
    // is 5, so begin is 2 and end is 5. When last is the whole count, the loop ends without
    // setting end, which stays name.size().
    for (std::size_t i = 0; i < name.size(); ++i) {
        if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80)
            continue; // a continuation byte
        if (seen == first)
            begin = i;
        if (seen == last) {
            end = i;
            break;
        }
        ++seen;
    }
    const std::string trimmed(name.substr(begin, end - begin));
    // A non-strict check skips names::nameRefusal and keeps only the rules above.
    if (std::string why = strict ? names::nameRefusal(trimmed) : ""; !why.empty())
        return {"", why};
    return {trimmed, ""};
}

RunRequest parseRunRequest(std::string_view body) {
    RunSax sax;
    // Parses without building a document; RunSax returning false stops the parse at its first
    // refusal.
    const bool parsed = json::sax_parse(body.begin(), body.end(), &sax);
    RunRequest& run = sax.run;
    // A parse that fails without a refusal of RunSax's own still needs a reason for the client.
    if (!parsed || !run.error.empty()) {
        if (run.error.empty())
            run.error = "the body is not valid JSON";
        return run;
    }
    // player_key may be absent, but name and keys may not.
    if (!sax.haveName)
        run.error = "the field name is missing";
    else if (!sax.haveKeys)
        run.error = "the field keys is missing";
    if (!run.error.empty())
        return run;
    // The strict check; on refusal run.name becomes empty.
    const CheckedName name = checkName(run.name);
    run.name = name.name;
    // The keys are read only when the name passed, so error holds the first failing check.
    run.error = name.error.empty() ? checkKeys(run.keys, run.race) : name.error;
    // The player key is checked last, and only when it was given and not null.
    if (run.error.empty() && run.playerKey && !names::isSecret(*run.playerKey))
        run.error = "player_key must be 32 bytes in base64url: 43 characters of A-Z, a-z, 0-9, - and _";
    return run;
}

} // namespace board::api
