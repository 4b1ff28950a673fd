/*
 * Checks a page command against the grant, parses its body with a size bound picked per command,
 * and finds its handler in a fixed name table. Each handler reads its typed arguments, answers a
 * bad or refused argument at once, and otherwise answers immediately or hands the work to
 * run_off_main or the dialog service, whose callbacks respond later. Work sent off the main thread
 * captures copies of its arguments and the shared_ptr to the file service, never the BridgeState
 * reference; paths must pass the readable list before any file is touched, and a path becomes
 * readable when it comes from the command line or the dialog.
 */
#include "dispatch.hpp"

#include <algorithm>
#include <limits>

namespace tabrix {
namespace {

// Handles arrive as int64 from JSON, so the largest accepted value is Handle's maximum; a larger
// number is refused rather than narrowed.
constexpr std::int64_t kMaxHandle = std::numeric_limits<Handle>::max();
// Read lengths fit a uint32, so the static_casts below never truncate.
constexpr std::int64_t kMaxLength = std::numeric_limits<std::uint32_t>::max();

// One command's inputs, bundled for the handler; its references live only until the handler
// returns, so anything used later is copied into the lambdas.
struct Call {
  BridgeState& state;
  const BridgeServices& services;
  const Args& args;
  Respond& respond;
  const ReadTarget& target;
};

Reply failed(const std::string& error) { return error_reply(kStatusFailed, error); }

// The readable path named by the `path` argument, or nothing after an error reply.
std::optional<std::string> readable_path(Call& call) {
  // A bad argument answers bad request, a path outside the readable list forbidden; either way the
  // reply is already sent, so callers just return.
  Result<std::string> path = string_arg(call.args, "path");
  if (!path.ok()) {
    call.respond(error_reply(kStatusBadRequest, path.error));
    return std::nullopt;
  }
  if (!is_readable(call.state.readable, *path.value)) {
    call.respond(error_reply(kStatusForbidden, "path is not readable: " + *path.value));
    return std::nullopt;
  }
  return path.value;
}

std::optional<Handle> handle_arg(Call& call) {
  Result<std::int64_t> handle = integer_arg(call.args, "handle", 0, kMaxHandle);
  if (!handle.ok()) {
    call.respond(error_reply(kStatusBadRequest, handle.error));
    return std::nullopt;
  }
  return static_cast<Handle>(*handle.value);
}

void get_cli_file_path(Call& call) {
  const std::optional<std::string>& path = call.state.cli_path;
  // An absent path answers JSON null; a present one is made readable before its name is sent, so
  // the page can then stat or open it.
  if (!path) return call.respond(json_reply("null"));
  add_readable(call.state.readable, *path);
  call.respond(json_reply(json_string(*path)));
}

void get_cli_file_problem(Call& call) {
  const std::optional<CliProblem>& problem = call.state.cli_problem;
  if (!problem) return call.respond(json_reply("null"));
  call.respond(json_reply("{\"path\":" + json_string(problem->path) + ",\"problem\":" + json_string(problem->problem) + "}"));
}

void dialog_open_file(Call& call) {
  Result<bool> multiple = boolean_arg(call.args, "multiple", false);
  if (!multiple.ok()) return call.respond(error_reply(kStatusBadRequest, multiple.error));
  // multiple must be absent or false; true is refused rather than ignored.
  if (*multiple.value) return call.respond(error_reply(kStatusBadRequest, "only single selection is offered"));
  Result<std::vector<DialogFilter>> filters = filters_arg(call.args, "filters");
  if (!filters.ok()) return call.respond(error_reply(kStatusBadRequest, filters.error));

  BridgeState& state = call.state;
  // The callback holds state by reference and a copy of respond, since call is gone when the
  // dialog closes; state lives as long as the program.
  call.services.open_file_dialog(std::move(*filters.value),
                                 [&state, respond = call.respond](Result<std::optional<std::string>> picked) {
                                   if (!picked.ok()) return respond(failed(picked.error));
                                   const std::optional<std::string>& path = *picked.value;
                                   if (!path) return respond(json_reply("null"));
                                   // Readable before the page hears of it.
                                   add_readable(state.readable, *path);
                                   respond(json_reply(json_string(*path)));
                                 });
}

void file_stat_command(Call& call) {
  std::optional<std::string> path = readable_path(call);
  if (!path) return;
  // Only the path string crosses to the worker; the JSON reply is built there and delivered by
  // run_off_main on the main thread.
  call.services.run_off_main([path = *path] {
    Result<FileInfo> info = file_stat(path);
    if (!info.ok()) return failed(info.error);
    const FileInfo& i = *info.value;
    return json_reply("{\"size\":" + std::to_string(i.size) + ",\"isFile\":" + (i.is_file ? "true" : "false") +
                      ",\"isDirectory\":" + (i.is_directory ? "true" : "false") +
                      ",\"mtime\":" + std::to_string(i.mtime_ms) + "}");
  }, call.respond);
}

void file_open_command(Call& call) {
  // Write checks come first: an options object asking for write, append, truncate, create or
  // createNew is forbidden before the path is even looked at.
  Result<bool> writing = asks_for_writing(call.args, "options");
  if (!writing.ok()) return call.respond(error_reply(kStatusBadRequest, writing.error));
  if (*writing.value) return call.respond(error_reply(kStatusForbidden, "files are opened read-only"));
  std::optional<std::string> path = readable_path(call);
  if (!path) return;
  call.services.run_off_main([files = call.state.files, path = *path] {
    Result<Handle> handle = file_open(*files, path);
    return handle.ok() ? json_reply(std::to_string(*handle.value)) : failed(handle.error);
  }, call.respond);
}

void file_seek_command(Call& call) {
  std::optional<Handle> handle = handle_arg(call);
  if (!handle) return;
  // Any int64 offset passes here; whether a negative position is allowed is left to file_seek.
  Result<std::int64_t> offset = integer_arg(call.args, "offset", std::numeric_limits<std::int64_t>::min(),
                                            std::numeric_limits<std::int64_t>::max());
  if (!offset.ok()) return call.respond(error_reply(kStatusBadRequest, offset.error));
  Result<std::int64_t> whence = integer_arg(call.args, "whence", 0, 2);
  if (!whence.ok()) return call.respond(error_reply(kStatusBadRequest, whence.error));
  call.services.run_off_main([files = call.state.files, handle = *handle, offset = *offset.value,
                              whence = static_cast<int>(*whence.value)] {
    Result<std::int64_t> position = file_seek(*files, handle, offset, whence);
    return position.ok() ? json_reply(std::to_string(*position.value)) : failed(position.error);
  }, call.respond);
}

void file_read_command(Call& call) {
  std::optional<Handle> handle = handle_arg(call);
  if (!handle) return;
  Result<std::int64_t> length = integer_arg(call.args, "length", 0, kMaxLength);
  if (!length.ok()) return call.respond(error_reply(kStatusBadRequest, length.error));
  // With a target, bytes go straight into its memory, the length clamped to its size: length
  // 100000 with a 65536-byte target reads at most 65536 and replies with the count.
  if (call.target.data) {
    call.services.run_off_main([files = call.state.files, handle = *handle, target = call.target,
                                length = std::min(static_cast<std::uint32_t>(*length.value), call.target.size)] {
      Result<std::size_t> n = file_read_into(*files, handle, target.data, length);
      return n.ok() ? json_reply(std::to_string(*n.value)) : failed(n.error);
    }, call.respond);
    return;
  }
  call.services.run_off_main([files = call.state.files, handle = *handle,
                              length = static_cast<std::uint32_t>(*length.value)] {
    Result<ByteBuffer> bytes = file_read(*files, handle, length);
    return bytes.ok() ? bytes_reply(std::move(*bytes.value)) : failed(bytes.error);
  }, call.respond);
}

// A byte range by path in one round trip: file_open, file_seek, file_read and
// handle_close in one, under the same grant and path checks.
void file_read_range_command(Call& call) {
  std::optional<std::string> path = readable_path(call);
  if (!path) return;
  // Unlike file_seek, the offset here must be non-negative, so the uint64 conversion below keeps
  // its value.
  Result<std::int64_t> offset = integer_arg(call.args, "offset", 0, std::numeric_limits<std::int64_t>::max());
  if (!offset.ok()) return call.respond(error_reply(kStatusBadRequest, offset.error));
  Result<std::int64_t> length = integer_arg(call.args, "length", 0, kMaxLength);
  if (!length.ok()) return call.respond(error_reply(kStatusBadRequest, length.error));
  const auto from = static_cast<std::uint64_t>(*offset.value);
  if (call.target.data) {
    call.services.run_off_main([path = *path, from, target = call.target,
                                length = std::min(static_cast<std::uint32_t>(*length.value), call.target.size)] {
      Result<std::size_t> n = file_read_range_into(path, from, target.data, length);
      return n.ok() ? json_reply(std::to_string(*n.value)) : failed(n.error);
    }, call.respond);
    return;
  }
  call.services.run_off_main([path = *path, from, length = static_cast<std::uint32_t>(*length.value)] {
    Result<ByteBuffer> bytes = file_read_range(path, from, length);
    return bytes.ok() ? bytes_reply(std::move(*bytes.value)) : failed(bytes.error);
  }, call.respond);
}

void handle_close_command(Call& call) {
  std::optional<Handle> handle = handle_arg(call);
  if (!handle) return;
  call.services.run_off_main([files = call.state.files, handle = *handle] {
    Result<bool> closed = handle_close(*files, handle);
    return closed.ok() ? json_reply("null") : failed(closed.error);
  }, call.respond);
}

void clipboard_set_text_command(Call& call) {
  Result<std::string> text = string_arg(call.args, "text");
  if (!text.ok()) return call.respond(error_reply(kStatusBadRequest, text.error));
  // This text limit applies after parsing; the wider body bound from max_arguments_bytes only lets
  // escaped text of this size through.
  if (text.value->size() > kMaxClipboardBytes) {
    return call.respond(error_reply(kStatusBadRequest, "clipboard text of " + std::to_string(text.value->size()) +
                                                           " bytes exceeds " + std::to_string(kMaxClipboardBytes)));
  }
  if (!call.services.set_clipboard_text) return call.respond(failed("no clipboard"));
  call.services.set_clipboard_text(*text.value);
  call.respond(json_reply("null"));
}

struct Command {
  std::string_view name;
  void (*run)(Call&);
};

// Lookup is a linear scan by exact name; a granted name not listed here answers not found.
constexpr Command kCommands[] = {
    {kCliFilePathCommand, get_cli_file_path},
    {kCliFileProblemCommand, get_cli_file_problem},
    {"dialog_open_file", dialog_open_file},
    {"file_stat", file_stat_command},
    {"file_open", file_open_command},
    {"file_seek", file_seek_command},
    {"file_read", file_read_command},
    {"handle_close", handle_close_command},
    {"file_read_range", file_read_range_command},
    {"clipboard_set_text", clipboard_set_text_command},
};

}  // namespace

std::size_t max_arguments_bytes(std::string_view command) {
  // Only clipboard_set_text gets the large bound; every other name, unknown ones included, gets
  // kMaxArgumentsBytes.
  return command == "clipboard_set_text" ? kMaxClipboardArgumentsBytes : kMaxArgumentsBytes;
}

void dispatch(BridgeState& state, const BridgeServices& services, std::string_view command,
              std::string_view body, Respond respond, ReadTarget target) {
  // The grant is checked before parsing, so a refused command's body is never parsed.
  if (!is_allowed(state.grant, command)) {
    return respond(error_reply(kStatusForbidden, "command is not allowed: " + std::string(command)));
  }
  // Parsing happens here for every command, so even commands that take no arguments need at least
  // {}: an empty body is refused.
  Result<Args> args = parse_args(body, max_arguments_bytes(command));
  if (!args.ok()) return respond(error_reply(kStatusBadRequest, args.error));
  for (const Command& c : kCommands) {
    if (c.name == command) {
      Call call{state, services, *args.value, respond, target};
      return c.run(call);
    }
  }
  // Reached for a granted name with no handler; the body has already been parsed and checked.
  respond(error_reply(kStatusNotFound, "command is not available: " + std::string(command)));
}

}  // namespace tabrix
