/*
 * Validates a command's JSON body in two stages: a cheap character scan bounds its size and
 * bracket depth before json-glib builds the tree, then typed accessors read named members from the
 * top-level object. Each accessor checks presence and exact JSON type and returns an error text
 * naming the argument; boolean_arg, filters_arg and asks_for_writing treat absence as a default
 * instead. The parser inside Args owns the tree, so every JsonObject pointer is valid only while
 * that Args lives.
 */
#include "args.hpp"

#include <json-glib/json-glib.h>

namespace tabrix {
namespace {

std::string missing(const char* name) { return std::string("missing argument ") + name; }

std::string wrong_type(const char* name, const char* expected) {
  return std::string("argument ") + name + " must be " + expected;
}

// The member's node, or null when absent.
JsonNode* member(JsonObject* object, const char* name) {
  return json_object_has_member(object, name) ? json_object_get_member(object, name) : nullptr;
}

// json-glib stores JSON numbers without a fraction as gint64 and others as gdouble, so this exact
// type test is what makes 2.0 fail where an integer is expected.
bool is_value_of(JsonNode* node, GType type) {
  return JSON_NODE_HOLDS_VALUE(node) && json_node_get_value_type(node) == type;
}

Result<std::string> string_member(JsonObject* object, const char* name) {
  JsonNode* node = member(object, name);
  if (!node) return failure(missing(name));
  if (!is_value_of(node, G_TYPE_STRING)) return failure(wrong_type(name, "a string"));
  return success(std::string(json_node_get_string(node)));
}

}  // namespace

Result<bool> check_arguments_shape(std::string_view body, std::size_t max_bytes) {
  if (body.size() > max_bytes) {
    return failure("arguments of " + std::to_string(body.size()) + " bytes exceed the limit of " +
                   std::to_string(max_bytes));
  }
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  // Inside a string a backslash skips the next character, so in the body {"a":"\"["} the escaped
  // quote keeps the string open and the [ is not counted.
  for (char c : body) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // Depth counts brackets still open: 33 nested [ refuse the body at the 33rd, before the
      // parser can recurse.
      if (++depth > kMaxArgumentsDepth) {
        return failure("arguments nest deeper than " + std::to_string(kMaxArgumentsDepth) + " levels");
      }
    } else if (c == ']' || c == '}') {
      --depth;  // unbalanced text is left for the parser to refuse
    }
  }
  return success(true);
}

Result<Args> parse_args(std::string_view body, std::size_t max_bytes) {
  // An empty body is refused here with the same text as a non-object root.
  if (body.empty()) return failure("arguments must be a JSON object");
  Result<bool> shape = check_arguments_shape(body, max_bytes);
  if (!shape.ok()) return failure(std::move(shape.error));
  Args args{Ref<JsonParser>::adopt(json_parser_new()), nullptr};
  GError* error = nullptr;
  // The explicit length lets json-glib read the view, which need not end in a NUL.
  if (!json_parser_load_from_data(args.parser.get(), body.data(), static_cast<gssize>(body.size()), &error)) {
    std::string text = std::string("malformed arguments: ") + error->message;
    g_error_free(error);
    return failure(std::move(text));
  }
  JsonNode* root = json_parser_get_root(args.parser.get());
  // A body such as [1] or 42 parses but is refused: arguments are always named members.
  if (!root || !JSON_NODE_HOLDS_OBJECT(root)) return failure("arguments must be a JSON object");
  args.object = json_node_get_object(root);
  return success(std::move(args));
}

Result<std::string> string_arg(const Args& args, const char* name) {
  return string_member(args.object, name);
}

Result<std::int64_t> integer_arg(const Args& args, const char* name, std::int64_t min, std::int64_t max) {
  JsonNode* node = member(args.object, name);
  if (!node) return failure(missing(name));
  if (!is_value_of(node, G_TYPE_INT64)) return failure(wrong_type(name, "an integer"));
  std::int64_t value = json_node_get_int(node);
  // Bounds are inclusive: with min 0 and max 2, whence 2 passes and 3 is refused.
  if (value < min || value > max) {
    return failure("argument " + std::string(name) + " out of range: " + std::to_string(value));
  }
  return success(value);
}

Result<bool> boolean_arg(const Args& args, const char* name, bool fallback) {
  JsonNode* node = member(args.object, name);
  if (!node) return success(fallback);
  if (!is_value_of(node, G_TYPE_BOOLEAN)) return failure(wrong_type(name, "a boolean"));
  return success(static_cast<bool>(json_node_get_boolean(node)));
}

Result<std::vector<DialogFilter>> filters_arg(const Args& args, const char* name) {
  std::vector<DialogFilter> filters;
  JsonNode* node = member(args.object, name);
  if (!node) return success(std::move(filters));
  if (!JSON_NODE_HOLDS_ARRAY(node)) return failure(wrong_type(name, "a list"));
  JsonArray* list = json_node_get_array(node);
  for (guint i = 0; i < json_array_get_length(list); ++i) {
    JsonNode* item = json_array_get_element(list, i);
    if (!JSON_NODE_HOLDS_OBJECT(item)) return failure(wrong_type(name, "a list of filters"));
    JsonObject* filter = json_node_get_object(item);
    Result<std::string> filter_name = string_member(filter, "name");
    // The prefix yields texts like "filter missing argument name".
    if (!filter_name.ok()) return failure("filter " + filter_name.error);
    JsonNode* extensions = member(filter, "extensions");
    // Every filter needs an extensions list; an empty list passes.
    if (!extensions || !JSON_NODE_HOLDS_ARRAY(extensions)) return failure(wrong_type("extensions", "a list"));
    DialogFilter entry{*filter_name.value, {}};
    JsonArray* extension_list = json_node_get_array(extensions);
    for (guint j = 0; j < json_array_get_length(extension_list); ++j) {
      JsonNode* extension = json_array_get_element(extension_list, j);
      if (!is_value_of(extension, G_TYPE_STRING)) return failure(wrong_type("extensions", "a list of strings"));
      entry.extensions.emplace_back(json_node_get_string(extension));
    }
    filters.push_back(std::move(entry));
  }
  return success(std::move(filters));
}

Result<bool> asks_for_writing(const Args& args, const char* name) {
  JsonNode* node = member(args.object, name);
  if (!node) return success(false);
  if (!JSON_NODE_HOLDS_OBJECT(node)) return failure(wrong_type(name, "an object"));
  JsonObject* options = json_node_get_object(node);
  // Any one of these set true marks the open as writing; a flag that is false or absent is
  // ignored, while a non-boolean one is an error.
  for (const char* flag : {"write", "append", "truncate", "create", "createNew"}) {
    JsonNode* value = member(options, flag);
    if (!value) continue;
    if (!is_value_of(value, G_TYPE_BOOLEAN)) return failure(wrong_type(flag, "a boolean"));
    if (json_node_get_boolean(value)) return success(true);
  }
  return success(false);
}

}  // namespace tabrix
