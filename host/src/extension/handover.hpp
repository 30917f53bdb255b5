#pragma once
// The hand-over of a document's text from the host to the page in one step.
// A scheme response reaches the page 8 KB per main-loop turn, some 35 MB/s;
// instead, the host writes the text of a read into a sealed memory file and
// sends it to the page's web process, where the page's extension
// (page_extension.cpp) reads it into the page's memory as one
// Uint8Array. The read itself still goes through the document channel with
// all its checks: only the text's road changes, and only when the page asks
// for it and the extension is there to take it.
// No GTK here: the names both sides agree on.
#include <string_view>

namespace tolvane::handover {

// Host → web process: parameters (tt) token and size, one file descriptor.
// The extension replies with a boolean: whether it holds the text now.
inline constexpr const char* kTextMessage = "tolvane.document-text";
// The page's object whose take(token) returns the text's bytes once.
inline constexpr const char* kPageObject = "__tolvaneHandover";
// Request header of a channel read that can take the text by hand-over.
inline constexpr const char* kAskHeader = "Tolvane-Delivery";
inline constexpr std::string_view kAskValue = "handover";
// Answer header of a read whose text was handed over: the token.
inline constexpr const char* kTokenHeader = "Tolvane-Handover";
// The folder of the extension, beside the program in the build tree and
// under the library folder once installed.
inline constexpr const char* kFolder = "web-extensions";

}  // namespace tolvane::handover
