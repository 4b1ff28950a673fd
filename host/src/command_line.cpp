/*
 * Builds the texts printed for --version and --help, and decides from the first argument alone
 * which of them, if either, applies.
 */
#include "command_line.hpp"

#include "config.hpp"

namespace tabrix {
namespace {

std::string version_text() {
  // From the config values this yields "tabrix-desktop 1.0.0" followed by a newline.
  return std::string(config::kPackageName) + " " + std::to_string(config::kVersionMajor) + "." +
         std::to_string(config::kVersionMinor) + "." + std::to_string(config::kVersionPatch) + "\n";
}

std::string help_text() {
  return std::string("Usage: ") + config::kPackageName +
         " [FILE.parquet]\n"
         "A fast, read-only viewer for Apache Parquet files.\n"
         "\n"
         "Opens one window; a first argument ending in .parquet is the file it shows.\n"
         "\n"
         "  --help     print this text and exit\n"
         "  --version  print the version and exit\n";
}

}  // namespace

std::optional<std::string> informational_answer(std::span<const std::string> args) {
  // Only the first argument, exactly: "--help" later on, or "--help=x", is no option here.
  if (args.size() < 2) return std::nullopt;
  if (args[1] == "--version") return version_text();
  if (args[1] == "--help") return help_text();
  // Any other first argument, such as a file path, gets nothing, so the caller goes on to open a
  // window.
  return std::nullopt;
}

}  // namespace tabrix
