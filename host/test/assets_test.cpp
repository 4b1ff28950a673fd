/*
 * Checks the embedded files against the page build's output directory. Every regular file under
 * TABRIX_DIST_DIR must be found by its slash-led path, be stored in fewer bytes than it has, and
 * expand to identical bytes, with no extra entries. Further cases check the document entry, a
 * single script bundle and content types by extension.
 */
#include "assets.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace tabrix {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry expands to exactly the file the page build left in dist/ (the
// build's copy of it), and every file there has an entry.
TEST(EmbeddedFiles, MatchThePageBuild) {
  const fs::path dist = TABRIX_DIST_DIR;
  std::size_t files_in_dist = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    ++files_in_dist;
    std::string path = fs::relative(entry.path(), dist).generic_string();
    // Lookups use a leading slash, so "assets/x.js" is looked up as "/assets/x.js".
    path.insert(path.begin(), '/');
    const EmbeddedFile* file = find_embedded_file(path);
    ASSERT_NE(file, nullptr) << path;
    const std::string expected = read_file(entry.path());
    EXPECT_EQ(file->expanded_size, expected.size()) << path;
    // Each stored entry must be smaller than its expanded bytes, so no file is kept as it is.
    EXPECT_LT(file->stored_size, expected.size()) << path;
    Result<ByteBuffer> bytes = expand(*file);
    ASSERT_TRUE(bytes.ok()) << bytes.error;
    EXPECT_TRUE(std::string(reinterpret_cast<const char*>(bytes.value->data.get()), bytes.value->size) == expected)
        << path;
  }
  EXPECT_EQ(embedded_files().size(), files_in_dist);
}

TEST(EmbeddedFiles, HoldTheDocumentAndOneScriptBundle) {
  ASSERT_NE(find_embedded_file("/index.html"), nullptr);
  int scripts = 0;
  for (const EmbeddedFile& file : embedded_files()) {
    std::string_view path = file.path;
    scripts += path.starts_with("/assets/index-") && path.ends_with(".js");
  }
  EXPECT_EQ(scripts, 1);
  // Lookup is exact: neither the root nor a near spelling of the document name finds /index.html.
  EXPECT_EQ(find_embedded_file("/"), nullptr);
  EXPECT_EQ(find_embedded_file("/index.htm"), nullptr);
}

TEST(EmbeddedFiles, ContentTypeByExtension) {
  EXPECT_EQ(content_type_for("/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("/assets/index-abc.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("/data.bin"), "application/octet-stream");
}

}  // namespace
}  // namespace tabrix
