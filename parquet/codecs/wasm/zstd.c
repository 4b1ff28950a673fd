// ZSTD pages through the reference decoder: one or more frames, written into the page's buffer.
#include <zstd.h>
#include "codecs.h"

static ZSTD_DCtx *context;

__attribute__((export_name("zstd"))) long zstd(const void *input, size_t inputLength, void *output, size_t outputLength) {
  if (!context && !(context = ZSTD_createDCtx())) return fail("out of memory");
  size_t written = ZSTD_decompressDCtx(context, output, outputLength, input, inputLength);
  if (ZSTD_isError(written)) return fail(ZSTD_getErrorName(written));
  return (long)written;
}

/**
 * The first `outputLength` bytes of a page, streamed: frames are decoded block
 * by block until the output is full, so the rest of the input is never read
 * (nor its checksum checked). `input` may be only the start of the body.
 */
__attribute__((export_name("zstd_start"))) long zstd_start(const void *input, size_t inputLength, void *output, size_t outputLength) {
  if (!context && !(context = ZSTD_createDCtx())) return fail("out of memory");
  ZSTD_DCtx_reset(context, ZSTD_reset_session_only);
  ZSTD_inBuffer in = { input, inputLength, 0 };
  ZSTD_outBuffer out = { output, outputLength, 0 };
  while (out.pos < out.size) {
    size_t before = in.pos + out.pos;
    size_t status = ZSTD_decompressStream(context, &out, &in);
    if (ZSTD_isError(status)) return fail(ZSTD_getErrorName(status));
    // No progress with room left: the input ran out, inside a frame or after the last one.
    if (in.pos + out.pos == before) return fail("data ends before the wanted bytes");
  }
  return (long)out.pos;
}
