// LZ4_RAW and LZ4 pages through the reference block decoder.
//
// LZ4_RAW is one bare block. LZ4 comes in Hadoop's frames or as a bare block:
//   Hadoop frame   [uncompressed length, 4 bytes big-endian]
//                  ([compressed length, 4 bytes big-endian] [LZ4 block])+
//
// Older writers used the LZ4 codec id for both layouts; a page is taken as
// Hadoop frames only when its frames account for every byte in and out.
#include <lz4.h>
#include "codecs.h"

__attribute__((export_name("lz4_raw"))) long lz4_raw(const char *input, size_t inputLength, char *output, size_t outputLength) {
  int written = LZ4_decompress_safe(input, output, (int)inputLength, (int)outputLength);
  return written < 0 ? fail("corrupt block or data beyond the page's size") : written;
}

/**
 * The first `outputLength` bytes of an LZ4_RAW page: decoding stops there.
 * `input` may be only the start of the block; what runs past its end fails.
 */
__attribute__((export_name("lz4_raw_start"))) long lz4_raw_start(const char *input, size_t inputLength, char *output, size_t outputLength) {
  int written = LZ4_decompress_safe_partial(input, output, (int)inputLength, (int)outputLength, (int)outputLength);
  if (written < 0) return fail("corrupt block");
  return written < (int)outputLength ? fail("data ends before the wanted bytes") : written;
}

static size_t big_endian(const unsigned char *at) {
  return (size_t)at[0] << 24 | (size_t)at[1] << 16 | (size_t)at[2] << 8 | at[3];
}

/** Bytes written from Hadoop frames filling the input exactly; -1 when the input is not such frames. */
static long hadoop_frames(const unsigned char *input, size_t inputLength, char *output, size_t outputLength) {
  size_t in = 0, out = 0;
  while (in < inputLength) {
    if (inputLength - in < 8) return -1;
    size_t frameLength = big_endian(input + in);
    in += 4;
    if (frameLength > outputLength - out) return -1;
    size_t frameEnd = out + frameLength;
    do {
      if (inputLength - in < 4) return -1;
      size_t blockLength = big_endian(input + in);
      in += 4;
      if (blockLength > inputLength - in) return -1;
      int written = LZ4_decompress_safe((const char *)input + in, output + out, (int)blockLength, (int)(frameEnd - out));
      if (written < 0 || (written == 0 && out < frameEnd)) return -1;
      in += blockLength;
      out += (size_t)written;
    } while (out < frameEnd);
  }
  return (long)out;
}

__attribute__((export_name("lz4"))) long lz4(const unsigned char *input, size_t inputLength, char *output, size_t outputLength) {
  if (hadoop_frames(input, inputLength, output, outputLength) == (long)outputLength) return (long)outputLength;
  return lz4_raw((const char *)input, inputLength, output, outputLength);
}
