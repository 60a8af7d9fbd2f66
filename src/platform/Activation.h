#pragma once

// What lets a program being started bring its window forward: the tokens the
// desktop hands whoever it starts, for that one start. The program that asked
// to open links got them; the browser that opens them must get them in turn,
// or the desktop keeps its window behind (on Wayland a running browser cannot
// raise its window without one). Plain C++, for the launcher and the open
// helper as much as the program.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace quarn {

struct Activation {
    std::optional<std::string> token{}; // XDG_ACTIVATION_TOKEN (Wayland)
    std::optional<std::string> startupID{}; // DESKTOP_STARTUP_ID (X11's startup notification)

    bool empty() const { return !token && !startupID; }

    bool operator==(const Activation&) const = default;
};

// One request's activation, shared by its links: a token is good for one
// start, so the first program started for any of them takes it and the
// others start without. Copies share it; any thread may take. One made
// empty holds none.
class SharedActivation {
public:
    SharedActivation() = default;
    explicit SharedActivation(Activation activation)
    {
        if (!activation.empty())
            m_state = std::make_shared<State>(std::move(activation));
    }

    // The activation, once; none after that.
    Activation take() const
    {
        if (!m_state)
            return {};
        const std::scoped_lock lock(m_state->mutex);
        return std::exchange(m_state->activation, {});
    }
    // Gives back what take() handed out for a start that did not happen,
    // for the next one.
    void giveBack(Activation activation) const
    {
        if (!m_state || activation.empty())
            return;
        const std::scoped_lock lock(m_state->mutex);
        if (m_state->activation.empty())
            m_state->activation = std::move(activation);
    }

    // The same request's: copies of one another.
    bool operator==(const SharedActivation&) const = default;

private:
    struct State {
        explicit State(Activation given)
            : activation(std::move(given))
        {
        }
        std::mutex mutex;
        Activation activation;
    };
    std::shared_ptr<State> m_state;
};

} // namespace quarn
