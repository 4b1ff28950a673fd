// Read-only file operations for the page: information by path, open, seek,
// read and close by handle, and a read of a byte range by path. Safe to call
// from several threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "byte_buffer.hpp"
#include "result.hpp"

namespace tabrix {

// One read returns at most this much; the page asks again for the rest, and
// the memory held by replies in flight stays bounded.
inline constexpr std::uint32_t kMaxReadBytes = 16 * 1024 * 1024;

struct FileInfo {
  std::uint64_t size = 0;
  bool is_file = false;
  bool is_directory = false;
  std::int64_t mtime_ms = 0;
};

// One open file. Its lock keeps a seek and a read on the same handle from
// interleaving; other handles proceed independently.
struct OpenFile {
  int fd = -1;
  std::mutex lock;

  explicit OpenFile(int fd) : fd(fd) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();
};

using Handle = std::uint32_t;

struct FileService {
  std::mutex lock;  // guards the table only, never held during I/O
  std::unordered_map<Handle, std::shared_ptr<OpenFile>> handles;
  Handle next_handle = 1;
};

// Follows symbolic links.
Result<FileInfo> file_stat(const std::string& path);
// Regular files only: a FIFO, a directory, a device or a socket is refused
// with its kind, and opening never waits (a FIFO without a writer would).
Result<Handle> file_open(FileService& files, const std::string& path);
// "a named pipe", "a directory", ... for a stat mode.
const char* file_kind(unsigned mode);
// whence: 0 from the start, 1 from the current position, 2 from the end.
Result<std::int64_t> file_seek(FileService& files, Handle handle, std::int64_t offset, int whence);
// One read from the current position; an empty buffer means end of file.
Result<ByteBuffer> file_read(FileService& files, Handle handle, std::uint32_t length);
// The same read into memory the caller provides; the count read, 0 at end of file.
Result<std::size_t> file_read_into(FileService& files, Handle handle, std::uint8_t* target, std::uint32_t length);
Result<bool> handle_close(FileService& files, Handle handle);
// Bytes [offset, offset + length) of the file at `path`, in one call: opened
// as file_open opens (regular files only), read from the offset, closed.
// Fewer bytes where the file ends first, none past its end; at most
// kMaxReadBytes, the caller asks again for the rest. Errors name the step
// that failed and the path, as file_open's and file_read's do.
Result<ByteBuffer> file_read_range(const std::string& path, std::uint64_t offset, std::uint32_t length);
// The same read into memory the caller provides; the count read.
Result<std::size_t> file_read_range_into(const std::string& path, std::uint64_t offset, std::uint8_t* target,
                                         std::uint32_t length);
std::size_t open_handle_count(FileService& files);

}  // namespace tabrix
