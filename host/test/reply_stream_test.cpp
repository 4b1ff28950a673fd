/*
 * Checks that the stream new_reply_stream builds over a GBytes is pollable. Read without blocking
 * through an 8 KiB buffer, it must return every byte in order, in pieces no larger than
 * kReplyPieceBytes, and then a zero-length read.
 */
#include "reply_stream.hpp"

#include <string>

#include <gtest/gtest.h>

#include "gobject_ref.hpp"

namespace tabrix {
namespace {

// WebKit reads the reply through the pollable interface with an 8 KiB buffer.
TEST(ReplyStream, HandsOutEveryByteInPiecesBelowOneMessage) {
  std::string content;
  // 20000 bytes cycling through 0 to 250, so a piece that is lost, repeated or out of order
  // changes the result.
  for (int i = 0; i < 20000; ++i) content += static_cast<char>(i % 251);
  GBytes* bytes = g_bytes_new(content.data(), content.size());
  auto stream = Ref<GInputStream>::adopt(new_reply_stream(bytes));
  // The stream keeps its own reference, so the test's reference can be dropped before reading.
  g_bytes_unref(bytes);

  ASSERT_TRUE(g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(stream.get())));
  std::string seen;
  char buffer[8192];
  for (;;) {
    gssize n = g_pollable_input_stream_read_nonblocking(G_POLLABLE_INPUT_STREAM(stream.get()), buffer,
                                                        sizeof buffer, nullptr, nullptr);
    ASSERT_GE(n, 0);
    ASSERT_LE(static_cast<std::size_t>(n), kReplyPieceBytes);
    if (n == 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_TRUE(seen == content);
}

}  // namespace
}  // namespace tabrix
