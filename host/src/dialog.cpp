/*
 * Shows a GTK native open-file chooser with the given filters and reports the result through a
 * callback. The chooser and the callback travel together in a heap-allocated PendingDialog handed
 * to the response signal. on_response takes ownership of it, so the chooser's reference drops
 * after the callback has run. picked_path maps the response: a cancel gives an empty optional, an
 * accept gives the local path, and a non-local or non-UTF-8 pick gives a failure.
 */
#include "dialog.hpp"

#include <memory>

#include "gobject_ref.hpp"

namespace tabrix {
namespace {

struct PendingDialog {
  Ref<GtkFileChooserNative> chooser;
  DialogDone done;
};

Result<std::optional<std::string>> picked_path(GtkFileChooser* chooser, gint response) {
  // Any response other than accept, such as cancel or closing the dialog, succeeds with no path.
  if (response != GTK_RESPONSE_ACCEPT) return success(std::optional<std::string>());
  char* filename = gtk_file_chooser_get_filename(chooser);
  if (!filename) return failure("the picked file is not a local file");
  std::string path(filename);
  g_free(filename);
  // The path travels as JSON text and must come back byte for byte.
  if (!g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) {
    return failure("the picked path is not valid UTF-8");
  }
  return success(std::optional<std::string>(std::move(path)));
}

void on_response(GtkNativeDialog* native, gint response, gpointer data) {
  // The unique_ptr deletes the PendingDialog after done returns, releasing the chooser reference
  // adopted when the dialog was shown.
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  pending->done(picked_path(GTK_FILE_CHOOSER(native), response));
}

}  // namespace

void open_file_dialog(const DialogService& dialogs, std::vector<DialogFilter> filters, DialogDone done) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      "Open File", dialogs.parent, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), FALSE);
  for (const DialogFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();  // floating; the chooser sinks it
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& extension : f.extensions) {
      // Each extension becomes a glob, so "parquet" gives "*.parquet".
      gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
  }
  auto* pending = new PendingDialog{Ref<GtkFileChooserNative>::adopt(chooser), std::move(done)};
  g_signal_connect(chooser, "response", G_CALLBACK(on_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

}  // namespace tabrix
