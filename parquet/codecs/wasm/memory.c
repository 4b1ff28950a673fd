// The module's shared entry points: buffers for the page bytes and the last failure's text.
#include <stdlib.h>
#include "codecs.h"

const char *codec_failure = "";

__attribute__((export_name("allocate"))) void *allocate(size_t size) { return malloc(size); }

__attribute__((export_name("release"))) void release(void *pointer) { free(pointer); }

__attribute__((export_name("failure"))) const char *failure(void) { return codec_failure; }
