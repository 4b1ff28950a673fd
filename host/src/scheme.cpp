#include "scheme.hpp"

#include <string>

#include "assets.hpp"
#include "config.hpp"
#include "gobject_ref.hpp"
#include "origin.hpp"
#include "reply_stream.hpp"

namespace tabrix {
namespace {

void free_bytes(gpointer data) { delete[] static_cast<std::uint8_t*>(data); }

// The page loads and connects to its own origin only; nothing goes out to the
// network. The snappy decoder is WebAssembly; React sets inline styles; the
// web-process extension cancels the same requests once more (send-request).
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; worker-src 'self' blob:; "
    "media-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

// Hands the reply's buffer to WebKit without copying it.
void finish(WebKitURISchemeRequest* request, Reply reply) {
  std::size_t size = reply.body.size;
  std::uint8_t* data = reply.body.data.release();
  GBytes* bytes = g_bytes_new_with_free_func(data, size, free_bytes, data);
  auto stream = Ref<GInputStream>::adopt(new_reply_stream(bytes));
  g_bytes_unref(bytes);
  auto response = Ref<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(reply.status), nullptr);
  const std::string content_type(reply.content_type);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  // Without the header too, the page's fetch sees no Content-Type at all.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
  soup_message_headers_replace(headers, "Content-Security-Policy", kContentSecurityPolicy);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Command bodies are a few hundred bytes of JSON already in memory (a
// clipboard text more). Reading stops one chunk past the command's bound,
// which is then refused with the bound's text.
std::string read_body(WebKitURISchemeRequest* request, std::size_t max_bytes) {
  std::string body;
  auto stream = Ref<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(request));
  if (!stream) return body;
  char chunk[16384];
  gssize n;
  while (body.size() <= max_bytes &&
         (n = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, nullptr)) > 0) {
    body.append(chunk, static_cast<std::size_t>(n));
  }
  return body;
}

void serve_command(Scheme& scheme, WebKitURISchemeRequest* request, std::string_view command) {
  if (!is_main_page(scheme, webkit_uri_scheme_request_get_web_view(request))) {
    return finish(request, error_reply(kStatusForbidden, kNotMainPage));
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::string_view(method) != "POST") {
    return finish(request, error_reply(kStatusBadRequest, "commands are sent with POST"));
  }
  std::string body = read_body(request, max_arguments_bytes(command));
  dispatch(scheme.bridge, scheme.services, command, body,
           [request = Ref<WebKitURISchemeRequest>::share(request)](Reply reply) {
             finish(request.get(), std::move(reply));
           });
}

void serve_file(WebKitURISchemeRequest* request, std::string_view path) {
  const EmbeddedFile* file = find_embedded_file(path);
  if (!file) return finish(request, error_reply(kStatusNotFound, "not found: " + std::string(path)));
  Result<ByteBuffer> bytes = expand(*file);
  if (!bytes.ok()) return finish(request, error_reply(kStatusFailed, bytes.error));
  finish(request, Reply{kStatusOk, content_type_for(path), std::move(*bytes.value)});
}

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& scheme = *static_cast<Scheme*>(data);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string_view path = raw_path ? raw_path : "";
  if (path.starts_with(config::kBridgePrefix)) {
    return serve_command(scheme, request, path.substr(std::string_view(config::kBridgePrefix).size()));
  }
  serve_file(request, path);
}

}  // namespace

bool is_main_page(const Scheme& scheme, WebKitWebView* view) {
  if (!view || view != scheme.main_view) return false;
  const char* uri = webkit_web_view_get_uri(view);  // null before anything has loaded
  return uri && is_page_uri(uri);
}

void register_scheme(WebKitWebContext* context, Scheme& scheme) {
  webkit_web_context_register_uri_scheme(context, config::kScheme, on_request, &scheme, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, config::kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config::kScheme);
}

}  // namespace tabrix
