/*
 * Defines a GInputStream subclass that hands out a GBytes buffer in pieces of at most
 * kReplyPieceBytes, through both the blocking read_fn and the pollable non-blocking read. The
 * stream holds its own reference on the bytes, dropped in finalize, plus an offset that each read
 * advances. A read at the end returns 0, which marks the end of the stream. Because the data is
 * always readable, its pollable source fires at once.
 */
#include "reply_stream.hpp"

#include <algorithm>
#include <cstring>

namespace {

struct TabrixReplyStream {
  GInputStream parent;
  GBytes* bytes;
  gsize offset;
};

struct TabrixReplyStreamClass {
  GInputStreamClass parent_class;
};

void tabrix_reply_stream_pollable_init(GPollableInputStreamInterface* iface);

G_DEFINE_TYPE_WITH_CODE(TabrixReplyStream, tabrix_reply_stream, G_TYPE_INPUT_STREAM,
                        G_IMPLEMENT_INTERFACE(G_TYPE_POLLABLE_INPUT_STREAM, tabrix_reply_stream_pollable_init))

gssize take(TabrixReplyStream* stream, void* buffer, gsize count) {
  gsize size = 0;
  const auto* data = static_cast<const guint8*>(g_bytes_get_data(stream->bytes, &size));
  // Example: a 10000-byte body read with a 65536-byte buffer yields 3840, 3840, 2320, then 0.
  gsize n = std::min({count, tabrix::kReplyPieceBytes, size - stream->offset});
  if (n) std::memcpy(buffer, data + stream->offset, n);
  stream->offset += n;
  return static_cast<gssize>(n);
}

gssize read_fn(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError**) {
  return take(reinterpret_cast<TabrixReplyStream*>(stream), buffer, count);
}

// Never blocks, since the data is already in memory, so it shares take with the blocking read.
gssize read_nonblocking(GPollableInputStream* stream, void* buffer, gsize count, GError**) {
  return take(reinterpret_cast<TabrixReplyStream*>(stream), buffer, count);
}

gboolean always(GPollableInputStream*) { return TRUE; }

// Always readable: a zero-delay child source makes the pollable source fire at once.
GSource* create_source(GPollableInputStream* stream, GCancellable* cancellable) {
  GSource* source = g_pollable_source_new_full(stream, nullptr, cancellable);
  GSource* ready = g_timeout_source_new(0);
  g_source_add_child_source(source, ready);
  g_source_unref(ready);
  return source;
}

void tabrix_reply_stream_pollable_init(GPollableInputStreamInterface* iface) {
  iface->can_poll = always;
  iface->is_readable = always;
  iface->create_source = create_source;
  iface->read_nonblocking = read_nonblocking;
}

void finalize(GObject* object) {
  g_bytes_unref(reinterpret_cast<TabrixReplyStream*>(object)->bytes);
  G_OBJECT_CLASS(tabrix_reply_stream_parent_class)->finalize(object);
}

void tabrix_reply_stream_class_init(TabrixReplyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = finalize;
  G_INPUT_STREAM_CLASS(klass)->read_fn = read_fn;
}

void tabrix_reply_stream_init(TabrixReplyStream*) {}

}  // namespace

namespace tabrix {

GInputStream* new_reply_stream(GBytes* bytes) {
  auto* stream = static_cast<TabrixReplyStream*>(g_object_new(tabrix_reply_stream_get_type(), nullptr));
  // The caller keeps its own reference; finalize drops this one.
  stream->bytes = g_bytes_ref(bytes);
  stream->offset = 0;
  return G_INPUT_STREAM(stream);
}

}  // namespace tabrix
