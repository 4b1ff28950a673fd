// The one window "main": a web view showing the embedded page and nothing else.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace tabrix {

struct MainWindow {
  GtkWindow* window = nullptr;  // owned by GTK; closing it ends the application
  WebKitWebView* view = nullptr;
};

MainWindow create_main_window(GtkApplication* app, WebKitWebContext* context);

}  // namespace tabrix
