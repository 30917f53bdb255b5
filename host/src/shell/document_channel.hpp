#pragma once
// The WebKit side of the document channel (bridge/document_route.hpp): the
// request's sender is checked against the page's web view, the file work
// runs on the file worker, and the request is finished from the main loop.
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace tolvane::shell {

struct DocumentChannel {
  // This run's key; empty when none could be made (the channel is shut).
  std::string key;
  // The page's web view, or null once it is gone.
  std::function<WebKitWebView*()> view;
};

// Answers a request of the channel's route.
void serve_document_request(WebKitURISchemeRequest* request, const DocumentChannel& channel);

}  // namespace tolvane::shell
