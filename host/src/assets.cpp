/*
 * Looks up the page's compressed files in the generated table by exact path and expands one on
 * demand with Brotli, checking the result against its recorded size; the content type comes from
 * the path's extension alone.
 */
#include "assets.hpp"

#include <brotli/decode.h>

namespace tabrix {

// Defined in the generated embedded_files.cpp.
extern const EmbeddedFile kEmbeddedFiles[];
extern const std::size_t kEmbeddedFileCount;

std::span<const EmbeddedFile> embedded_files() {
  return {kEmbeddedFiles, kEmbeddedFileCount};
}

// Linear scan with exact match: "/index.html" finds its entry, while "index.html" finds none.
const EmbeddedFile* find_embedded_file(std::string_view path) {
  for (const EmbeddedFile& file : embedded_files()) {
    if (path == file.path) return &file;
  }
  return nullptr;
}

Result<ByteBuffer> expand(const EmbeddedFile& file) {
  ByteBuffer buffer = allocate_bytes(file.expanded_size);
  std::size_t size = file.expanded_size;
  // Success also needs the written size to equal the recorded one, so output that decodes short is
  // refused.
  if (BrotliDecoderDecompress(file.stored_size, file.stored, &size, buffer.data.get()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      size != file.expanded_size) {
    return failure(std::string("embedded file ") + file.path + " does not expand to " +
                   std::to_string(file.expanded_size) + " bytes");
  }
  buffer.size = size;
  return success(std::move(buffer));
}

std::string_view content_type_for(std::string_view path) {
  struct Type {
    std::string_view extension, type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
  };
  for (const Type& t : kTypes) {
    if (path.ends_with(t.extension)) return t.type;
  }
  return "application/octet-stream";
}

}  // namespace tabrix
