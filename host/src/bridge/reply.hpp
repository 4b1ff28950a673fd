// One answer to a page command, as it goes back over the internal scheme.
#pragma once

#include <string>
#include <string_view>

#include "../byte_buffer.hpp"

namespace tabrix {

inline constexpr int kStatusOk = 200;
inline constexpr int kStatusBadRequest = 400;  // malformed arguments
inline constexpr int kStatusForbidden = 403;   // not granted, path not readable, wrong caller
inline constexpr int kStatusNotFound = 404;    // no such page file
inline constexpr int kStatusFailed = 500;      // the operation itself failed

// The content type of a reply that is raw bytes (file_read's).
inline constexpr std::string_view kBytesContentType = "application/octet-stream";

struct Reply {
  int status = kStatusOk;
  std::string_view content_type;  // always a static string
  ByteBuffer body;
};

Reply json_reply(std::string_view json);
Reply bytes_reply(ByteBuffer bytes);
// The body carries the error text; the page raises it as the error's message.
Reply error_reply(int status, std::string_view text);

// A JSON string literal, escaped by json-glib.
std::string json_string(std::string_view text);

}  // namespace tabrix
