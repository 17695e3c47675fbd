// Migration 9's step: the runs stored before names had keys get theirs.
#include "board/db/migrate.h"
#include "board/names/player_name.h"

#include <string>
#include <vector>

namespace board::db {

namespace {

// Takes at most 1000 runs that still lack a skeleton, lowest id first; each pass fills in its
// whole batch, so the next pass finds the runs after it.
const Statement Unnamed{"unnamed_runs", "SELECT id, name FROM runs WHERE skeleton IS NULL ORDER BY id LIMIT 1000"};
// The three arrays are read side by side by unnest, so the nth id gets the nth skeleton and the
// nth look.
const Statement Name{"name_runs", R"(
UPDATE runs r SET skeleton = k.skeleton, look = k.look
FROM unnest($1::bigint[], $2::text[], $3::text[]) AS k(id, skeleton, look) WHERE r.id = k.id)"};

// An array literal of text for unnest: {"a","b"} with " and \ escaped.
std::string textArray(const std::vector<std::string>& items) {
    std::string out = "{";
    for (const std::string& item : items) {
        // Until the first item is written, out holds only "{", so a comma goes before every item
        // but the first; items a and b"c give {"a","b\"c"}.
        if (out.size() > 1)
            out += ',';
        out += '"';
        for (const char c : item) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

} // namespace

// Loops until a pass finds no run without a skeleton, updating one batch per pass.
void fillNameKeys(Connection& db) {
    for (;;) {
        const Result r = db.exec(Unnamed);
        if (r.rows() == 0)
            return;
        // The ids come back as plain digits, so a bigint array literal is built without quoting,
        // for example {7,8,9}.
        std::string ids = "{";
        std::vector<std::string> skeletons, looks;
        for (int row = 0; row < r.rows(); ++row) {
            if (row > 0)
                ids += ',';
            ids.append(r.text(row, 0));
            // The keys are made here from each stored name, the same way as for a fresh
            // submission, and queued in row order to match the ids.
            const names::NameKeys keys = names::nameKeys(r.text(row, 1));
            skeletons.push_back(keys.skeleton);
            looks.push_back(keys.look);
        }
        db.exec(Name, {ids + "}", textArray(skeletons), textArray(looks)});
    }
}

} // namespace board::db
