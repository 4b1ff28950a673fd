/*
 * Tests how the host chooses CPU painting. has_render_node looks for render-node entries in a
 * directory, and wants_cpu_rendering weighs that result against any value the user has already
 * set. choose_rendering sets kCpuRenderingVariable to "1" only when no render node exists and the
 * variable is unset. A scratch directory stands in for the device directory.
 */
#include "rendering.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace tabrix {
namespace {

// A scratch directory standing in for /dev/dri.
struct TempDirectory {
  std::filesystem::path path;
  TempDirectory() {
    char name[] = "/tmp/tabrix-dri-XXXXXX";
    // mkdtemp fills in name in place; path copies it before name goes out of scope.
    path = mkdtemp(name);
  }
  ~TempDirectory() { std::filesystem::remove_all(path); }
  // Plain one-byte files are enough for has_render_node to find renderD128, so the entry's name is
  // what it checks.
  void add(const std::string& entry) const { std::ofstream(path / entry).put('\0'); }
};

TEST(Rendering, FindsOnlyRenderNodes) {
  TempDirectory dri;
  EXPECT_FALSE(has_render_node(dri.path.string()));
  dri.add("card0");
  EXPECT_FALSE(has_render_node(dri.path.string()));
  dri.add("renderD128");
  EXPECT_TRUE(has_render_node(dri.path.string()));
  // A directory that does not exist reports no render node rather than failing.
  EXPECT_FALSE(has_render_node((dri.path / "missing").string()));
}

TEST(Rendering, AsksForCpuPaintingOnlyWithoutGpuAndUnchosen) {
  EXPECT_TRUE(wants_cpu_rendering(false, nullptr));
  EXPECT_FALSE(wants_cpu_rendering(true, nullptr));
  // The user's own choice stands, whatever it is.
  EXPECT_FALSE(wants_cpu_rendering(false, "0"));
  EXPECT_FALSE(wants_cpu_rendering(false, "1"));
}

TEST(Rendering, SetsTheVariableWhenNoRenderNodeIsFound) {
  TempDirectory dri;
  // Unsetting first keeps the result independent of the environment the test runs in.
  unsetenv(kCpuRenderingVariable);
  EXPECT_TRUE(choose_rendering(dri.path.string()));
  ASSERT_NE(std::getenv(kCpuRenderingVariable), nullptr);
  EXPECT_STREQ(std::getenv(kCpuRenderingVariable), "1");

  setenv(kCpuRenderingVariable, "0", 1);
  choose_rendering(dri.path.string());
  EXPECT_STREQ(std::getenv(kCpuRenderingVariable), "0");

  unsetenv(kCpuRenderingVariable);
  dri.add("renderD128");
  // With a render node present the call returns false and leaves the variable unset.
  EXPECT_FALSE(choose_rendering(dri.path.string()));
  EXPECT_EQ(std::getenv(kCpuRenderingVariable), nullptr);
}

}  // namespace
}  // namespace tabrix
