#pragma once

// An executor whose work waits until the test runs it, as a busy pool or a
// browser slow to start keeps it; what waits for it to be idle waits too.

#include "platform/Executor.h"

#include <functional>
#include <utility>
#include <vector>

namespace quarn::test {

class HeldExecutor : public Executor {
public:
    void run(std::function<void()> work, std::function<void()> done) override
    {
        held.emplace_back(std::move(work), std::move(done));
    }
    using Executor::run;
    void whenIdle(std::function<void()> action) override
    {
        if (held.empty())
            action();
        else
            waiting.push_back(std::move(action));
    }

    // Runs what was handed over so far, each with its completion, then what
    // waited for that.
    void runHeld()
    {
        for (auto& [work, done] : std::exchange(held, {})) {
            work();
            done();
        }
        for (auto& action : std::exchange(waiting, {}))
            action();
    }

    std::vector<std::pair<std::function<void()>, std::function<void()>>> held;
    std::vector<std::function<void()>> waiting;
};

} // namespace quarn::test
