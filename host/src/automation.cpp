// Linked only into tabrix-desktop-automation, the binary the end-to-end tests
// start through WebKitWebDriver.
#include "automation.hpp"

#include "config.hpp"

namespace tabrix {
namespace {

// The session asks for a browsing context; the window's own view is the only one.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return *static_cast<WebKitWebView* const*>(data);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, config::kPackageName);
  webkit_application_info_set_version(info, config::kVersionMajor, config::kVersionMinor, config::kVersionPatch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

bool automation_enabled() { return true; }

// WebKitWebDriver reaches this build through WEBKIT_INSPECTOR_SERVER.
void keep_inspector_closed() {}

void allow_automation(WebKitWebContext* context, WebKitWebView* const* main_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started),
                   const_cast<WebKitWebView**>(main_view));
}

}  // namespace tabrix
