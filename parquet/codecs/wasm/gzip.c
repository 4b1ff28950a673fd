// GZIP pages: libdeflate first (measured 1.3 to 1.6 times zlib's speed here),
// zlib's inflate for what libdeflate does not take (zlib streams, starts from
// part of a body) and for naming the failure of any page libdeflate refuses.
#include <libdeflate.h>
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
  // A start never reaches the members' checksums: computing them would be wasted.
  if (start && inflateValidate(&stream, 0) != Z_OK) {
    inflateEnd(&stream);
    return fail("inflate could not start");
  }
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

static struct libdeflate_decompressor *decompressor;

static int ready(void) {
  if (!decompressor) decompressor = libdeflate_alloc_decompressor();
  return decompressor != NULL;
}

__attribute__((export_name("gzip"))) long gzip(unsigned char *input, size_t inputLength, unsigned char *output, size_t outputLength) {
  // Members back to back, each checked against its CRC and length.
  size_t in = 0, out = 0;
  while (ready() && in < inputLength) {
    size_t read, written;
    if (libdeflate_gzip_decompress_ex(decompressor, input + in, inputLength - in, output + out, outputLength - out, &read, &written) != LIBDEFLATE_SUCCESS) break;
    in += read;
    out += written;
  }
  if (in == inputLength && inputLength > 0) return (long)out;
  return inflate_members(input, inputLength, output, outputLength, 0);
}

/** The first `outputLength` bytes of a page; `input` may be only the start of its body. */
__attribute__((export_name("gzip_start"))) long gzip_start(unsigned char *input, size_t inputLength, unsigned char *output, size_t outputLength) {
  return inflate_members(input, inputLength, output, outputLength, 1);
}

/** Where a gzip member's deflate data starts, or 0 for a header that is not a gzip member's. */
static size_t header_length(const unsigned char *input, size_t inputLength) {
  if (inputLength < 18 || input[0] != 0x1f || input[1] != 0x8b || input[2] != 8 || (input[3] & 0xe0)) return 0;
  unsigned flags = input[3];
  size_t at = 10;
  if (flags & 4) {
    at += 2 + (input[10] | (size_t)input[11] << 8);
    if (at > inputLength) return 0;
  }
  for (unsigned text = 8; text <= 16; text <<= 1) {
    if (!(flags & text)) continue;
    while (at < inputLength && input[at] != 0) at++;
    if (++at > inputLength) return 0;
  }
  if (flags & 2) at += 2;
  return at + 8 <= inputLength ? at : 0;
}

/**
 * The first `outputLength` bytes of a page, by libdeflate: for a whole body
 * whose one member's stated length is the page's (a body cut short would
 * otherwise be read on as zero bits). `output` has room for
 * GZIP_START_ROOM bytes more: libdeflate stops short of the first literal,
 * match (up to 258 bytes) or stored block (up to 65,535) that would not fit,
 * so with that room the wanted bytes are all written when it stops. What it
 * does not finish goes to zlib.
 */
#define GZIP_START_ROOM (65535 + 258)
__attribute__((export_name("gzip_start_whole"))) long gzip_start_whole(unsigned char *input, size_t inputLength, unsigned char *output, size_t outputLength) {
  size_t at = header_length(input, inputLength), written = 0;
  if (at && ready()) {
    // The deflate data ends before the member's 8-byte trailer.
    enum libdeflate_result status = libdeflate_deflate_decompress(decompressor, input + at, inputLength - at - 8, output, outputLength + GZIP_START_ROOM, &written);
    if (status == LIBDEFLATE_INSUFFICIENT_SPACE || (status == LIBDEFLATE_SUCCESS && written >= outputLength)) return (long)outputLength;
  }
  return inflate_members(input, inputLength, output, outputLength, 1);
}
