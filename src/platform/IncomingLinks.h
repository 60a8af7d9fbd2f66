#pragma once

// Where the desktop's requests reach the running program: links to open,
// each with the process that sent it and that process's app, and the user
// opening the program again while it runs.

#include "platform/Processes.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quarn {

class IncomingLinks {
public:
    // One link as it came in.
    struct Link {
        // As the intake read it: a link (Url::parse reads it), unless it is
        // handed to `dropped` as not one, then the text as it was sent.
        std::string text;
        // The sender's process id, 0 when it is not known.
        ProcessID sender = 0;
        // The sender's app, asked of `identify` while the sender still ran.
        std::optional<std::string> source{};

        bool operator==(const Link&) const = default;
    };

    // Why a link is not handed to `getURL`.
    enum class Dropped {
        notALink, // the text cannot be read as a link; its sender was told
        tooLate, // taken by a run that ended before it could open it, too long ago to open now
    };

    struct Handler {
        // The app of a sender: asked once for each request, as soon as it is
        // read and before its sender is answered, since a sender often ends
        // right after.
        std::function<std::optional<std::string>(ProcessID sender)> identify;
        std::function<void(const Link& link)> getURL;
        std::function<void(const Link& link, Dropped why)> dropped;
        std::function<void()> reopen;
    };

    virtual ~IncomingLinks() = default;

    // Starts delivering to `handler`, on the main thread; requests that came
    // before wait for it. Called once; the handler is never removed.
    virtual void install(Handler handler) = 0;

    // The program quits: takes no further requests and hands every link it
    // has answered for to the handler now, in their order, until `deadline`.
    // What is left then waits for the program's next start.
    virtual void finish(std::chrono::steady_clock::time_point /*deadline*/) { }
};

} // namespace quarn
