// A command's JSON body, parsed strictly by json-glib, and typed access to its
// named arguments. Every mismatch is an error text, never a guess.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../gobject_ref.hpp"
#include "../result.hpp"

typedef struct _JsonParser JsonParser;
typedef struct _JsonObject JsonObject;

namespace tabrix {

// json-glib parses nested values by recursion on the calling thread: 75,000
// levels overflowed the main thread's stack. Commands nest four levels at
// most and weigh a few hundred bytes; bodies beyond these bounds are refused
// before any parsing.
inline constexpr std::size_t kMaxArgumentsBytes = 256 * 1024;
inline constexpr int kMaxArgumentsDepth = 32;

// An error text when `body` is over the size bound (`max_bytes`, by default
// kMaxArgumentsBytes) or nests deeper than the depth bound (brackets inside
// strings do not count).
Result<bool> check_arguments_shape(std::string_view body, std::size_t max_bytes = kMaxArgumentsBytes);

struct Args {
  Ref<JsonParser> parser;      // owns the tree
  JsonObject* object = nullptr;  // the body's top-level object
};

Result<Args> parse_args(std::string_view body, std::size_t max_bytes = kMaxArgumentsBytes);

Result<std::string> string_arg(const Args& args, const char* name);
// An integer within [min, max]; 2.0 or "2" are refused.
Result<std::int64_t> integer_arg(const Args& args, const char* name, std::int64_t min, std::int64_t max);
// Absent gives `fallback`.
Result<bool> boolean_arg(const Args& args, const char* name, bool fallback);

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

// Absent gives no filter.
Result<std::vector<DialogFilter>> filters_arg(const Args& args, const char* name);

// True when the open options ask for anything besides reading.
Result<bool> asks_for_writing(const Args& args, const char* name);

}  // namespace tabrix
