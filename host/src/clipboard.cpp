/*
 * Puts text on the desktop CLIPBOARD selection through GTK, passing its byte length explicitly.
 */
#include "clipboard.hpp"

#include <gtk/gtk.h>

namespace tabrix {

void set_clipboard_text(const std::string& text) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
}

}  // namespace tabrix
