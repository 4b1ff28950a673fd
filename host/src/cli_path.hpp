#pragma once

#include <optional>
#include <span>
#include <string>

namespace tabrix {

// The file named on the command line, as get_cli_file_path answers it: only the
// first argument after the program name counts, and only when its last 8 bytes
// are exactly ".parquet". `args` includes the program name.
std::optional<std::string> cli_file_path(std::span<const std::string> args);

}  // namespace tabrix
