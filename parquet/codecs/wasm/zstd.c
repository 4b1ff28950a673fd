// ZSTD pages through the reference decoder: one or more frames, written into the page's buffer.
// The block-at-a-time functions are in the static-linking section.
#define ZSTD_STATIC_LINKING_ONLY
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
 * The first `outputLength` bytes of a page, a block at a time straight into
 * `output` (which has room for ZSTD_BLOCKSIZE_MAX bytes more: the last block
 * is written whole), until they are there; the rest of the input is never
 * read (nor its checksum checked). `input` may be only the start of the body.
 */
__attribute__((export_name("zstd_start"))) long zstd_start(const unsigned char *input, size_t inputLength, unsigned char *output, size_t outputLength) {
  if (!context && !(context = ZSTD_createDCtx())) return fail("out of memory");
  size_t room = outputLength + ZSTD_BLOCKSIZE_MAX, in = 0, out = 0;
  size_t status = ZSTD_decompressBegin(context);
  if (ZSTD_isError(status)) return fail(ZSTD_getErrorName(status));
  while (out < outputLength) {
    size_t next = ZSTD_nextSrcSizeToDecompress(context);
    if (next == 0) {
      // A frame ended: the next one starts afresh.
      status = ZSTD_decompressBegin(context);
      if (ZSTD_isError(status)) return fail(ZSTD_getErrorName(status));
      next = ZSTD_nextSrcSizeToDecompress(context);
    }
    if (in == inputLength || next > inputLength - in) return fail("data ends before the wanted bytes");
    size_t written = ZSTD_decompressContinue(context, output + out, room - out, input + in, next);
    if (ZSTD_isError(written)) return fail(ZSTD_getErrorName(written));
    in += next;
    out += written;
  }
  return (long)outputLength;
}
