// BROTLI pages through the reference decoder, streamed into the page's buffer so its failures have names.
#include <brotli/decode.h>
#include "codecs.h"

__attribute__((export_name("brotli"))) long brotli(const unsigned char *input, size_t inputLength, unsigned char *output, size_t outputLength) {
  BrotliDecoderState *state = BrotliDecoderCreateInstance(NULL, NULL, NULL);
  if (!state) return fail("out of memory");
  size_t availableIn = inputLength, availableOut = outputLength;
  unsigned char *next = output;
  BrotliDecoderResult status = BrotliDecoderDecompressStream(state, &availableIn, &input, &availableOut, &next, NULL);
  long result;
  if (status == BROTLI_DECODER_RESULT_SUCCESS) result = (long)(outputLength - availableOut);
  else if (status == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) result = fail("data expands beyond the page's size");
  else if (status == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) result = fail("data ends inside the stream");
  else result = fail(BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state)));
  BrotliDecoderDestroyInstance(state);
  return result;
}
