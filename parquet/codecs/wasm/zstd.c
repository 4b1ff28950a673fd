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
