// The moderation log's row that each of the operators' actions writes in
// its own transaction.
#pragma once

#include "board/db/connection.h"

#include <optional>
#include <string>

namespace board::db {

void logAction(Connection& db, const std::string& who, const std::string& action, std::optional<long long> run,
               const Param& name, const Param& reason);

} // namespace board::db
