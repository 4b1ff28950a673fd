// The input stream a reply body is served from.
#pragma once

#include <cstddef>

#include <gio/gio.h>

namespace tabrix {

// WebKit copies a reply into the page 8 KiB at a time and passes every piece
// to the web process as one IPC message; a message over 4 KiB travels through
// a shared-memory segment that is made and unmapped for it. Pieces that fit in
// a plain message cost far less: reading 256 MiB in 4 MiB requests went from
// 11-17 MB/s with 8 KiB pieces to 26-43 MB/s with 3.75 KiB pieces (runs taken
// in turn on a busy 2-core machine); 2 KiB pieces were slower again.
// Only speed depends on this; any piece size gives the same bytes.
inline constexpr std::size_t kReplyPieceBytes = 3840;

// A pollable stream over `bytes` (a new reference is taken); the caller owns it.
GInputStream* new_reply_stream(GBytes* bytes);

}  // namespace tabrix
