#include "grant.hpp"

namespace tabrix {

Grant page_grant() {
  return Grant{{"dialog_open_file", "file_stat", "file_open", "file_seek", "file_read", "handle_close", "file_read_range", "clipboard_set_text"}};
}

bool is_allowed(const Grant& grant, std::string_view command) {
  return command == kCliFilePathCommand || command == kCliFileProblemCommand || grant.commands.contains(command);
}

void add_readable(ReadablePaths& readable, std::string path) {
  readable.paths.insert(std::move(path));
}

// Exact text match: the page names a file only by the very path it was given.
bool is_readable(const ReadablePaths& readable, std::string_view path) {
  return readable.paths.contains(path);
}

}  // namespace tabrix
