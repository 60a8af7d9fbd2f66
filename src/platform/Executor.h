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

    // As run(), but `done` runs only when `work` returns true: work whose
    // result leaves the main thread nothing to do costs it no turn of its
    // event loop. Work whose `done` does not run is over once `work` is.
    virtual void runIf(std::function<bool()> work, std::function<void()> done)
    {
        auto wanted = std::make_shared<bool>(false);
        run([wanted, work = std::move(work)] { *wanted = work(); },
            [wanted, done = std::move(done)] {
                if (*wanted)
                    done();
            });
    }

    // Runs `action` on the main thread once no work handed to run() or
    // runIf() is left, its `done` included (work that `done` hands on counts
    // too): at once when none is.
    virtual void whenIdle(std::function<void()> action) { action(); }

    // Runs `work` off the main thread and hands its result to `done` on the
    // main thread.
    template <typename T> void run(std::function<T()> work, std::function<void(T)> done)
    {
        auto result = std::make_shared<std::optional<T>>();
        run([result, work = std::move(work)] { result->emplace(work()); },
            [result, done = std::move(done)] { done(std::move(**result)); });
    }

    // The same, `done` running only for the results `wanted` picks, which
    // it reads on the worker thread.
    template <typename T>
    void runIf(std::function<T()> work, std::function<bool(const T&)> wanted, std::function<void(T)> done)
    {
        auto result = std::make_shared<std::optional<T>>();
        runIf(
            [result, work = std::move(work), wanted = std::move(wanted)] {
                result->emplace(work());
                return wanted(**result);
            },
            [result, done = std::move(done)] { done(std::move(**result)); });
    }
};

} // namespace quarn
