// WebDriver control of the window. Only the separate test binary
// tabrix-desktop-automation turns it on; the released program has it off.
#pragma once

#include <webkit2/webkit2.h>

namespace tabrix {

bool automation_enabled();
// In the released program, drops every WEBKIT_INSPECTOR* variable, so the
// environment cannot open an inspector server that runs script in the page.
// Call before any thread starts and before WebKit reads its environment.
void keep_inspector_closed();
// Lets a WebDriver session drive `*main_view` (read when a session starts).
void allow_automation(WebKitWebContext* context, WebKitWebView* const* main_view);

}  // namespace tabrix
