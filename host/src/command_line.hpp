// The two options the program answers by itself, before any display is
// opened: --version and --help. Every other first argument is left to the
// page, as the file to open (cli_path.hpp).
#pragma once

#include <optional>
#include <span>
#include <string>

namespace tabrix {

// The text to print on standard output and exit with status 0, when the first
// argument asks for it; nothing otherwise. `args` includes the program name.
std::optional<std::string> informational_answer(std::span<const std::string> args);

}  // namespace tabrix
