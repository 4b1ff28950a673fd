// The native open-file dialog, attached to the main window.
#pragma once

#include <gtk/gtk.h>

#include "bridge/dispatch.hpp"

namespace tabrix {

struct DialogService {
  GtkWindow* parent = nullptr;  // the main window, once it exists
};

// Single selection; `done` runs on the main thread when the user closes it.
void open_file_dialog(const DialogService& dialogs, std::vector<DialogFilter> filters, DialogDone done);

}  // namespace tabrix
