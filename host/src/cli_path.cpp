#include "cli_path.hpp"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <sys/stat.h>

#include <glib.h>

namespace tabrix {

std::optional<std::string> cli_file_path(std::span<const std::string> args) {
  if (args.size() < 2) return std::nullopt;
  const std::string& arg = args[1];
  // Bytes, not characters: "SALES.PARQUET" does not match.
  if (!std::string_view(arg).ends_with(".parquet")) return std::nullopt;
  // The reply is JSON text; a path that is not UTF-8 could not be sent back intact.
  if (!g_utf8_validate(arg.data(), static_cast<gssize>(arg.size()), nullptr)) return std::nullopt;
  return arg;
}

std::optional<CliProblem> cli_file_problem(std::span<const std::string> args) {
  if (args.size() < 2 || cli_file_path(args)) return std::nullopt;
  const std::string& arg = args[1];
  if (!g_utf8_validate(arg.data(), static_cast<gssize>(arg.size()), nullptr)) {
    gchar* valid = g_utf8_make_valid(arg.data(), static_cast<gssize>(arg.size()));
    CliProblem problem{valid, kNotUtf8};
    g_free(valid);
    return problem;
  }
  // What the user most needs to hear about a path that is not taken: that it is missing or a folder.
  struct stat st {};
  if (::stat(arg.c_str(), &st) != 0) return CliProblem{arg, std::strerror(errno)};
  if (S_ISDIR(st.st_mode)) return CliProblem{arg, std::strerror(EISDIR)};
  return CliProblem{arg, kNotParquetName};
}

}  // namespace tabrix
