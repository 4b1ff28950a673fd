#include "page_messages.hpp"

#include <string>

#include "bridge/message.hpp"
#include "gobject_ref.hpp"

namespace tabrix {
namespace {

void send_reply(WebKitUserMessage* message, Reply reply) {
  // The reply takes the floating parameters; its name is not read.
  webkit_user_message_send_reply(
      message, webkit_user_message_new(webkit_user_message_get_name(message), reply_parameters(std::move(reply))));
}

// Every message is answered exactly once, also when it is refused.
gboolean on_user_message(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
  auto& scheme = *static_cast<Scheme*>(data);
  if (!is_main_page(scheme, view)) {
    send_reply(message, error_reply(kStatusForbidden, kNotMainPage));
    return TRUE;
  }
  Result<std::string_view> body = message_arguments(webkit_user_message_get_parameters(message));
  if (!body.ok()) {
    send_reply(message, error_reply(kStatusBadRequest, body.error));
    return TRUE;
  }
  const char* command = webkit_user_message_get_name(message);
  dispatch(scheme.bridge, scheme.services, command ? command : "", *body.value,
           [message = Ref<WebKitUserMessage>::share(message)](Reply reply) {
             send_reply(message.get(), std::move(reply));
           });
  return TRUE;
}

}  // namespace

void connect_page_messages(WebKitWebView* view, Scheme& scheme) {
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), &scheme);
}

}  // namespace tabrix
