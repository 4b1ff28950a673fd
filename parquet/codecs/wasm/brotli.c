// BROTLI pages through the reference decoder, streamed into the page's buffer so its failures have names.
#include <brotli/decode.h>
#include "codecs.h"

/**
 * Decodes into `output` until the stream ends, or (`start`) until `output` is
 * full. A start is given its input a stretch at a time: the decoder writes
 * its output when its input runs out, but otherwise only at the end of a
 * meta-block, which may be the whole page.
 */
static long decode(const unsigned char *input, size_t inputLength, unsigned char *output, size_t outputLength, int start) {
  BrotliDecoderState *state = BrotliDecoderCreateInstance(NULL, NULL, NULL);
  if (!state) return fail("out of memory");
  size_t availableOut = outputLength, fed = 0;
  unsigned char *next = output;
  BrotliDecoderResult status;
  for (;;) {
    // Stretches grow with what was fed, so a long start takes few calls.
    size_t stretch = inputLength - fed;
    if (start && stretch > 8192 && stretch > fed / 4) stretch = fed / 4 > 8192 ? fed / 4 : 8192;
    size_t availableIn = stretch;
    const unsigned char *at = input + fed;
    status = BrotliDecoderDecompressStream(state, &availableIn, &at, &availableOut, &next, NULL);
    fed += stretch - availableIn;
    if (start && availableOut == 0 && status != BROTLI_DECODER_RESULT_ERROR) break;
    if (status != BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT || fed == inputLength) break;
  }
  long result;
  if (start && availableOut == 0 && status != BROTLI_DECODER_RESULT_ERROR) {
    result = (long)outputLength;
  } else if (status == BROTLI_DECODER_RESULT_SUCCESS) {
    result = start ? fail("data ends before the wanted bytes") : (long)(outputLength - availableOut);
  } else if (status == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    result = fail("data expands beyond the page's size");
  } else if (status == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
    result = fail("data ends inside the stream");
  } else {
    result = fail(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state)));
  }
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
