#include "window.hpp"

#include <string>

#include "automation.hpp"
#include "config.hpp"
#include "gobject_ref.hpp"
#include "icon.hpp"
#include "origin.hpp"

namespace tabrix {
namespace {

// The window shows the embedded page only: links, scripts and file drops the
// page does not handle (WebKit would open the dropped file:// URI) go nowhere.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (uri && is_page_uri(uri)) return FALSE;  // WebKit's default: go ahead
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Back, Reload and Inspect have no place in a viewer window.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return TRUE;
}

// The window is named by the page: "NAME — Tabrix" while a file is shown; an
// empty page title gives the program's own name back.
void on_title_changed(WebKitWebView* view, GParamSpec*, gpointer window) {
  const char* title = webkit_web_view_get_title(view);
  gtk_window_set_title(GTK_WINDOW(window), title && *title ? title : config::kMainWindowTitle);
}

WebKitWebView* create_web_view(WebKitWebContext* context) {
  auto settings = Ref<WebKitSettings>::adopt(webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE,
      "enable-javascript", TRUE,
      "javascript-can-open-windows-automatically", FALSE,
      nullptr));
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
      "web-context", context,
      "settings", settings.get(),
      "is-controlled-by-automation", automation_enabled(),
      nullptr));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  return view;
}

}  // namespace

MainWindow create_main_window(GtkApplication* app, WebKitWebContext* context) {
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, config::kMainWindowTitle);
  gtk_window_set_role(window, config::kMainWindowLabel);
  gtk_window_set_default_size(window, config::kMainWindowWidth, config::kMainWindowHeight);
  gtk_window_set_resizable(window, TRUE);
  gtk_window_set_decorated(window, TRUE);
  auto icon = Ref<GdkPixbuf>::adopt(new_icon_pixbuf());
  gtk_window_set_icon(window, icon.get());
  // Tied to the application: closing the last window ends the main loop.
  gtk_application_add_window(app, window);

  WebKitWebView* view = create_web_view(context);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(view, "notify::title", G_CALLBACK(on_title_changed), window);
  webkit_web_view_load_uri(view, (std::string(config::kOrigin) + config::kMainWindowPage).c_str());
  gtk_widget_show_all(GTK_WIDGET(window));
  gtk_window_present(window);
  return MainWindow{window, view};
}

}  // namespace tabrix
