/*
 * Builds Reply values. JSON and error text are copied into a fresh ByteBuffer under a static
 * content type, while bytes replies keep the caller's buffer as it is, and json_string escapes
 * text as a JSON string literal.
 */
#include "reply.hpp"

#include <cstring>

#include <json-glib/json-glib.h>

namespace tabrix {
namespace {

Reply text_reply(int status, std::string_view type, std::string_view text) {
  ByteBuffer body = allocate_bytes(text.size());
  std::memcpy(body.data.get(), text.data(), text.size());
  // allocate_bytes leaves size at 0, so the size is set only once the bytes are in place.
  body.size = text.size();
  return Reply{status, type, std::move(body)};
}

}  // namespace

Reply json_reply(std::string_view json) {
  return text_reply(kStatusOk, "application/json", json);
}

Reply bytes_reply(ByteBuffer bytes) {
  return Reply{kStatusOk, kBytesContentType, std::move(bytes)};
}

Reply error_reply(int status, std::string_view text) {
  return text_reply(status, "text/plain; charset=utf-8", text);
}

std::string json_string(std::string_view text) {
  JsonNode* node = json_node_new(JSON_NODE_VALUE);
  // json_node_set_string needs a NUL-terminated string, so the view is copied first.
  json_node_set_string(node, std::string(text).c_str());
  char* json = json_to_string(node, FALSE);
  std::string result(json);
  g_free(json);
  json_node_unref(node);
  return result;
}

}  // namespace tabrix
