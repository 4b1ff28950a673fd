// The internal scheme: serves the embedded page files and carries the page's
// commands (POST /__bridge/<command>) to the dispatcher. The record also
// serves the user-message channel (page_messages.hpp), which shares its checks.
#pragma once

#include <webkit2/webkit2.h>

#include "bridge/dispatch.hpp"

namespace tabrix {

struct Scheme {
  BridgeState& bridge;
  BridgeServices services;
  WebKitWebView* main_view = nullptr;  // set once the window exists
};

// Only the main window's locally served page may command the host, through
// the scheme or through user messages alike.
bool is_main_page(const Scheme& scheme, WebKitWebView* view);
inline constexpr const char* kNotMainPage = "commands are taken only from the main window's page";

// Registers the scheme as secure and CORS-enabled, so the page's module script
// and its fetch calls are treated as same-origin, secure traffic.
void register_scheme(WebKitWebContext* context, Scheme& scheme);

}  // namespace tabrix
