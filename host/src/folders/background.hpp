#pragma once
// Folder work off the main loop: a listing or a walk of a large tree takes a
// while, and must not hold up the document reads and writes either, so it
// has workers of its own. `then` runs on the main loop with what `work` made.
#include <functional>

namespace tolvane::folders {

void run_in_background(std::function<void()> work, std::function<void()> then);

// Runs `step` on the main loop soon (a worker's progress, such as a batch of
// search results).
void on_main_loop(std::function<void()> step);

}  // namespace tolvane::folders
