// What the codec entry points share: each returns the bytes written, or -1 with codec_failure set.
#include <stddef.h>

extern const char *codec_failure;

static inline long fail(const char *why) {
  codec_failure = why;
  return -1;
}
