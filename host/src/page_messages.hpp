// The host's end of the web-process extension's channel: a user message from
// the main window's page is a command for the same dispatcher the internal
// scheme uses, and its reply goes back as the message's reply.
#pragma once

#include <webkit2/webkit2.h>

#include "scheme.hpp"

namespace tabrix {

// `scheme` must outlive the view.
void connect_page_messages(WebKitWebView* view, Scheme& scheme);

}  // namespace tabrix
