#pragma once

// Where the desktop's requests reach the running program: links to open,
// each with the process that sent it and that process's app, and the user
// opening the program again while it runs.

#include "platform/Activation.h"
#include "platform/Processes.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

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
        // The tokens the sender's request came with, shared by its links:
        // the first browser started for one of them takes them.
        SharedActivation activation{};

        bool operator==(const Link&) const = default;
    };

    // What became of one link handed to `getURL`, told back to the intake
    // as it happens: the intake keeps the link for a next start until it
    // is settled. Copies tell of the same link; it is settled once, and a
    // later settled() does nothing. A link whose every copy goes without
    // settled() stays waiting for a next start: its opening was stopped, or
    // the program ended first. One made empty tells nobody. asking() on the
    // main thread; settled() on any thread, so that the work that opened a
    // link can say so the moment it has, and `tell` hears it there.
    class Fate {
    public:
        enum class Event {
            asking, // it waits for the user in the picker
            settled, // opened, failed for good, or the picker closed without a choice
        };

        Fate() = default;
        explicit Fate(std::function<void(Event)> tell)
            : m_state(std::make_shared<State>(std::move(tell)))
        {
        }

        void asking() const
        {
            if (m_state && !m_state->settled.load() && !m_state->asked.exchange(true))
                m_state->tell(Event::asking);
        }
        void settled() const
        {
            if (m_state && !m_state->settled.exchange(true))
                m_state->tell(Event::settled);
        }

    private:
        struct State {
            explicit State(std::function<void(Event)> told)
                : tell(told ? std::move(told) : [](Event) {})
            {
            }
            const std::function<void(Event)> tell;
            std::atomic<bool> asked = false;
            std::atomic<bool> settled = false;
        };
        std::shared_ptr<State> m_state;
    };

    // Why a link is not handed to `getURL`.
    enum class Dropped {
        notALink, // the text cannot be read as a link; its sender was told
        tooLong, // a link longer than a browser can be started with; its sender was told
        tooLate, // taken by a run that ended before it could open it, too long ago to open now
        inPicker, // taken by a run that ended while its picker asked where to open it
    };

    struct Handler {
        // The app of a sender: asked once for each request, as soon as it is
        // read and before its sender is answered, since a sender often ends
        // right after.
        std::function<std::optional<std::string>(ProcessID sender)> identify;
        // A link to open; its fate tells the intake what became of it.
        std::function<void(const Link& link, Fate fate)> getURL;
        std::function<void(const Link& link, Dropped why)> dropped;
        std::function<void()> reopen;
        // Whether links taken now can open at all: false only when it is
        // known already that none can (no app is installed that one could
        // open in), so that their senders hear it. Asked once a request is
        // read, before its sender is answered: it answers at once, never
        // waiting for the apps to be read. The links are handed on all the
        // same. Without it, links are taken as able to open.
        std::function<bool()> canOpen;
    };

    virtual ~IncomingLinks() = default;

    // Starts delivering to `handler`, on the main thread; requests that came
    // before wait for it. Called once; the handler is never removed.
    virtual void install(Handler handler) = 0;

    // The program quits: takes no further requests and hands every link it
    // has answered for to the handler now, in their order, until `deadline`.
    // What is left then, and every link handed on but not settled, waits
    // for the program's next start.
    virtual void finish(std::chrono::steady_clock::time_point /*deadline*/) { }
};

} // namespace quarn
