# Where `cmake --install` puts the released program, and the Debian package
# CPack makes of the same files. Only tabrix-desktop is installed, never the
# automation build or the test tools.
include(GNUInstallDirs)

set(TABRIX_APP_ID "dev.tabrix.desktop")
set(TABRIX_WEB_EXTENSION_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/tabrix-desktop/web-extension")

# The program looks for its extension beside itself (the build tree), then at
# the install location relative to its own directory (so a tree installed
# under any prefix, or unpacked anywhere, finds it), then at the absolute path
# of this configuration's prefix.
file(RELATIVE_PATH TABRIX_WEB_EXTENSION_FROM_BINDIR
  "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_PREFIX}/${TABRIX_WEB_EXTENSION_INSTALL_DIR}")
target_compile_definitions(tabrix-ui PRIVATE
  TABRIX_WEB_EXTENSION_FROM_BINDIR="${TABRIX_WEB_EXTENSION_FROM_BINDIR}"
  TABRIX_WEB_EXTENSION_INSTALL_DIR="${CMAKE_INSTALL_PREFIX}/${TABRIX_WEB_EXTENSION_INSTALL_DIR}")

install(TARGETS tabrix-desktop RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(TARGETS tabrix-web-extension LIBRARY DESTINATION "${TABRIX_WEB_EXTENSION_INSTALL_DIR}")

set(TABRIX_DATA "${CMAKE_CURRENT_SOURCE_DIR}/data")
install(FILES "${TABRIX_DATA}/${TABRIX_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${TABRIX_DATA}/${TABRIX_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${TABRIX_DATA}/tabrix-desktop.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages")
install(DIRECTORY "${TABRIX_DATA}/icons/hicolor" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons")

# --- The Debian package ------------------------------------------------------
# Depends comes from dpkg-shlibdeps over the program and its extension, plus
# the Mesa driver that WebKitGTK only recommends but its web process needs.
# The menus, file type and icon cache are brought up to date by the triggers
# of desktop-file-utils, shared-mime-info and the icon theme, which watch the
# standard directories: the package needs no scripts of its own.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tabrix-desktop")
set(CPACK_PACKAGE_VENDOR "Tabrix")
set(CPACK_PACKAGE_CONTACT "Tabrix developers <dev@tabrix.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fast, read-only viewer for Apache Parquet files")
set(CPACK_PACKAGE_DESCRIPTION
  "Tabrix opens Apache Parquet files of any size at once and reads only the
parts it shows: scroll through millions of rows, sort, filter and group them.
It never writes to the files it opens.")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-core, fonts-noto-cjk, fonts-noto-color-emoji")
set(CPACK_STRIP_FILES ON)
include(CPack)
