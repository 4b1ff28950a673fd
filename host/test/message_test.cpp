/*
 * Tests the GVariant encoding of commands and replies exchanged between the host and the web
 * process. A command carries JSON text and an optional slot number; a reply is bytes, JSON, or an
 * error with a status. round_trip serialises a reply and rebuilds it from the bytes, as a receiver
 * would, so each reply kind is checked after the wire. The checks cover embedded zero bytes, empty
 * results, empty error text and text that is not UTF-8. Any other shape on either side is refused
 * with a fixed message.
 */
#include "bridge/message.hpp"

#include <cstring>

#include <gtest/gtest.h>

namespace tabrix {
namespace {

using Kind = ReplyContent::Kind;

// The host's reply as the web process reads it, after the trip through
// serialised bytes that IPC makes of it.
ReplyContent round_trip(std::string_view command, Reply reply) {
  // ref_sink takes ownership of the floating reference that reply_parameters returns, so the unref
  // below frees it.
  GVariant* sent = g_variant_ref_sink(reply_parameters(std::move(reply)));
  GBytes* wire = g_variant_get_data_as_bytes(sent);
  // Passing FALSE tells GLib not to assume the bytes are in normal form, as with data received
  // from another process. The new variant holds its own reference to wire, which is why wire can
  // be dropped right after.
  GVariant* received = g_variant_ref_sink(g_variant_new_from_bytes(g_variant_get_type(sent), wire, FALSE));
  g_bytes_unref(wire);
  g_variant_unref(sent);
  // For a Bytes reply the content holds a GBytes that the caller must unref, as the tests below
  // do.
  ReplyContent content = read_reply_parameters(command, received);
  g_variant_unref(received);
  return content;
}

std::string bytes_text(GBytes* bytes) {
  gsize size = 0;
  const void* data = g_bytes_get_data(bytes, &size);
  return std::string(static_cast<const char*>(data), size);
}

TEST(Message, CommandsCarryTheirJsonAndMaybeASlot) {
  // With no slot, the message reads back with slot empty.
  GVariant* plain = g_variant_ref_sink(command_parameters(R"({"handle":3})", std::nullopt));
  Result<CommandMessage> read = read_command_parameters(plain);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value->arguments, R"({"handle":3})");
  EXPECT_FALSE(read.value->slot.has_value());
  g_variant_unref(plain);

  GVariant* into = g_variant_ref_sink(command_parameters(R"({"handle":3,"length":9})", 5));
  read = read_command_parameters(into);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value->arguments, R"({"handle":3,"length":9})");
  EXPECT_EQ(read.value->slot, 5u);
  g_variant_unref(into);

  // A lone surrogate in the page's text, as converted to bytes.
  GVariant* bad = g_variant_ref_sink(command_parameters("{\"path\":\"\xed\xa0\x80\"}", std::nullopt));
  // The string stored in the variant is valid UTF-8 even though the JSON given contained invalid
  // bytes.
  EXPECT_TRUE(g_utf8_validate(g_variant_get_string(bad, nullptr), -1, nullptr));
  g_variant_unref(bad);
}

TEST(Message, OtherCommandShapesAreRefused) {
  GVariant* number = g_variant_ref_sink(g_variant_new_uint32(3));
  EXPECT_EQ(read_command_parameters(number).error, "arguments must be sent as JSON text");
  // A null variant gets the same refusal as a value of the wrong type.
  EXPECT_EQ(read_command_parameters(nullptr).error, "arguments must be sent as JSON text");
  g_variant_unref(number);
}

TEST(Message, FileBytesTravelUncopied) {
  // allocate_bytes provides the storage, and size is set only after the bytes are filled in.
  ByteBuffer buffer = allocate_bytes(5);
  std::memcpy(buffer.data.get(), "PAR1\0", 5);
  buffer.size = 5;
  const std::uint8_t* data = buffer.data.get();
  GVariant* sent = g_variant_ref_sink(reply_parameters(bytes_reply(std::move(buffer))));
  EXPECT_STREQ(g_variant_get_type_string(sent), "ay");
  // The variant's data pointer equals the buffer's, which proves the reply wraps the buffer's
  // memory instead of copying it.
  EXPECT_EQ(g_variant_get_data(sent), data);
  EXPECT_EQ(g_variant_get_size(sent), 5u);
  g_variant_unref(sent);
}

TEST(Message, EveryReplyKindSurvivesTheTrip) {
  ByteBuffer buffer = allocate_bytes(4);
  std::memcpy(buffer.data.get(), "P\0R1", 4);
  buffer.size = 4;
  // The zero byte in the middle must survive the trip; the explicit length of 4 keeps the expected
  // string from stopping at it.
  ReplyContent bytes = round_trip("file_read", bytes_reply(std::move(buffer)));
  ASSERT_EQ(bytes.kind, Kind::Bytes);
  EXPECT_EQ(bytes_text(bytes.bytes), std::string("P\0R1", 4));
  g_bytes_unref(bytes.bytes);

  // An empty buffer still comes back as Bytes of size 0, so end of file is not mistaken for an
  // error.
  ReplyContent end = round_trip("file_read", bytes_reply(allocate_bytes(0)));
  ASSERT_EQ(end.kind, Kind::Bytes);
  EXPECT_EQ(g_bytes_get_size(end.bytes), 0u);
  g_bytes_unref(end.bytes);

  ReplyContent json = round_trip("file_stat", json_reply(R"({"size":10})"));
  EXPECT_EQ(json.kind, Kind::Json);
  EXPECT_EQ(json.text, R"({"size":10})");

  ReplyContent refused = round_trip("file_stat", error_reply(kStatusForbidden, "path is not readable: /etc/passwd"));
  EXPECT_EQ(refused.kind, Kind::Error);
  EXPECT_EQ(refused.text, "path is not readable: /etc/passwd");

  // An empty error text is replaced with the command name and the status number.
  ReplyContent silent = round_trip("file_seek", error_reply(kStatusFailed, ""));
  EXPECT_EQ(silent.kind, Kind::Error);
  EXPECT_EQ(silent.text, "file_seek failed (status 500)");
}

TEST(Message, TextThatIsNotUtf8IsRepairedNotDropped) {
  // A command-line path with byte 0xff in it.
  ReplyContent path = round_trip("get_cli_file_path", json_reply("\"data/\xff.parquet\""));
  EXPECT_EQ(path.kind, Kind::Json);
  // The invalid byte is replaced and the text around it is kept.
  EXPECT_EQ(path.text, "\"data/\xef\xbf\xbd.parquet\"");
}

TEST(Message, AReplyOfAnotherShapeIsAnError) {
  // A bare string matches no reply shape.
  GVariant* odd = g_variant_ref_sink(g_variant_new_string("{}"));
  ReplyContent content = read_reply_parameters("file_stat", odd);
  EXPECT_EQ(content.kind, Kind::Error);
  EXPECT_EQ(content.text, "file_stat got a reply it cannot read");
  EXPECT_EQ(read_reply_parameters("file_stat", nullptr).kind, Kind::Error);
  g_variant_unref(odd);
}

}  // namespace
}  // namespace tabrix
