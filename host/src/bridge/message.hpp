// The page's commands as WebKit user messages, the fast way in and out of the
// web process (the internal scheme moves a reply 8 KiB per IPC message).
//
// A command travels as a message named for the command whose parameters are
// the JSON arguments ("s"). Its reply carries either the raw bytes read ("ay",
// file_read) or a status and a text ("(us)": JSON on success, the error text
// otherwise). Both ends use these functions, so the format lives here only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <glib.h>

#include "../result.hpp"
#include "reply.hpp"

namespace tabrix {

// The command's JSON arguments; an error text for anything but a string.
Result<std::string_view> message_arguments(GVariant* parameters);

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
