#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tabrix {

// Bytes owned by one reply until WebKit has sent them; moved, never copied.
struct ByteBuffer {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;
};

// Uninitialised storage: the bytes are about to be overwritten, so zeroing
// megabytes per read would be wasted work.
inline ByteBuffer allocate_bytes(std::size_t capacity) {
  return ByteBuffer{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[capacity]), 0};
}

}  // namespace tabrix
