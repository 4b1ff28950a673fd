/*
 * Matches URIs under config::kOrigin followed by a slash, so a longer host name that shares the
 * origin's prefix does not match.
 */
#include "origin.hpp"

#include <string>

#include "config.hpp"

namespace tabrix {

bool is_page_uri(std::string_view uri) {
  static const std::string prefix = std::string(config::kOrigin) + "/";
  return uri.starts_with(prefix);
}

}  // namespace tabrix
