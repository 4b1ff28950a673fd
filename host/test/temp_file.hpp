// A file with known bytes that lives as long as the test.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace tabrix {

struct TempFile {
  std::string path;

  explicit TempFile(const std::string& bytes) {
    char name[] = "/tmp/tabrix-host-test-XXXXXX";
    int fd = mkstemp(name);
    ::close(fd);
    path = name;
    std::ofstream(path, std::ios::binary) << bytes;
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { ::unlink(path.c_str()); }
};

}  // namespace tabrix
