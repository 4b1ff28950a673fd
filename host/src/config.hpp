// Fixed at build time: the program has no settings file and reads no
// environment variable of its own.
#pragma once

namespace tabrix::config {

inline constexpr const char* kProductName = "Tabrix";
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionPatch = 0;
inline constexpr const char* kIdentifier = "dev.tabrix.desktop";
inline constexpr const char* kPackageName = "tabrix-desktop";

// The label the grant names; also the window's X role.
inline constexpr const char* kMainWindowLabel = "main";
inline constexpr const char* kMainWindowTitle = "Tabrix";
inline constexpr const char* kMainWindowPage = "/index.html";
inline constexpr int kMainWindowWidth = 1200;
inline constexpr int kMainWindowHeight = 800;

// The page's origin; everything it loads and every command it sends goes here.
inline constexpr const char* kScheme = "tabrix";
inline constexpr const char* kOrigin = "tabrix://localhost";
inline constexpr const char* kBridgePrefix = "/__bridge/";

// Beside the program binary: the web-process extension that gives the page a
// faster channel to the host than the scheme.
inline constexpr const char* kWebExtensionDirectory = "web-extension";

}  // namespace tabrix::config
