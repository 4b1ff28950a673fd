/*
 * Answers the page's user messages. on_user_message refuses any view but the main page, sends the
 * transfer area's descriptor for kTransferAreaMessage, and otherwise parses the command's
 * parameters and passes them to dispatch with a callback that sends the reply. A call that names a
 * slot reserves that slot in the channel's area before dispatch, and the reply callback frees it
 * just before the answer is sent. The area is made on its first request, kept in the channel, and
 * shared with each read in flight.
 */
#include "page_messages.hpp"

#include <string>

#include <gio/gunixfdlist.h>

#include "bridge/message.hpp"
#include "gobject_ref.hpp"

namespace tabrix {
namespace {

void send_reply(WebKitUserMessage* message, Reply reply) {
  // The reply takes the floating parameters; its name is not read.
  webkit_user_message_send_reply(
      message, webkit_user_message_new(webkit_user_message_get_name(message), reply_parameters(std::move(reply))));
}

// The area's descriptor goes to the web process, which maps it read-only.
void send_transfer_area(PageChannel& channel, WebKitUserMessage* message) {
  // Made once per channel; each later request sends the same area again.
  if (!channel.area) {
    Result<std::shared_ptr<TransferArea>> area = create_transfer_area(kTransferSlots, kTransferSlotBytes);
    if (!area.ok()) return send_reply(message, error_reply(kStatusFailed, area.error));
    channel.area = std::move(*area.value);
  }
  auto fds = Ref<GUnixFDList>::adopt(g_unix_fd_list_new());
  GError* error = nullptr;
  // The error text is copied before the GError is freed; the fd list itself is released by its Ref
  // on every return.
  if (g_unix_fd_list_append(fds.get(), channel.area->fd, &error) < 0) {  // appends a duplicate
    std::string text = std::string("transfer area: ") + error->message;
    g_error_free(error);
    return send_reply(message, error_reply(kStatusFailed, text));
  }
  // The shape (slot count, bytes per slot) lets the web process check the descriptor's size before
  // it maps it.
  GVariant* shape = g_variant_new("(ut)", channel.area->slots, static_cast<guint64>(channel.area->slot_bytes));
  webkit_user_message_send_reply(
      message, webkit_user_message_new_with_fd_list(kTransferAreaMessage, shape, fds.get()));
}

// A read whose bytes go into the named slot; the slot is busy until the answer leaves.
void dispatch_into_slot(PageChannel& channel, WebKitUserMessage* message, std::string_view command,
                        std::string_view arguments, std::uint32_t slot) {
  // A slot is accepted only for commands that read into the area, and only once the area exists;
  // anything else that names a slot is a bad request.
  if (!reads_into_area(command) || !channel.area) {
    return send_reply(message, error_reply(kStatusBadRequest, "only file reads read into the transfer area"));
  }
  Result<std::uint8_t*> memory = take_slot(*channel.area, slot);
  if (!memory.ok()) return send_reply(message, error_reply(kStatusBadRequest, memory.error));
  // This copy and the one in the callback keep the area mapped until this read's reply has been
  // sent.
  std::shared_ptr<TransferArea> area = channel.area;
  ReadTarget target{*memory.value, static_cast<std::uint32_t>(area->slot_bytes), area};
  dispatch(channel.scheme.bridge, channel.scheme.services, command, arguments,
           [message = Ref<WebKitUserMessage>::share(message), area, slot](Reply reply) {
             // The slot is freed before the reply leaves, so by the time the web process sees the
             // answer and reuses the slot, the host already treats it as free.
             release_slot(*area, slot);
             send_reply(message.get(), std::move(reply));
           },
           std::move(target));
}

// Every message is answered exactly once, also when it is refused.
gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  auto& channel = *static_cast<PageChannel*>(data);
  // Checked first, so other views are refused even the transfer area.
  if (!is_main_page(channel.scheme, view)) {
    send_reply(message, error_reply(kStatusForbidden, kNotMainPage));
    return TRUE;
  }
  const char* name = webkit_user_message_get_name(message);
  std::string_view command = name ? name : "";
  if (command == kTransferAreaMessage) {
    send_transfer_area(channel, message);
    return TRUE;
  }
  Result<CommandMessage> parameters = read_command_parameters(webkit_user_message_get_parameters(message));
  if (!parameters.ok()) {
    send_reply(message, error_reply(kStatusBadRequest, parameters.error));
    return TRUE;
  }
  const CommandMessage& call = *parameters.value;
  if (call.slot) {
    dispatch_into_slot(channel, message, command, call.arguments, *call.slot);
    return TRUE;
  }
  dispatch(channel.scheme.bridge, channel.scheme.services, command, call.arguments,
           [message = Ref<WebKitUserMessage>::share(message)](Reply reply) {
             send_reply(message.get(), std::move(reply));
           });
  // TRUE tells WebKit the message is handled here and will be answered.
  return TRUE;
}

}  // namespace

void connect_page_messages(WebKitWebView* view, PageChannel& channel) {
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), &channel);
}

}  // namespace tabrix
