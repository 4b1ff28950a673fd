// The internal scheme: serves the embedded page files and carries the page's
// commands (POST /__bridge/<command>) to the dispatcher.
#pragma once

#include <webkit2/webkit2.h>

#include "bridge/dispatch.hpp"

namespace tabrix {

struct Scheme {
  BridgeState& bridge;
  BridgeServices services;
  WebKitWebView* main_view = nullptr;  // set once the window exists
};

// Registers the scheme as secure and CORS-enabled, so the page's module script
// and its fetch calls are treated as same-origin, secure traffic.
void register_scheme(WebKitWebContext* context, Scheme& scheme);

}  // namespace tabrix
