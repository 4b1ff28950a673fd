// Raw Snappy block decoding compiled to WebAssembly (see snappy.ts for the
// format and the error texts). Same checks, in the same order, as the
// JavaScript decoder: a stream that one rejects the other rejects, and on any
// failure the caller runs the JavaScript decoder for its message.
//
// The caller leaves SLACK spare bytes after the input and after the output,
// so short literals and copies may move 16 bytes at once and let the next
// element overwrite the excess.
#include <stdint.h>

#define SLACK 16

static inline void copy16(uint8_t *to, const uint8_t *from) {
  uint64_t a, b;
  __builtin_memcpy(&a, from, 8);
  __builtin_memcpy(&b, from + 8, 8);
  __builtin_memcpy(to, &a, 8);
  __builtin_memcpy(to + 8, &b, 8);
}

// A copy element: `len` bytes from `offset` back, which may overlap what it writes.
static inline __attribute__((always_inline)) void copy_back(uint8_t *to, uint32_t offset, uint32_t len) {
  const uint8_t *from = to - offset;
  if (offset >= 16 && len <= 16) {
    copy16(to, from);
  } else if (offset >= len) {
    __builtin_memcpy(to, from, len);
  } else if (offset >= 8) {
    // Overlapping, but each 8-byte step reads only bytes already written.
    for (uint32_t i = 0; i < len; i += 8) {
      uint64_t v;
      __builtin_memcpy(&v, from + i, 8);
      __builtin_memcpy(to + i, &v, 8);
    }
  } else {
    for (uint32_t i = 0; i < len; i++) to[i] = from[i];
  }
}

static int run(const uint8_t *in, uint32_t in_len, uint32_t pos, uint8_t *out, uint32_t out_len, int prefix);

// Returns 0 when `out` holds exactly `out_len` decoded bytes (with `prefix`,
// its first `out_len` bytes), otherwise a non-zero failure code.
__attribute__((export_name("decompress")))
int decompress(const uint8_t *in, uint32_t in_len, uint8_t *out, uint32_t out_len, int prefix) {
  uint32_t pos = 0;
  while (pos < in_len && (in[pos] & 0x80) != 0) pos++;
  pos++;
  if (out_len != 0 && pos >= in_len) return 1;
  return run(in, in_len, pos, out, out_len, prefix);
}

// The first `out_len` bytes decoded from a stretch of elements that starts
// at a restart point (no length preamble; copies count back from its start).
__attribute__((export_name("decompress_from")))
int decompress_from(const uint8_t *in, uint32_t in_len, uint8_t *out, uint32_t out_len) {
  return run(in, in_len, 0, out, out_len, 1);
}

static int run(const uint8_t *in, uint32_t in_len, uint32_t pos, uint8_t *out, uint32_t out_len, int prefix) {
  uint32_t op = 0;
  while (pos < in_len && !(prefix && op == out_len)) {
    uint32_t tag = in[pos++];
    if (pos >= in_len) return 2;
    if ((tag & 3) == 0) {
      uint64_t len = (tag >> 2) + 1;
      if (len > 60) {
        if ((uint64_t)pos + 3 >= in_len) return 3;
        uint32_t extra = (uint32_t)len - 60;
        uint64_t word = (uint64_t)in[pos] | ((uint64_t)in[pos + 1] << 8) | ((uint64_t)in[pos + 2] << 16) |
                        ((uint64_t)in[pos + 3] << 24);
        uint64_t mask = (extra == 4) ? 0xffffffffull : ((1ull << (8 * extra)) - 1);
        len = (word & mask) + 1;
        pos += extra;
      }
      if ((uint64_t)pos + len > in_len) return 4;
      if ((uint64_t)op + len > out_len) {
        if (!prefix) return 5;
        len = out_len - op;
      }
      if (len <= 16) {
        copy16(out + op, in + pos);
      } else {
        __builtin_memcpy(out + op, in + pos, (uint32_t)len);
      }
      pos += (uint32_t)len;
      op += (uint32_t)len;
      continue;
    }

    uint32_t len;
    uint32_t offset;
    switch (tag & 3) {
      case 1:
        len = ((tag >> 2) & 7) + 4;
        offset = ((tag >> 5) << 8) | in[pos];
        pos += 1;
        break;
      case 2:
        if (pos + 1 >= in_len) return 6;
        len = (tag >> 2) + 1;
        offset = (uint32_t)in[pos] | ((uint32_t)in[pos + 1] << 8);
        pos += 2;
        break;
      default:
        if ((uint64_t)pos + 3 >= in_len) return 6;
        len = (tag >> 2) + 1;
        offset = (uint32_t)in[pos] | ((uint32_t)in[pos + 1] << 8) | ((uint32_t)in[pos + 2] << 16) |
                 ((uint32_t)in[pos + 3] << 24);
        pos += 4;
    }
    if (offset == 0) return 7;
    if (offset > op) return 8;
    if ((uint64_t)op + len > out_len) {
      if (!prefix) return 5;
      len = out_len - op;
    }
    copy_back(out + op, offset, len);
    op += len;
  }
  return op == out_len ? 0 : 5;
}

// Walks a whole stream's elements with the checks of `decompress`, and lists
// restart points: for every `spacing` bytes of output, the first element
// starting there (input and output position). Decoding may begin at a point
// only if no copy after it reaches back before it; a point some later copy
// reaches past is dropped. Writers compress in blocks of 64 KiB whose copies
// stay inside their block, so with that spacing every point holds. `points`
// takes pairs (input, output) and, while scanning, the lowest output
// position copies of each point's stretch read. Returns the number of points
// kept (point 0, the stream's first element, is always kept), or a negative
// failure code. With `write`, the decoded bytes go to `out` as well (text
// pages, whose value offsets only a walk over them finds): the input is then
// read once. The body is inlined into both exports with `write` fixed, so
// neither pays for the other. The element parsing repeats `run`'s on purpose:
// one parser shared by both loops, through pointers, made both about half
// again slower.
static inline __attribute__((always_inline)) int scan_stream(const uint8_t *in, uint32_t in_len, uint8_t *out,
                                                             uint32_t out_len, uint32_t spacing, uint32_t *points,
                                                             uint32_t capacity, const int write) {
  uint32_t pos = 0;
  uint32_t op = 0;
  while (pos < in_len && (in[pos] & 0x80) != 0) pos++;
  pos++;
  if (out_len != 0 && pos >= in_len) return -1;
  if (capacity == 0 || spacing == 0) return -9;

  uint32_t count = 0;
  uint64_t next_point = 0;
  uint32_t *lowest = 0;
  while (pos < in_len) {
    if (op >= next_point && count < capacity) {
      points[3 * count] = pos;
      points[3 * count + 1] = op;
      points[3 * count + 2] = op;
      lowest = &points[3 * count + 2];
      count++;
      next_point = (uint64_t)op + spacing;
    }
    uint32_t tag = in[pos++];
    if (pos >= in_len) return -2;
    if ((tag & 3) == 0) {
      uint64_t len = (tag >> 2) + 1;
      if (len > 60) {
        if ((uint64_t)pos + 3 >= in_len) return -3;
        uint32_t extra = (uint32_t)len - 60;
        uint64_t word = (uint64_t)in[pos] | ((uint64_t)in[pos + 1] << 8) | ((uint64_t)in[pos + 2] << 16) |
                        ((uint64_t)in[pos + 3] << 24);
        uint64_t mask = (extra == 4) ? 0xffffffffull : ((1ull << (8 * extra)) - 1);
        len = (word & mask) + 1;
        pos += extra;
      }
      if ((uint64_t)pos + len > in_len) return -4;
      if ((uint64_t)op + len > out_len) return -5;
      if (write) {
        if (len <= 16) {
          copy16(out + op, in + pos);
        } else {
          __builtin_memcpy(out + op, in + pos, (uint32_t)len);
        }
      }
      pos += (uint32_t)len;
      op += (uint32_t)len;
      continue;
    }
    uint32_t len;
    uint32_t offset;
    switch (tag & 3) {
      case 1:
        len = ((tag >> 2) & 7) + 4;
        offset = ((tag >> 5) << 8) | in[pos];
        pos += 1;
        break;
      case 2:
        if (pos + 1 >= in_len) return -6;
        len = (tag >> 2) + 1;
        offset = (uint32_t)in[pos] | ((uint32_t)in[pos + 1] << 8);
        pos += 2;
        break;
      default:
        if ((uint64_t)pos + 3 >= in_len) return -6;
        len = (tag >> 2) + 1;
        offset = (uint32_t)in[pos] | ((uint32_t)in[pos + 1] << 8) | ((uint32_t)in[pos + 2] << 16) |
                 ((uint32_t)in[pos + 3] << 24);
        pos += 4;
    }
    if (offset == 0) return -7;
    if (offset > op) return -8;
    if ((uint64_t)op + len > out_len) return -5;
    if (op - offset < *lowest) *lowest = op - offset;
    if (write) copy_back(out + op, offset, len);
    op += len;
  }
  if (op != out_len) return -5;

  // A point holds when nothing read from its own stretch or any later one lies before it.
  uint32_t kept = 0;
  uint32_t reach = 0xffffffffu;
  for (uint32_t k = count; k-- > 0;) {
    if (points[3 * k + 2] < reach) reach = points[3 * k + 2];
    points[3 * k + 2] = reach >= points[3 * k + 1] ? 1 : 0;
  }
  for (uint32_t k = 0; k < count; k++) {
    if (!points[3 * k + 2]) continue;
    points[2 * kept] = points[3 * k];
    points[2 * kept + 1] = points[3 * k + 1];
    kept++;
  }
  return (int)kept;
}

__attribute__((export_name("scan")))
int scan(const uint8_t *in, uint32_t in_len, uint32_t out_len, uint32_t spacing, uint32_t *points, uint32_t capacity) {
  return scan_stream(in, in_len, 0, out_len, spacing, points, capacity, 0);
}

__attribute__((export_name("scan_decode")))
int scan_decode(const uint8_t *in, uint32_t in_len, uint8_t *out, uint32_t out_len, uint32_t spacing, uint32_t *points,
                uint32_t capacity) {
  return scan_stream(in, in_len, out, out_len, spacing, points, capacity, 1);
}
