// BROTLI pages through the reference decoder, streamed into the page's buffer so its failures have names.
#include <brotli/decode.h>
#include "codecs.h"

/** Decodes into `output` until the stream ends, or (`start`) until `output` is full. */
static long decode(const unsigned char *input, size_t inputLength, unsigned char *output, size_t outputLength, int start) {
  BrotliDecoderState *state = BrotliDecoderCreateInstance(NULL, NULL, NULL);
  if (!state) return fail("out of memory");
  size_t availableIn = inputLength, availableOut = outputLength;
  unsigned char *next = output;
  BrotliDecoderResult status = BrotliDecoderDecompressStream(state, &availableIn, &input, &availableOut, &next, NULL);
  long result;
  if (status == BROTLI_DECODER_RESULT_SUCCESS) {
    result = start && availableOut != 0 ? fail("data ends before the wanted bytes") : (long)(outputLength - availableOut);
  } else if (status == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    result = start && availableOut == 0 ? (long)outputLength : fail("data expands beyond the page's size");
  } else if (status == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) result = fail("data ends inside the stream");
  else result = fail(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state)));
  BrotliDecoderDestroyInstance(state);
  return result;
}

__attribute__((export_name("brotli"))) long brotli(const unsigned char *input, size_t inputLength, unsigned char *output, size_t outputLength) {
  return decode(input, inputLength, output, outputLength, 0);
}

/** The first `outputLength` bytes of a page; the rest of the input is never read. `input` may be only the start of the body. */
__attribute__((export_name("brotli_start"))) long brotli_start(const unsigned char *input, size_t inputLength, unsigned char *output, size_t outputLength) {
  return decode(input, inputLength, output, outputLength, 1);
}
