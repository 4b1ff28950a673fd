// GZIP pages through zlib's inflate: one or more gzip members (a zlib stream is accepted too).
#include <zlib.h>
#include "codecs.h"

__attribute__((export_name("gzip"))) long gzip(unsigned char *input, size_t inputLength, unsigned char *output, size_t outputLength) {
  z_stream stream = {0};
  // 15 + 32: the largest window, with the gzip or zlib header told apart by its first bytes
  if (inflateInit2(&stream, 15 + 32) != Z_OK) return fail("inflate could not start");
  stream.next_in = input;
  stream.avail_in = (uInt)inputLength;
  stream.next_out = output;
  stream.avail_out = (uInt)outputLength;
  long result;
  for (;;) {
    int status = inflate(&stream, Z_FINISH);
    if (status == Z_STREAM_END) {
      if (stream.avail_in == 0) { result = (long)(outputLength - stream.avail_out); break; }
      // Writers that compress a page in parts store their members back to back.
      if (inflateReset(&stream) != Z_OK) { result = fail("inflate could not restart"); break; }
      continue;
    }
    if (status == Z_BUF_ERROR && stream.avail_out == 0) { result = fail("data expands beyond the page's size"); break; }
    if (status == Z_BUF_ERROR) { result = fail("data ends inside a member"); break; }
    result = fail(stream.msg ? stream.msg : "corrupt data");
    break;
  }
  inflateEnd(&stream);
  return result;
}
