#pragma once

// Work off the main thread whose result comes back on the main thread.

#include <functional>
#include <memory>
#include <optional>

namespace quarn {

class Executor {
public:
    virtual ~Executor() = default;

    // Runs `work` on a worker thread, then `done` on the main thread.
    virtual void run(std::function<void()> work, std::function<void()> done) = 0;

    // Runs `action` on the main thread once no work handed to run() is left,
    // its `done` included (work that `done` hands on counts too): at once
    // when none is.
    virtual void whenIdle(std::function<void()> action) { action(); }

    // Runs `work` off the main thread and hands its result to `done` on the
    // main thread.
    template <typename T>
    void run(std::function<T()> work, std::function<void(T)> done)
    {
        auto result = std::make_shared<std::optional<T>>();
        run([result, work = std::move(work)] { result->emplace(work()); },
            [result, done = std::move(done)] { done(std::move(**result)); });
    }
};

} // namespace quarn
