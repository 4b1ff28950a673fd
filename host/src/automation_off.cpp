#include "automation.hpp"

namespace tabrix {

bool automation_enabled() { return false; }
void allow_automation(WebKitWebContext*, WebKitWebView* const*) {}

}  // namespace tabrix
