/*
 * The released program's automation: WebDriver stays off, and the inspector variables are cleared
 * from the environment.
 */
#include "automation.hpp"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace tabrix {

bool automation_enabled() { return false; }
void allow_automation(WebKitWebContext*, WebKitWebView* const*) {}

void keep_inspector_closed() {
  // Names first: unsetenv changes environ while it is walked.
  std::vector<std::string> names;
  for (char** entry = environ; *entry; ++entry) {
    std::string_view variable(*entry);
    // The name is the text up to '=', so an entry "WEBKIT_INSPECTOR_SERVER=x" yields
    // "WEBKIT_INSPECTOR_SERVER".
    if (variable.starts_with("WEBKIT_INSPECTOR")) names.emplace_back(variable.substr(0, variable.find('=')));
  }
  for (const std::string& name : names) unsetenv(name.c_str());
}

}  // namespace tabrix
