#pragma once
// Export through pandoc: the program found on the PATH when asked, run as
// a child process with an argument vector, the document's text on its
// standard input; its output written through the atomic replace a save
// uses. The window keeps drawing meanwhile (the child's pipes are served by
// the main loop, the write by the file worker); a run is stopped after a
// time limit or when the page cancels it.
#include <string>

#include "bridge/dispatcher.hpp"

namespace tolvane::shell {

struct PandocJob {
  std::string path;    // the file to write
  std::string format;  // one of bridge::kPandocFormats
  std::string text;    // the Markdown
  std::string folder;  // where relative pictures are found; empty for none
};

// One export at a time: a second while one runs fails at once.
void run_pandoc(PandocJob job, bridge::Reply reply);
// Stops the export under way, if any: it answers with a failure, and the
// target file is left as it was.
void cancel_pandoc();

}  // namespace tolvane::shell
