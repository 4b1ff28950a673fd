// GZIP pages through zlib's inflate: one or more gzip members (a zlib stream is accepted too).
#include <zlib.h>
#include "codecs.h"

/**
 * Inflates members back to back into `output` until it is full (`start`) or
 * the input ends; bytes written, or -1.
 */
static long inflate_members(unsigned char *input, size_t inputLength, unsigned char *output, size_t outputLength, int start) {
  z_stream stream = {0};
  // 15 + 32: the largest window, with the gzip or zlib header told apart by its first bytes
  if (inflateInit2(&stream, 15 + 32) != Z_OK) return fail("inflate could not start");
  stream.next_in = input;
  stream.avail_in = (uInt)inputLength;
  stream.next_out = output;
  stream.avail_out = (uInt)outputLength;
  long result;
  for (;;) {
    // A page's start stops where its output is full: the rest of the input is never read.
    int status = inflate(&stream, start ? Z_NO_FLUSH : Z_FINISH);
    if (start && stream.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR)) {
      result = (long)outputLength;
      break;
    }
    if (status == Z_STREAM_END) {
      if (stream.avail_in == 0) {
        result = start ? fail("data ends before the wanted bytes") : (long)(outputLength - stream.avail_out);
        break;
      }
      // Writers that compress a page in parts store their members back to back.
      if (inflateReset(&stream) != Z_OK) { result = fail("inflate could not restart"); break; }
      continue;
    }
    if (status == Z_OK && start) continue;
    if (status == Z_BUF_ERROR && stream.avail_out == 0) { result = fail("data expands beyond the page's size"); break; }
    if (status == Z_BUF_ERROR) { result = fail("data ends inside a member"); break; }
    result = fail(stream.msg ? stream.msg : "corrupt data");
    break;
  }
  inflateEnd(&stream);
  return result;
}

__attribute__((export_name("gzip"))) long gzip(unsigned char *input, size_t inputLength, unsigned char *output, size_t outputLength) {
  return inflate_members(input, inputLength, output, outputLength, 0);
}

/** The first `outputLength` bytes of a page; `input` may be only the start of its body. */
__attribute__((export_name("gzip_start"))) long gzip_start(unsigned char *input, size_t inputLength, unsigned char *output, size_t outputLength) {
  return inflate_members(input, inputLength, output, outputLength, 1);
}
