// The page's files, compiled into the program Brotli-compressed; the table is
// generated at build time from dist/ by tools/embed_assets.cpp.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "byte_buffer.hpp"
#include "result.hpp"

namespace tabrix {

struct EmbeddedFile {
  const char* path;  // absolute, e.g. "/index.html"
  const unsigned char* stored;
  std::size_t stored_size;
  std::size_t expanded_size;
};

std::span<const EmbeddedFile> embedded_files();
const EmbeddedFile* find_embedded_file(std::string_view path);
// Expanded in full on every request: the program keeps only the compressed copy.
Result<ByteBuffer> expand(const EmbeddedFile& file);
std::string_view content_type_for(std::string_view path);

}  // namespace tabrix
