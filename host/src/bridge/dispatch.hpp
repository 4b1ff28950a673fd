// Routes a page command to its handler after the grant and path checks. Free
// of GTK: the dialog and the worker threads come in as services, so tests can
// run every command synchronously.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../cli_path.hpp"
#include "../file_service.hpp"
#include "../grant.hpp"
#include "args.hpp"
#include "reply.hpp"

namespace tabrix {

using Respond = std::function<void(Reply)>;
using Job = std::function<Reply()>;
// The dialog's outcome: a path, nothing when cancelled, or an error text.
using DialogDone = std::function<void(Result<std::optional<std::string>>)>;

struct BridgeServices {
  // Runs `job` off the main thread; `done` gets its reply back on the main thread.
  std::function<void(Job job, Respond done)> run_off_main;
  // Shows the open-file dialog; `done` runs on the main thread when it closes.
  std::function<void(std::vector<DialogFilter> filters, DialogDone done)> open_file_dialog;
  // Puts text on the desktop clipboard (main thread); absent where there is no desktop.
  std::function<void(const std::string& text)> set_clipboard_text;
};

// Most bytes of text one clipboard_set_text command may carry: a million
// cells of a copy fit, and a runaway page cannot fill the desktop's memory.
inline constexpr std::size_t kMaxClipboardBytes = 64u << 20;
// The one command that carries text of its own: its body may hold the text
// with every tab and line break escaped (two bytes each). Others keep the
// small bound of their arguments.
inline constexpr std::size_t kMaxClipboardArgumentsBytes = 2 * kMaxClipboardBytes + 1024;

// The size bound of `command`'s body.
std::size_t max_arguments_bytes(std::string_view command);

// Lives as long as the program; touched on the main thread only (workers get
// the file service, never this record).
struct BridgeState {
  Grant grant;
  ReadablePaths readable;
  std::optional<std::string> cli_path;
  std::shared_ptr<FileService> files = std::make_shared<FileService>();
  // Set instead of cli_path when the first argument was not taken; never made readable.
  std::optional<CliProblem> cli_problem = std::nullopt;
};

// Where file_read or file_read_range may put its bytes instead of a reply buffer: then it reads
// at most `size` bytes there and answers with their count as JSON. `keep`
// holds the memory until the read has ended.
struct ReadTarget {
  std::uint8_t* data = nullptr;
  std::uint32_t size = 0;
  std::shared_ptr<const void> keep;
};

// Answers exactly once through `respond`, now or later, always on the main
// thread. A refused command changes nothing.
void dispatch(BridgeState& state, const BridgeServices& services, std::string_view command,
              std::string_view body, Respond respond, ReadTarget target = {});

}  // namespace tabrix
