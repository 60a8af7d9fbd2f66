#pragma once

// Where the desktop's requests reach the running program: links to open,
// each with the process that sent it, and the user opening the program again
// while it runs.

#include "platform/Processes.h"

#include <functional>
#include <string>

namespace quarn {

class IncomingLinks {
public:
    struct Handler {
        // A link's text as it was sent (not checked to be a link) and the
        // sender's process id, 0 when it is not known.
        std::function<void(const std::string& text, ProcessID sender)> getURL;
        std::function<void()> reopen;
    };

    virtual ~IncomingLinks() = default;

    // Starts delivering to `handler`, on the main thread; requests that came
    // before wait for it. Called once; the handler is never removed.
    virtual void install(Handler handler) = 0;
};

} // namespace quarn
