#pragma once

#include <string_view>

namespace tabrix {

// True for the page's own origin, the only place the window may show and the
// only page whose commands are honoured.
bool is_page_uri(std::string_view uri);

}  // namespace tabrix
