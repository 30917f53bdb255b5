#pragma once
// The document commands' worker (and the document channel's). Reading or writing a large document takes
// seconds; done on the main loop it would stop the window from drawing and
// answering meanwhile. The jobs run on one worker, one at a time and in the
// order sent, so two writes of one file never overlap; each answer goes back
// to the page from the main loop.
#include <functional>

#include "bridge/dispatcher.hpp"
#include "bridge/message.hpp"

namespace tolvane::shell {

// Runs work on the worker, after every job asked for before it, then runs
// then on the main loop.
void run_on_file_worker(std::function<void()> work, std::function<void()> then);

// Runs the message's command on the worker and answers from the main loop.
// The job owns the message, so a document's text is not copied on its way.
void dispatch_on_worker(bridge::Dispatcher& dispatcher, bridge::Message message, bridge::Reply reply);

// The program must not end in the middle of a write (a file written in place
// would be left short): waits for the jobs already asked for.
void finish_file_jobs();

}  // namespace tolvane::shell
