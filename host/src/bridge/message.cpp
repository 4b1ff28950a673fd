/*
 * Converts page commands and their replies to and from the GVariant parameters of WebKit user
 * messages. command_parameters builds a bare string, or a (su) tuple when a slot is given, and
 * read_command_parameters accepts exactly those two shapes back. reply_parameters turns an OK
 * bytes reply into a bytestring variant that takes over the buffer, and any other reply into a
 * (us) pair of status and text. read_reply_parameters sorts what comes back into Json, Bytes or
 * Error, and all outgoing text passes through text_variant first.
 */
#include "message.hpp"

namespace tabrix {
namespace {

constexpr const char* kTextReplyType = "(us)";
constexpr const char* kSlotCommandType = "(su)";

// Frees the GBytes buffer with delete[], matching the new[] in allocate_bytes.
void free_bytes(gpointer data) { delete[] static_cast<std::uint8_t*>(data); }

// GVariant strings must be UTF-8. A path named on the command line need not
// be, nor is a JavaScript string with a lone surrogate once converted. Bad
// sequences become U+FFFD, as the page's own UTF-8 decoding would do.
GVariant* text_variant(std::string_view text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    // g_strndup copies exactly size bytes and adds the terminator a string_view may lack; the
    // variant takes ownership of the copy.
    return g_variant_new_take_string(g_strndup(text.data(), text.size()));
  }
  return g_variant_new_take_string(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())));
}

// A view into the variant's own storage, valid only while the variant lives; the length comes from
// the variant, so embedded bytes are not cut at a NUL.
std::string_view string_of(GVariant* text) {
  gsize size = 0;
  const char* data = g_variant_get_string(text, &size);
  return std::string_view(data, size);
}

}  // namespace

GVariant* command_parameters(std::string_view arguments, std::optional<std::uint32_t> slot) {
  // Without a slot the parameters are a bare string, so the receiver tells the two shapes apart by
  // type alone.
  if (!slot) return text_variant(arguments);
  GVariant* fields[] = {text_variant(arguments), g_variant_new_uint32(*slot)};
  return g_variant_new_tuple(fields, 2);
}

Result<CommandMessage> read_command_parameters(GVariant* parameters) {
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING)) {
    return success(CommandMessage{string_of(parameters), std::nullopt});
  }
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(kSlotCommandType))) {
    const char* arguments = nullptr;  // points into the parameters' own data
    guint32 slot = 0;
    // "&s" yields a pointer into the variant rather than a copy, which is why the returned view
    // lives only as long as the parameters.
    g_variant_get(parameters, "(&su)", &arguments, &slot);
    return success(CommandMessage{std::string_view(arguments), slot});
  }
  // Null parameters or any other type, such as a (us) tuple, land here.
  return failure("arguments must be sent as JSON text");
}

GVariant* reply_parameters(Reply reply) {
  if (reply.status == kStatusOk && reply.content_type == kBytesContentType) {
    std::size_t size = reply.body.size;
    // release hands the buffer to GBytes, whose free_bytes deletes it when its last reference
    // drops.
    std::uint8_t* data = reply.body.data.release();
    GBytes* bytes = g_bytes_new_with_free_func(data, size, free_bytes, data);
    GVariant* variant = g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, bytes, TRUE);
    // The variant keeps its own reference to the bytes, so this one is dropped.
    g_bytes_unref(bytes);
    return variant;
  }
  std::string_view text(reinterpret_cast<const char*>(reply.body.data.get()), reply.body.size);
  // For example, a 403 reply becomes (403, its error text), with the text repaired if it is not
  // UTF-8.
  GVariant* fields[] = {g_variant_new_uint32(static_cast<std::uint32_t>(reply.status)), text_variant(text)};
  return g_variant_new_tuple(fields, 2);
}

ReplyContent read_reply_parameters(std::string_view command, GVariant* parameters) {
  using Kind = ReplyContent::Kind;
  if (parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)) {
    // A new reference to the data, which the caller must release.
    return ReplyContent{Kind::Bytes, {}, g_variant_get_data_as_bytes(parameters)};
  }
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kTextReplyType))) {
    // For example, a null reply to file_stat gives "file_stat got a reply it cannot read".
    return ReplyContent{Kind::Error, std::string(command) + " got a reply it cannot read", nullptr};
  }
  guint32 status = 0;
  const char* text = nullptr;
  g_variant_get(parameters, "(u&s)", &status, &text);
  if (status == kStatusOk) return ReplyContent{Kind::Json, text, nullptr};
  // An empty error text is replaced by a generated one; a 500 from file_stat with no text gives
  // "file_stat failed (status 500)".
  std::string error = *text ? text : std::string(command) + " failed (status " + std::to_string(status) + ")";
  return ReplyContent{Kind::Error, std::move(error), nullptr};
}

}  // namespace tabrix
