// What the page may ask of the host: a fixed list of commands, and the paths
// the user has chosen during this run.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace tabrix {

// The host's own command; the grant need not list it.
inline constexpr std::string_view kCliFilePathCommand = "get_cli_file_path";
// Also the host's own: what is wrong with a command-line file that was not taken.
inline constexpr std::string_view kCliFileProblemCommand = "get_cli_file_problem";

struct Grant {
  std::set<std::string, std::less<>> commands;
};

// The grant the main window's page runs with: the dialog and the read-only file
// operations it uses. Nothing that writes, renames or removes exists at all.
Grant page_grant();

bool is_allowed(const Grant& grant, std::string_view command);

// Paths the file operations may name. Starts empty and only grows; touched on
// the main thread only, so it needs no lock.
struct ReadablePaths {
  std::set<std::string, std::less<>> paths;
};

void add_readable(ReadablePaths& readable, std::string path);
bool is_readable(const ReadablePaths& readable, std::string_view path);

}  // namespace tabrix
