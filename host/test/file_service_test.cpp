/*
 * Tests the file service's read paths against temporary files: open, seek and read through handles
 * owned by a FileService, by-path range reads capped at kMaxReadBytes, and stat. Parameter tables
 * pin down short reads, reads at and past end of file, and seek origins. Other tests check the
 * error text for missing files, unknown or closed handles, and non-regular files. Several tests
 * end by checking open_handle_count, so a failing open or an early close leaves no entry behind. A
 * threaded test confirms that handles of one file keep separate positions.
 */
#include "file_service.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "temp_file.hpp"

namespace tabrix {
namespace {

// Copies exactly bytes.size bytes rather than stopping at a terminator, so the comparison sees
// what the read reported and nothing past it.
std::string text(const ByteBuffer& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data.get()), bytes.size);
}

// One seek-then-read scenario: the seek arguments, the position file_seek must report, and the
// text the next read on the same handle must return.
struct ReadCase {
  std::int64_t offset;
  // The cases use 0 for the start and 2 for the end, as the expected positions show: -3 from the
  // end of the ten-byte file lands at 7.
  int whence;
  std::uint32_t length;
  std::int64_t position;  // where the seek lands
  std::string expected;
};

// googletest calls this to name a failing parameter; it prints only the inputs, since the
// expectation appears in the failure itself.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << "seek " << c.offset << " origin " << c.whence << " read " << c.length;
}

class SeekThenRead : public testing::TestWithParam<ReadCase> {};

// Each case gets a fresh ten-byte file and a fresh service, so the seek always starts from
// position 0 of a new handle.
TEST_P(SeekThenRead, ReadsOnceFromTheHandlesPosition) {
  TempFile file("0123456789");
  FileService files;
  Handle handle = *file_open(files, file.path).value;
  const ReadCase& c = GetParam();
  // A seek past the end is accepted and reports the requested position, 25 in one case; only the
  // read after it comes back empty.
  EXPECT_EQ(file_seek(files, handle, c.offset, c.whence).value, c.position);
  Result<ByteBuffer> bytes = file_read(files, handle, c.length);
  ASSERT_TRUE(bytes.ok()) << bytes.error;
  EXPECT_EQ(text(*bytes.value), c.expected);
}

// The last case asks for the largest uint32 length and still gets only the ten bytes the file
// holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, SeekThenRead,
    testing::Values(ReadCase{0, 0, 10, 0, "0123456789"},
                    ReadCase{4, 0, 3, 4, "456"},
                    ReadCase{8, 0, 20, 8, "89"},          // short read: the file ends first
                    ReadCase{10, 0, 5, 10, ""},           // at end of file: 0 bytes
                    ReadCase{25, 0, 5, 25, ""},           // past the end: 0 bytes as well
                    ReadCase{-3, 2, 10, 7, "789"},        // from the end
                    ReadCase{0, 2, 4, 10, ""},
                    ReadCase{4, 0, 0, 4, ""},             // nothing asked, nothing read
                    ReadCase{0, 0, 0xffffffffu, 0, "0123456789"}));

// The offset is unsigned, unlike ReadCase's, so a by-path range has no origin and cannot point
// before the start.
struct RangeCase {
  std::uint64_t offset;
  std::uint32_t length;
  std::string expected;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << "range at " << c.offset << " of " << c.length; }

class ReadRange : public testing::TestWithParam<RangeCase> {};

// Both forms, into a reply buffer and into the caller's memory, read the same bytes.
TEST_P(ReadRange, ReadsTheBytesOfTheRangeThatTheFileHolds) {
  TempFile file("0123456789");
  const RangeCase& c = GetParam();
  Result<ByteBuffer> bytes = file_read_range(file.path, c.offset, c.length);
  ASSERT_TRUE(bytes.ok()) << bytes.error;
  EXPECT_EQ(text(*bytes.value), c.expected);

  // Sixteen dots mark the memory the read may write; any dot still in place afterwards shows the
  // read stopped there.
  std::string target(16, '.');
  // The length is capped at 16 so the read never runs past target; the 0xffffffff case therefore
  // asks for 16 and still gets ten bytes.
  Result<std::size_t> n = file_read_range_into(file.path, c.offset, reinterpret_cast<std::uint8_t*>(target.data()),
                                               std::min<std::uint32_t>(c.length, 16));
  ASSERT_TRUE(n.ok()) << n.error;
  EXPECT_EQ(target.substr(0, *n.value), c.expected);
  EXPECT_EQ(target.substr(*n.value), std::string(16 - *n.value, '.'));  // nothing written past the count
}

// An offset of 2^62, far beyond the file, yields an empty result rather than an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRange,
    testing::Values(RangeCase{0, 10, "0123456789"},
                    RangeCase{3, 4, "3456"},              // inside the file
                    RangeCase{8, 5, "89"},                // the file ends first: fewer bytes
                    RangeCase{10, 5, ""},                 // at the end
                    RangeCase{11, 5, ""},                 // past the end
                    RangeCase{1ull << 62, 5, ""},         // far past it
                    RangeCase{4, 0, ""},                  // nothing asked
                    RangeCase{0, 0xffffffffu, "0123456789"}));

// A range larger than one read gives kMaxReadBytes; the rest is asked for again.
TEST(FileService, LongRangesAreReadInBoundedParts) {
  // The file is 100 bytes longer than one read; placing "XY" across the boundary puts 'X' as the
  // last byte of the first part and 'Y' as the first byte of the rest.
  std::string content(kMaxReadBytes + 100, 'a');
  content.replace(kMaxReadBytes - 1, 2, "XY");
  TempFile file(content);
  // Asks for the whole file at once, but only kMaxReadBytes come back.
  Result<ByteBuffer> first = file_read_range(file.path, 0, kMaxReadBytes + 100);
  ASSERT_TRUE(first.ok()) << first.error;
  ASSERT_EQ(first.value->size, kMaxReadBytes);
  EXPECT_EQ(first.value->data[kMaxReadBytes - 1], 'X');
  // The second request asks for 1000 bytes from where the first part stopped and gets the 100 that
  // remain.
  Result<ByteBuffer> rest = file_read_range(file.path, kMaxReadBytes, 1000);
  ASSERT_TRUE(rest.ok()) << rest.error;
  EXPECT_EQ(rest.value->size, 100u);
  EXPECT_EQ(rest.value->data[0], 'Y');
}

TEST(FileService, ReadsAdvanceThePositionUntilEndOfFile) {
  TempFile file("abcdefg");
  FileService files;
  Handle handle = *file_open(files, file.path).value;
  std::string seen;
  // Reads three bytes at a time, "abc", "def", then "g", and stops at the first empty read, which
  // marks end of file.
  for (;;) {
    ByteBuffer bytes = std::move(*file_read(files, handle, 3).value);
    if (bytes.size == 0) break;
    seen += text(bytes);
  }
  EXPECT_EQ(seen, "abcdefg");
  // At the end (position 7), seeking -2 from the current position with origin 1 lands at 5, and
  // reading 9 gives the last two bytes.
  EXPECT_EQ(file_seek(files, handle, -2, 1).value, 5);
  EXPECT_EQ(text(*file_read(files, handle, 9).value), "fg");
}

TEST(FileService, StatTellsTheSize) {
  TempFile file(std::string(12345, 'x'));
  Result<FileInfo> info = file_stat(file.path);
  ASSERT_TRUE(info.ok()) << info.error;
  EXPECT_EQ(info.value->size, 12345u);
  EXPECT_TRUE(info.value->is_file);
}

TEST(FileService, MissingFilesFailWithTheirPath) {
  FileService files;
  const std::string missing = "/tmp/tabrix-no-such-file.parquet";
  Result<FileInfo> info = file_stat(missing);
  Result<Handle> handle = file_open(files, missing);
  EXPECT_FALSE(info.ok());
  EXPECT_NE(info.error.find(missing), std::string::npos) << info.error;
  EXPECT_FALSE(handle.ok());
  // A failed open registers no handle.
  EXPECT_EQ(open_handle_count(files), 0u);
  Result<ByteBuffer> range = file_read_range(missing, 0, 4);
  // The by-path read reports the failure under the file_open name, followed by the system's error
  // text.
  EXPECT_EQ(range.error, "file_open " + missing + ": No such file or directory");
}

TEST(FileService, UnknownAndClosedHandlesFail) {
  TempFile file("0123");
  FileService files;
  Handle handle = *file_open(files, file.path).value;
  EXPECT_TRUE(handle_close(files, handle).ok());
  // A handle that has been closed and one that was never issued (999) must fail the same way, and
  // closing either one again fails too.
  for (Handle h : {handle, Handle{999}}) {
    EXPECT_EQ(file_read(files, h, 4).error, "unknown handle " + std::to_string(h));
    EXPECT_FALSE(file_seek(files, h, 0, 0).ok());
    EXPECT_FALSE(handle_close(files, h).ok());
  }
  EXPECT_EQ(open_handle_count(files), 0u);
}

TEST(FileService, UnknownOriginFails) {
  TempFile file("0123");
  FileService files;
  Handle handle = *file_open(files, file.path).value;
  // Origin 3 is none of the accepted values, and offset -1 from the start would land before byte
  // 0.
  EXPECT_FALSE(file_seek(files, handle, 0, 3).ok());
  EXPECT_FALSE(file_seek(files, handle, -1, 0).ok());  // before the start
}

// Every slice the page reads has a handle of its own; handles of one file must
// not share a position even when read from several threads at once.
TEST(FileService, HandlesOfOneFileReadConcurrently) {
  std::string content;
  // 300000 bytes cycling through 23 letters. Each reader uses a different read size (997 to 1000),
  // so chunk boundaries rarely line up, and a shared position would make some reader skip or
  // repeat bytes.
  for (int i = 0; i < 300000; ++i) content += static_cast<char>('a' + i % 23);
  TempFile file(content);
  FileService files;
  constexpr int kReaders = 4;
  std::string seen[kReaders];
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    // Each thread opens its own handle, so the threads open, read and close through the same
    // FileService at once.
    readers.emplace_back([&, r] {
      Handle handle = *file_open(files, file.path).value;
      for (;;) {
        ByteBuffer bytes = std::move(*file_read(files, handle, 997 + r).value);
        if (bytes.size == 0) break;
        seen[r] += text(bytes);
      }
      // The close result is not checked here; the count check after the joins confirms every
      // handle was closed.
      handle_close(files, handle);
    });
  }
  for (std::thread& t : readers) t.join();
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing 300000-byte strings.
  for (const std::string& s : seen) EXPECT_TRUE(s == content);
  EXPECT_EQ(open_handle_count(files), 0u);
}


// Each kind of non-regular file, named like a Parquet file. Opening one used
// to block a worker for good (a FIFO) or hand a directory to the reader.
TEST(FileService, OnlyRegularFilesOpen) {
  // mkdtemp replaces the XXXXXX in place, so dir_template becomes the name of the directory it
  // created.
  char dir_template[] = "/tmp/tabrix-kinds-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string fifo = dir + "/fifo.parquet", directory = dir + "/dir.parquet", device = dir + "/device.parquet",
                    socket_path = dir + "/socket.parquet";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  // The device is reached through a symlink, and the expected message calls it a character device,
  // so the type check looks at the link's target.
  ASSERT_EQ(symlink("/dev/zero", device.c_str()), 0);
  // Binding creates the socket file at socket_path; the listener stays open until the end of the
  // test.
  int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying at most sizeof sun_path - 1 bytes keeps the final byte zero, as the value-initialised
  // address left it.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  FileService files;
  const std::pair<std::string, std::string> cases[] = {
      {fifo, "a named pipe"}, {directory, "a directory"}, {device, "a character device"}, {socket_path, "a socket"}};
  for (const auto& [path, kind] : cases) {
    // The open runs on its own thread, so an open that blocks, as a FIFO with no writer can, does
    // not hang the test. The path is captured by copy for the thread, and files by reference.
    auto opening = std::async(std::launch::async, [&files, path = path] { return file_open(files, path); });
    if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));  // a writer releases the blocked open
      ADD_FAILURE() << "file_open waited on " << path;
    }
    // After a writer has released a blocked open, get() can return.
    Result<Handle> handle = opening.get();
    EXPECT_FALSE(handle.ok()) << path;
    // The message names the kind of file that was refused.
    EXPECT_EQ(handle.error, "file_open " + path + ": not a regular file (" + kind + ")");
    // A range by path opens the same way: the same refusal, and no wait.
    auto reading = std::async(std::launch::async, [path = path] { return file_read_range(path, 0, 8); });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
      ADD_FAILURE() << "file_read_range waited on " << path;
    }
    EXPECT_EQ(reading.get().error, "file_open " + path + ": not a regular file (" + kind + ")");
  }
  EXPECT_EQ(open_handle_count(files), 0u);

  // A regular file is opened for plain blocking reads.
  TempFile regular("PAR1");
  Handle handle = *file_open(files, regular.path).value;
  // Reads the handle's descriptor straight from the service's handles map; at() throws on an
  // unknown handle instead of inserting one.
  EXPECT_EQ(fcntl(files.handles.at(handle)->fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(text(*file_read(files, handle, 8).value), "PAR1");

  ::close(listener);
  // remove_all deletes the FIFO, the directory, the symlink itself (not /dev/zero) and the socket
  // file.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tabrix
