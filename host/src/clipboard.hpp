// The desktop clipboard, for the page's copies: WebKitGTK's own clipboard
// calls do not reach it from the page's asynchronous work.
#pragma once

#include <string>

namespace tabrix {

// Sets the CLIPBOARD selection (the one Ctrl+V pastes); main thread only.
void set_clipboard_text(const std::string& text);

}  // namespace tabrix
