#include "file_service.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tabrix {
namespace {

std::string os_error(std::string_view what, std::string_view subject, int error) {
  return std::string(what) + " " + std::string(subject) + ": " + std::strerror(error);
}

std::shared_ptr<OpenFile> find(FileService& files, Handle handle) {
  std::lock_guard guard(files.lock);
  auto it = files.handles.find(handle);
  return it == files.handles.end() ? nullptr : it->second;
}

std::string unknown_handle(Handle handle) {
  return "unknown handle " + std::to_string(handle);
}

}  // namespace

const char* file_kind(unsigned mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "of an unknown kind";
}

OpenFile::~OpenFile() {
  if (fd >= 0) ::close(fd);
}

Result<FileInfo> file_stat(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return failure(os_error("file_stat", path, errno));
  return success(FileInfo{
      static_cast<std::uint64_t>(st.st_size), S_ISREG(st.st_mode), S_ISDIR(st.st_mode),
      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000});
}

namespace {

// The file at `path` open for plain reads, or why it is not; `size` gets its
// size at opening.
Result<std::shared_ptr<OpenFile>> open_regular(const std::string& path, std::uint64_t* size = nullptr) {
  // Non-blocking: opening a FIFO for reading otherwise waits for a writer,
  // holding a worker (and the program's exit) forever.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    int error = errno;
    struct stat st {};
    // A socket cannot be opened at all (ENXIO); say what it is rather than the errno text.
    if (error == ENXIO && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      return failure("file_open " + path + ": not a regular file (" + file_kind(st.st_mode) + ")");
    }
    return failure(os_error("file_open", path, error));
  }
  auto file = std::make_shared<OpenFile>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failure(os_error("file_open", path, errno));
  if (!S_ISREG(st.st_mode)) {
    return failure("file_open " + path + ": not a regular file (" + file_kind(st.st_mode) + ")");
  }
  // Reads of a regular file never block anyway; the flag is cleared so they behave as plain reads.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return failure(os_error("file_open", path, errno));
  if (size) *size = static_cast<std::uint64_t>(st.st_size);
  return success(std::move(file));
}

}  // namespace

Result<Handle> file_open(FileService& files, const std::string& path) {
  Result<std::shared_ptr<OpenFile>> file = open_regular(path);
  if (!file.ok()) return failure(std::move(file.error));
  std::lock_guard guard(files.lock);
  Handle handle = files.next_handle++;
  files.handles.emplace(handle, std::move(*file.value));
  return success(handle);
}

Result<std::int64_t> file_seek(FileService& files, Handle handle, std::int64_t offset, int whence) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (whence < 0 || whence > 2) return failure("file_seek: unknown origin " + std::to_string(whence));
  auto file = find(files, handle);
  if (!file) return failure(unknown_handle(handle));
  std::lock_guard guard(file->lock);
  off_t position = ::lseek(file->fd, offset, kWhence[whence]);
  if (position < 0) return failure(os_error("file_seek", "handle " + std::to_string(handle), errno));
  return success(static_cast<std::int64_t>(position));
}

Result<std::size_t> file_read_into(FileService& files, Handle handle, std::uint8_t* target, std::uint32_t length) {
  auto file = find(files, handle);
  if (!file) return failure(unknown_handle(handle));
  std::lock_guard guard(file->lock);
  ssize_t n;
  do {
    n = ::read(file->fd, target, std::min(length, kMaxReadBytes));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return failure(os_error("file_read", "handle " + std::to_string(handle), errno));
  return success(static_cast<std::size_t>(n));
}

Result<ByteBuffer> file_read(FileService& files, Handle handle, std::uint32_t length) {
  // Checked before allocating: an unknown handle costs no buffer.
  if (!find(files, handle)) return failure(unknown_handle(handle));
  ByteBuffer buffer = allocate_bytes(std::min(length, kMaxReadBytes));
  Result<std::size_t> n = file_read_into(files, handle, buffer.data.get(), length);
  if (!n.ok()) return failure(std::move(n.error));
  buffer.size = *n.value;
  return success(std::move(buffer));
}

Result<bool> handle_close(FileService& files, Handle handle) {
  std::shared_ptr<OpenFile> file;
  {
    std::lock_guard guard(files.lock);
    auto it = files.handles.find(handle);
    if (it == files.handles.end()) return failure(unknown_handle(handle));
    file = std::move(it->second);
    files.handles.erase(it);
  }
  // A read still running on this handle keeps the file open until it ends.
  return success(true);
}

namespace {

// pread until `length` bytes or the end of the file; the count read.
Result<std::size_t> read_at(const OpenFile& file, const std::string& path, std::uint64_t offset, std::uint8_t* target,
                            std::size_t length) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return success(std::size_t{0});
  std::size_t filled = 0;
  while (filled < length) {
    ssize_t n = ::pread(file.fd, target + filled, length - filled, static_cast<off_t>(offset + filled));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure(os_error("file_read", path, errno));
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return success(filled);
}

}  // namespace

Result<std::size_t> file_read_range_into(const std::string& path, std::uint64_t offset, std::uint8_t* target,
                                         std::uint32_t length) {
  Result<std::shared_ptr<OpenFile>> file = open_regular(path);
  if (!file.ok()) return failure(std::move(file.error));
  return read_at(**file.value, path, offset, target, std::min(length, kMaxReadBytes));
}

Result<ByteBuffer> file_read_range(const std::string& path, std::uint64_t offset, std::uint32_t length) {
  std::uint64_t size = 0;
  Result<std::shared_ptr<OpenFile>> file = open_regular(path, &size);
  if (!file.ok()) return failure(std::move(file.error));
  // No bigger than what the file holds past the offset: a range asked past
  // the end costs no buffer of its length.
  const std::uint64_t left = offset < size ? size - offset : 0;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(std::min(length, kMaxReadBytes), left));
  ByteBuffer buffer = allocate_bytes(wanted);
  Result<std::size_t> n = read_at(**file.value, path, offset, buffer.data.get(), wanted);
  if (!n.ok()) return failure(std::move(n.error));
  buffer.size = *n.value;
  return success(std::move(buffer));
}

std::size_t open_handle_count(FileService& files) {
  std::lock_guard guard(files.lock);
  return files.handles.size();
}

}  // namespace tabrix
