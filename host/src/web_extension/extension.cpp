// Loaded by WebKit into the web process. It gives the main window's page one
// global, tabrixHost.call(command, jsonArgs, done), that sends the command to
// the host as a user message and calls done(errorText | null, result) with
// the reply: JSON text, or for file_read an ArrayBuffer of the bytes read. The scheme moves replies in 8 KiB IPC messages; this moves each
// reply in one.
//
// Only the main frame showing the page's own origin gets the global; other
// frames and other origins see nothing. The host checks the sender again.
#include <cstring>
#include <string>

#include <webkit2/webkit-web-extension.h>

#include "bridge/message.hpp"
#include "origin.hpp"

namespace tabrix {
namespace {

constexpr const char* kGlobalName = "tabrixHost";
constexpr const char* kDocumentKey = "tabrix-document";

// Counts the main frame's documents: a call or a reply that belongs to an
// earlier document is dropped, never run in a page that moved on.
guint current_document(WebKitWebPage* page) {
  return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(page), kDocumentKey));
}

// Behind one page's `call` function; freed when the function is collected.
struct Channel {
  GWeakRef page;
  guint document;
};

void free_channel(gpointer data) {
  auto* channel = static_cast<Channel*>(data);
  g_weak_ref_clear(&channel->page);
  delete channel;
}

struct Pending {
  std::string command;
  guint document;
  JSCValue* done;  // one reference, dropped once the reply is handled
};

// One copy into memory of JavaScriptCore's own. An ArrayBuffer over the
// received bytes (jsc_value_new_array_buffer) would save it, but JSC then
// turns off its Gigacage, whose settings are read-only in a web process by
// then: the process dies with SIGSEGV (seen with WebKitGTK 2.50.6).
JSCValue* array_buffer_of(JSCContext* context, GBytes* bytes) {
  gsize size = 0;
  const void* data = g_bytes_get_data(bytes, &size);
  JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
  gsize length = 0;
  void* target = jsc_value_typed_array_get_data(array, &length);
  if (size) std::memcpy(target, data, size);
  JSCValue* buffer = jsc_value_typed_array_get_buffer(array);
  g_object_unref(array);
  return buffer;
}

void answer(JSCValue* done, ReplyContent content) {
  JSCContext* context = jsc_value_get_context(done);
  JSCValue* error = nullptr;
  JSCValue* result = nullptr;
  switch (content.kind) {
    case ReplyContent::Kind::Json:
      error = jsc_value_new_null(context);
      result = jsc_value_new_string(context, content.text.c_str());
      break;
    case ReplyContent::Kind::Bytes:
      error = jsc_value_new_null(context);
      result = array_buffer_of(context, content.bytes);
      g_bytes_unref(content.bytes);
      break;
    case ReplyContent::Kind::Error:
      error = jsc_value_new_string(context, content.text.c_str());
      result = jsc_value_new_undefined(context);
      break;
  }
  JSCValue* returned = jsc_value_function_call(done, JSC_TYPE_VALUE, error, JSC_TYPE_VALUE, result, G_TYPE_NONE);
  // `done` settles a promise; whatever it threw stays with it.
  jsc_context_clear_exception(context);
  if (returned) g_object_unref(returned);
  g_object_unref(result);
  g_object_unref(error);
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  auto* page = WEBKIT_WEB_PAGE(source);
  GError* failure = nullptr;
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(page, result, &failure);
  if (current_document(page) == pending->document) {
    if (reply) {
      answer(pending->done, read_reply_parameters(pending->command, webkit_user_message_get_parameters(reply)));
    } else {
      answer(pending->done, ReplyContent{ReplyContent::Kind::Error,
                                          pending->command + " failed: " + (failure ? failure->message : "no reply"),
                                          nullptr});
    }
  }
  if (reply) g_object_unref(reply);
  if (failure) g_error_free(failure);
  g_object_unref(pending->done);
  delete pending;
}

void call(const char* command, const char* arguments, JSCValue* done, gpointer data) {
  auto* channel = static_cast<Channel*>(data);
  auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(&channel->page));
  const char* uri = page ? webkit_web_page_get_uri(page) : nullptr;
  bool ours = page && current_document(page) == channel->document && uri && is_page_uri(uri);
  if (!ours || !command || !arguments || !jsc_value_is_function(done)) {
    if (page) g_object_unref(page);
    JSCContext* context = jsc_context_get_current();
    if (context) jsc_context_throw(context, ours ? "tabrixHost.call(command, jsonArgs, done)" : "the page has moved on");
    return;
  }
  auto* pending = new Pending{command, channel->document, JSC_VALUE(g_object_ref(done))};
  // A lone surrogate in the page's text comes out as bad UTF-8, which a GVariant string refuses.
  GVariant* json = g_utf8_validate(arguments, -1, nullptr) ? g_variant_new_string(arguments)
                                                           : g_variant_new_take_string(g_utf8_make_valid(arguments, -1));
  WebKitUserMessage* message = webkit_user_message_new(command, json);
  // The message is floating; sending sinks it.
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, pending);
  g_object_unref(page);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  guint document = current_document(page) + 1;
  g_object_set_data(G_OBJECT(page), kDocumentKey, GUINT_TO_POINTER(document));
  const char* uri = webkit_frame_get_uri(frame);
  if (!uri || !is_page_uri(uri)) return;

  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  auto* channel = new Channel{{}, document};
  g_weak_ref_init(&channel->page, page);
  JSCValue* function = jsc_value_new_function(context, "call", G_CALLBACK(call), channel, free_channel, G_TYPE_NONE,
                                              3, G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE);
  JSCValue* host = jsc_value_new_object(context, nullptr, nullptr);
  jsc_value_object_set_property(host, "call", function);
  jsc_context_set_value(context, kGlobalName, host);
  g_object_unref(host);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace
}  // namespace tabrix

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(tabrix::on_window_object_cleared), nullptr);
}
