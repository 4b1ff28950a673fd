// WebDriver control of the window. Only the separate test binary
// tabrix-desktop-automation turns it on; the released program has it off.
#pragma once

#include <webkit2/webkit2.h>

namespace tabrix {

bool automation_enabled();
// Lets a WebDriver session drive `*main_view` (read when a session starts).
void allow_automation(WebKitWebContext* context, WebKitWebView* const* main_view);

}  // namespace tabrix
