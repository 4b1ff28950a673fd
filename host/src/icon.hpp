// The window icon, carried as raw pixels so that nothing is decoded at run time.
#pragma once

#include <cstddef>

typedef struct _GdkPixbuf GdkPixbuf;

namespace tabrix {

inline constexpr int kIconSize = 32;
inline constexpr std::size_t kIconBytes = kIconSize * kIconSize * 4;  // 8-bit RGBA

extern const unsigned char kIconPixels[kIconBytes];

// A new pixbuf over the static pixels (no copy); the caller owns the reference.
GdkPixbuf* new_icon_pixbuf();

}  // namespace tabrix
