#include "application.hpp"

#include <cstdlib>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "appearance.hpp"
#include "automation.hpp"
#include "config.hpp"
#include "gobject_ref.hpp"
#include "page_messages.hpp"
#include "scheme.hpp"
#include "window.hpp"

namespace tabrix {
namespace {

struct Activation {
  WebKitWebContext* web_context;
  Scheme& scheme;
  PageChannel& channel;
  DialogService& dialogs;
};

void on_activate(GtkApplication* app, gpointer data) {
  auto& activation = *static_cast<Activation*>(data);
  MainWindow window = create_main_window(app, activation.web_context);
  // Weak pointers: both fall back to null once the window is gone.
  connect_page_messages(window.view, activation.channel);
  activation.scheme.main_view = window.view;
  g_object_add_weak_pointer(G_OBJECT(window.view), reinterpret_cast<gpointer*>(&activation.scheme.main_view));
  activation.dialogs.parent = window.window;
  g_object_add_weak_pointer(G_OBJECT(window.window), reinterpret_cast<gpointer*>(&activation.dialogs.parent));
}

// The web-process extension: beside the program in the build tree, else where
// `cmake --install` put it, found from the program's own directory first so an
// installed tree works wherever it lies. Without it the page still works,
// over the internal scheme alone.
void use_web_extension(WebKitWebContext* context) {
  char* program = g_file_read_link("/proc/self/exe", nullptr);
  if (!program) return;
  char* directory = g_path_get_dirname(program);
  std::string candidates[] = {
      std::string(directory) + G_DIR_SEPARATOR_S + config::kWebExtensionDirectory,
      std::string(directory) + G_DIR_SEPARATOR_S + TABRIX_WEB_EXTENSION_FROM_BINDIR,
      TABRIX_WEB_EXTENSION_INSTALL_DIR,
  };
  g_free(directory);
  g_free(program);
  for (const std::string& candidate : candidates) {
    if (!g_file_test(candidate.c_str(), G_FILE_TEST_IS_DIR)) continue;
    webkit_web_context_set_web_extensions_directory(context, candidate.c_str());
    return;
  }
}

}  // namespace

Result<bool> run_application(const AppContext& context, BridgeState& bridge, const BridgeServices& services,
                             DialogService& dialogs, bool software_rendering) {
  g_set_prgname(config::kPackageName);
  g_set_application_name(config::kProductName);
  // No argv: GTK must not take options out of the command line the page reads.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return failure(std::string("cannot open display ") + (display ? display : "(DISPLAY is not set)"));
  }
  bridge.grant = context.grant;
  if (software_rendering) g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
  follow_portal_color_scheme();

  // Non-unique: a second start opens a second window of its own instead of
  // handing its file to a running instance that would ignore it.
  auto app = Ref<GtkApplication>::adopt(gtk_application_new(config::kIdentifier, G_APPLICATION_NON_UNIQUE));
  auto web_context = Ref<WebKitWebContext>::adopt(webkit_web_context_new());
  use_web_extension(web_context.get());
  Scheme scheme{bridge, services};
  register_scheme(web_context.get(), scheme);
  allow_automation(web_context.get(), &scheme.main_view);

  PageChannel channel{scheme, nullptr};
  Activation activation{web_context.get(), scheme, channel, dialogs};
  g_signal_connect(app.get(), "activate", G_CALLBACK(on_activate), &activation);
  // The file argument is the page's business, not GApplication's.
  char* argv[] = {const_cast<char*>(config::kPackageName), nullptr};
  int status = g_application_run(G_APPLICATION(app.get()), 1, argv);
  if (status != 0) return failure("the main loop ended with status " + std::to_string(status));
  return success(true);
}

}  // namespace tabrix
