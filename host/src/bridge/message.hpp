// The page's commands as WebKit user messages, the fast way in and out of the
// web process (the internal scheme moves a reply 8 KiB per IPC message).
//
// A command travels as a message named for the command whose parameters are
// the JSON arguments ("s"), or for a read into the transfer area
// (transfer_area.hpp) the JSON arguments and a slot number ("(su)"). Its reply
// carries either the raw bytes read ("ay", file_read, file_read_range) or a status and a text
// ("(us)": JSON on success, the error text otherwise); a read into the area
// answers with the count as JSON. Both ends use these functions, so the
// format lives here only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glib.h>

#include "../result.hpp"
#include "reply.hpp"

namespace tabrix {

// Asks the host for its transfer area: the reply carries the memfd and "(ut)",
// the slot count and the bytes per slot. Not a command name the grant knows.
inline constexpr const char* kTransferAreaMessage = "tabrix:transfer-area";

// The commands whose bytes may go into a slot of the transfer area.
inline bool reads_into_area(std::string_view command) {
  return command == "file_read" || command == "file_read_range";
}

struct CommandMessage {
  std::string_view arguments;          // JSON text, alive as long as the parameters
  std::optional<std::uint32_t> slot;  // a read into this slot of the area
};

// A floating variant; text that is not UTF-8 is repaired (U+FFFD), as GVariant requires.
GVariant* command_parameters(std::string_view arguments, std::optional<std::uint32_t> slot);
// An error text for anything but the two shapes above.
Result<CommandMessage> read_command_parameters(GVariant* parameters);

// A floating variant for the reply. The bytes of a file_read reply are handed
// over uncopied: the variant owns them from here on.
GVariant* reply_parameters(Reply reply);

// What the web process makes of a reply's parameters.
struct ReplyContent {
  enum class Kind { Json, Bytes, Error };
  Kind kind = Kind::Error;
  std::string text;        // the JSON or the error text
  GBytes* bytes = nullptr;  // Kind::Bytes only: a new reference, the caller's to release
};

ReplyContent read_reply_parameters(std::string_view command, GVariant* parameters);

}  // namespace tabrix
