#pragma once

#include <optional>
#include <span>
#include <string>

namespace tabrix {

// The file named on the command line, as get_cli_file_path answers it: only the
// first argument after the program name counts, and only when its last 8 bytes
// are exactly ".parquet". `args` includes the program name.
std::optional<std::string> cli_file_path(std::span<const std::string> args);

// A first argument that cli_file_path does not take, and why, for the page to
// show: the path as UTF-8 text (invalid bytes replaced) and a short reason:
// the system's text when it is missing or a folder, else one of the two below.
struct CliProblem {
  std::string path;
  std::string problem;
  bool operator==(const CliProblem&) const = default;
};

inline constexpr const char* kNotParquetName = "name does not end in .parquet";
inline constexpr const char* kNotUtf8 = "path is not valid UTF-8";

std::optional<CliProblem> cli_file_problem(std::span<const std::string> args);

}  // namespace tabrix
