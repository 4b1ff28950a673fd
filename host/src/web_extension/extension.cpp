// Loaded by WebKit into the web process. It gives the main window's page one
// global, tabrixHost.call(command, jsonArgs, done), that sends the command to
// the host as a user message and calls done(errorText | null, result) with
// the reply: JSON text, or for a file read (file_read, file_read_range) an ArrayBuffer of the bytes read.
// The scheme moves replies in 8 KiB IPC messages; this moves each reply in
// one. The bytes of a file read skip even that when they can: the host reads
// them into its transfer area (transfer_area.hpp), mapped here too, and the
// messages only name the slot and the count.
//
// Only the main frame showing the page's own origin gets the global; other
// frames and other origins see nothing. The host checks the sender again.
//
// Two more members serve the page's memory budget: `machineMemory`, the
// machine's physical memory in bytes, and `releaseMemory()`, which the page
// calls when it has let a file go: the engine collects garbage on its own
// schedule (seen: a closed 10-million-row file's 1.2 GB stayed for minutes
// with nothing allocated), so the web process collects now, in full, and
// gives freed allocator pages back to the system.
// Requests for anything outside the program's scheme are cancelled here.
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <vector>

#include <JavaScriptCore/JSBase.h>
#include <gio/gunixfdlist.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include "bridge/message.hpp"
#include "origin.hpp"

// Exported by JavaScriptCore without a public header: a full collection now
// (JSGarbageCollect, the public one, only hints that one may be due), and the
// allocator's return of free pages (what WebKit itself does under memory
// pressure). Looked up when first needed, not linked: a WebKit without them
// must still load this extension, which also guards the page's requests.
using CollectNow = void (*)(JSContextRef);
using ReleaseFreeMemory = void (*)();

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

// The host's transfer area, mapped read-only; one per web process, as the
// host has one. Until it is mapped (or when that fails) reads travel in the
// replies themselves.
struct Area {
  const std::uint8_t* base = nullptr;
  std::uint32_t slots = 0;
  gsize slot_bytes = 0;
  std::vector<bool> busy;
  bool asked = false;
};
Area area;

// Bounds on what the host may announce, so a bad reply cannot make a huge mapping.
constexpr std::uint32_t kMaxSlots = 64;
constexpr guint64 kMaxSlotBytes = 64 * 1024 * 1024;

std::optional<std::uint32_t> take_free_slot() {
  if (!area.base) return std::nullopt;
  for (std::uint32_t slot = 0; slot < area.slots; ++slot) {
    if (!area.busy[slot]) {
      area.busy[slot] = true;
      return slot;
    }
  }
  return std::nullopt;  // all in use: this read travels in its reply
}

void map_area(WebKitUserMessage* reply) {
  GVariant* shape = webkit_user_message_get_parameters(reply);
  GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
  if (!shape || !g_variant_is_of_type(shape, G_VARIANT_TYPE("(ut)")) || !fds || g_unix_fd_list_get_length(fds) != 1) {
    return;
  }
  guint32 slots = 0;
  guint64 slot_bytes = 0;
  g_variant_get(shape, "(ut)", &slots, &slot_bytes);
  if (slots == 0 || slots > kMaxSlots || slot_bytes == 0 || slot_bytes > kMaxSlotBytes) return;
  int fd = g_unix_fd_list_get(fds, 0, nullptr);  // a duplicate of our own
  if (fd < 0) return;
  const gsize size = slots * slot_bytes;
  struct stat st {};
  void* base = MAP_FAILED;
  if (fstat(fd, &st) == 0 && static_cast<guint64>(st.st_size) >= size) {
    base = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  }
  close(fd);
  if (base == MAP_FAILED) return;
  area.base = static_cast<const std::uint8_t*>(base);
  area.slots = slots;
  area.slot_bytes = slot_bytes;
  area.busy.assign(slots, false);
}

void on_area(GObject* source, GAsyncResult* result, gpointer) {
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
  if (!reply) return;
  map_area(reply);
  g_object_unref(reply);
}

void ask_for_area(WebKitWebPage* page) {
  if (area.asked) return;
  area.asked = true;
  webkit_web_page_send_message_to_view(page, webkit_user_message_new(kTransferAreaMessage, nullptr), nullptr,
                                       on_area, nullptr);
}

struct Pending {
  std::string command;
  guint document;
  JSCValue* done;  // one reference, dropped once the reply is handled
  std::optional<std::uint32_t> slot;  // the read's place in the area
  JSCValue* target;  // a Uint8Array the page gave for the bytes read, or null; one reference
};

// One copy into memory of JavaScriptCore's own. An ArrayBuffer over the
// received bytes (jsc_value_new_array_buffer) would save it, but JSC then
// turns off its Gigacage, whose settings are read-only in a web process by
// then: the process dies with SIGSEGV (seen with WebKitGTK 2.50.6).
JSCValue* array_buffer_of(JSCContext* context, const void* data, gsize size) {
  JSCValue* array = jsc_value_new_typed_array(context, JSC_TYPED_ARRAY_UINT8, size);
  gsize length = 0;
  void* target = jsc_value_typed_array_get_data(array, &length);
  if (size) std::memcpy(target, data, size);
  JSCValue* buffer = jsc_value_typed_array_get_buffer(array);
  g_object_unref(array);
  return buffer;
}

// A read into the area answers with the count; the bytes wait in the slot.
ReplyContent slot_content(const Pending& pending, ReplyContent content) {
  if (content.kind != ReplyContent::Kind::Json) return content;
  guint64 count = 0;
  if (!g_ascii_string_to_unsigned(content.text.c_str(), 10, 0, area.slot_bytes, &count, nullptr)) {
    return ReplyContent{ReplyContent::Kind::Error, pending.command + " got a reply it cannot read", nullptr};
  }
  GBytes* bytes = g_bytes_new_static(area.base + *pending.slot * area.slot_bytes, count);
  return ReplyContent{ReplyContent::Kind::Bytes, {}, bytes};
}

// Bytes read into the page's own array answer with their count: the page
// then needs no array of their size besides its own, nor a second copy.
JSCValue* copy_into_target(JSCContext* context, const std::string& command, JSCValue* target, GBytes* bytes,
                           std::string& failure) {
  gsize size = g_bytes_get_size(bytes);
  gsize length = 0;
  void* data = jsc_value_typed_array_get_data(target, &length);
  if (size > length || (size && !data)) {
    failure = command + " target of " + std::to_string(length) + " bytes cannot take " + std::to_string(size);
    return nullptr;
  }
  if (size) std::memcpy(data, g_bytes_get_data(bytes, nullptr), size);
  return jsc_value_new_number(context, static_cast<double>(size));
}

void answer(const Pending& pending, ReplyContent content) {
  JSCValue* done = pending.done;
  JSCValue* target = pending.target;
  JSCContext* context = jsc_value_get_context(done);
  JSCValue* error = nullptr;
  JSCValue* result = nullptr;
  switch (content.kind) {
    case ReplyContent::Kind::Json:
      error = jsc_value_new_null(context);
      result = jsc_value_new_string(context, content.text.c_str());
      break;
    case ReplyContent::Kind::Bytes:
      if (target) {
        std::string failure;
        result = copy_into_target(context, pending.command, target, content.bytes, failure);
        error = result ? jsc_value_new_null(context) : jsc_value_new_string(context, failure.c_str());
        if (!result) result = jsc_value_new_undefined(context);
      } else {
        error = jsc_value_new_null(context);
        result = array_buffer_of(context, g_bytes_get_data(content.bytes, nullptr), g_bytes_get_size(content.bytes));
      }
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
      ReplyContent content = read_reply_parameters(pending->command, webkit_user_message_get_parameters(reply));
      answer(*pending, pending->slot ? slot_content(*pending, std::move(content)) : std::move(content));
    } else {
      answer(*pending, ReplyContent{ReplyContent::Kind::Error,
                                          pending->command + " failed: " + (failure ? failure->message : "no reply"),
                                          nullptr});
    }
  }
  if (pending->slot) area.busy[*pending->slot] = false;
  if (reply) g_object_unref(reply);
  if (failure) g_error_free(failure);
  g_object_unref(pending->done);
  if (pending->target) g_object_unref(pending->target);
  delete pending;
}

void call(const char* command, const char* arguments, JSCValue* done, JSCValue* target, gpointer data) {
  auto* channel = static_cast<Channel*>(data);
  auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(&channel->page));
  const char* uri = page ? webkit_web_page_get_uri(page) : nullptr;
  bool ours = page && current_document(page) == channel->document && uri && is_page_uri(uri);
  if (!ours || !command || !arguments || !jsc_value_is_function(done)) {
    if (page) g_object_unref(page);
    JSCContext* context = jsc_context_get_current();
    if (context) jsc_context_throw(context, ours ? "tabrixHost.call(command, jsonArgs, done[, target])" : "the page has moved on");
    return;
  }
  std::optional<std::uint32_t> slot;
  bool read = reads_into_area(command);
  if (read) {
    ask_for_area(page);
    slot = take_free_slot();
  }
  bool into_target = read && target && jsc_value_is_typed_array(target) &&
                     jsc_value_typed_array_get_type(target) == JSC_TYPED_ARRAY_UINT8;
  auto* pending = new Pending{command, channel->document, JSC_VALUE(g_object_ref(done)), slot,
                              into_target ? JSC_VALUE(g_object_ref(target)) : nullptr};
  WebKitUserMessage* message = webkit_user_message_new(command, command_parameters(arguments, slot));
  // The message is floating; sending sinks it.
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, pending);
  g_object_unref(page);
}

gboolean release_memory_now(gpointer data) {
  auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(static_cast<GWeakRef*>(data)));
  if (!page) return G_SOURCE_REMOVE;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  static const auto collect = reinterpret_cast<CollectNow>(dlsym(RTLD_DEFAULT, "JSSynchronousGarbageCollectForDebugging"));
  static const auto release = reinterpret_cast<ReleaseFreeMemory>(dlsym(RTLD_DEFAULT, "_ZN3WTF27releaseFastMallocFreeMemoryEv"));
  if (context) {
    if (collect != nullptr) collect(context);
    else JSGarbageCollect(context);
  }
  if (release != nullptr) release();
  malloc_trim(0);
  g_object_unref(page);
  return G_SOURCE_REMOVE;
}

void free_weak_page(gpointer data) {
  auto* ref = static_cast<GWeakRef*>(data);
  g_weak_ref_clear(ref);
  delete ref;
}

// Runs once the page's script has returned to the main loop: nothing of it on the stack.
void release_memory(gpointer data) {
  auto* channel = static_cast<Channel*>(data);
  auto* ref = new GWeakRef;
  GObject* page = static_cast<GObject*>(g_weak_ref_get(&channel->page));
  g_weak_ref_init(ref, page);
  if (page) g_object_unref(page);
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, release_memory_now, ref, free_weak_page);
}

double machine_memory() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size) : 0;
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
                                              4, G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  JSCValue* host = jsc_value_new_object(context, nullptr, nullptr);
  jsc_value_object_set_property(host, "call", function);
  auto* release_channel = new Channel{{}, document};
  g_weak_ref_init(&release_channel->page, page);
  JSCValue* release = jsc_value_new_function(context, "releaseMemory", G_CALLBACK(release_memory), release_channel,
                                             free_channel, G_TYPE_NONE, 0);
  jsc_value_object_set_property(host, "releaseMemory", release);
  JSCValue* memory = jsc_value_new_number(context, machine_memory());
  jsc_value_object_set_property(host, "machineMemory", memory);
  jsc_context_set_value(context, kGlobalName, host);
  g_object_unref(memory);
  g_object_unref(release);
  g_object_unref(host);
  g_object_unref(function);
  g_object_unref(context);
}

// Nothing leaves for the network: every request of the page goes to the
// program's own scheme, or stays inside the page (data: and blob: URLs).
// TRUE cancels the request. The page's content security policy (scheme.cpp)
// says the same for what never passes here, such as WebSockets.
bool stays_inside(std::string_view uri) {
  return is_page_uri(uri) || uri.starts_with("data:") || uri.starts_with("blob:") || uri == "about:blank";
}

gboolean on_send_request(WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer) {
  const char* uri = webkit_uri_request_get_uri(request);
  return !(uri && stays_inside(uri));
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "send-request", G_CALLBACK(on_send_request), nullptr);
}

}  // namespace
}  // namespace tabrix

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(tabrix::on_page_created), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(tabrix::on_window_object_cleared), nullptr);
}
