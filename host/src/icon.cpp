#include "icon.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace tabrix {

GdkPixbuf* new_icon_pixbuf() {
  // Static bytes: GBytes borrows them, so the pixbuf never copies or frees them.
  GBytes* bytes = g_bytes_new_static(kIconPixels, kIconBytes);
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kIconSize,
                                                kIconSize, kIconSize * 4);
  g_bytes_unref(bytes);
  return pixbuf;
}

}  // namespace tabrix
