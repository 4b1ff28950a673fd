// The host's end of the web-process extension's channel: a user message from
// the main window's page is a command for the same dispatcher the internal
// scheme uses, and its reply goes back as the message's reply. File reads may
// land in the transfer area instead of the reply (transfer_area.hpp).
#pragma once

#include <memory>

#include <webkit2/webkit2.h>

#include "scheme.hpp"
#include "transfer_area.hpp"

namespace tabrix {

struct PageChannel {
  Scheme& scheme;  // the bridge, its services and the main view
  std::shared_ptr<TransferArea> area;  // made when the page first asks for it
};

// `channel` must outlive the view.
void connect_page_messages(WebKitWebView* view, PageChannel& channel);

}  // namespace tabrix
