// The two ways of writing a whole file, over the system's one
// (src/launch/system).
#include "launch/desktop/plain_file.h"

namespace vexlo {

std::string writeWholeFile(const std::filesystem::path& file, std::string_view text) {
    bool exists = false;
    return writeThroughTemporary(file, text, true, exists);
}

bool writeNewFile(const std::filesystem::path& file, std::string_view text, bool& exists, std::string& problem) {
    exists = false;
    problem = writeThroughTemporary(file, text, false, exists);
    return problem.empty();
}

} // namespace vexlo
