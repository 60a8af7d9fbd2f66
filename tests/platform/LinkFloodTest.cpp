// The built program while local senders flood its link socket with requests
// it refuses: a link clicked meanwhile opens while the flood goes on, and
// the memory the program takes stays bounded and goes back afterwards.

#include "platform/linux/links/LinkChannel.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/HangBound.h"
#include "support/SocketSender.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;
using test::builtLauncher;
using test::waitUntil;
using Clock = std::chrono::steady_clock;
using test::procStatusBytes;

// A sender's connection, whose sends and reads give up after a moment.
class Connection : public test::SocketSender {
public:
    explicit Connection(const fs::path& socketFile)
        : SocketSender(socketFile, 200ms)
    {
    }
};

constexpr std::size_t MiB = 1 << 20;

// What one flooding sender does until told to stop; it counts each of its
// requests the program refused.
using Flooder
    = std::function<void(const fs::path& socketFile, const std::atomic<bool>& stop, std::atomic<int>& refused)>;

// Requests of 16 MiB of one-byte links, one after another.
void refusedRequests(const fs::path& socketFile, const std::atomic<bool>& stop, std::atomic<int>& refused)
{
    std::string request = "quarn 1\n";
    while (request.size() < 16 * MiB)
        request += "url 1\nx";
    while (!stop) {
        Connection connection(socketFile);
        if (!connection.isOpen())
            continue;
        connection.send(request, stop);
        if (connection.answer(stop).starts_with("error "))
            ++refused;
    }
}

// Many connections at once, each sending all but the end of a request as
// large as the program takes of links `linkLength` bytes long, and
// waiting; a new one for each the program ends.
void heldRequests(
    const fs::path& socketFile, const std::atomic<bool>& stop, std::atomic<int>& refused, std::size_t linkLength)
{
    const std::string link(linkLength, 'a');
    std::string request = "quarn 1\n";
    for (std::size_t items = 1;
         items < LinkMessages::maxItems && request.size() + link.size() + 64 < LinkMessages::maxRequestLength; ++items)
        request += "url " + std::to_string(link.size()) + "\n" + link;
    std::vector<std::unique_ptr<Connection>> connections(16);
    while (!stop) {
        for (auto& connection : connections) {
            if (connection && !connection->isDone())
                continue;
            if (connection && connection->answer(stop) == "error too many requests at once")
                ++refused;
            connection = std::make_unique<Connection>(socketFile);
            connection->send(request, stop);
        }
        std::this_thread::sleep_for(10ms);
    }
}

class LinkFloodTest : public ::testing::Test {
protected:
    LinkFloodTest()
    {
        test::withoutDesktopSession(machine, std::nullopt);
        machine.makeApp({.name = "Fallback",
            .identifier = "com.example.fallback",
            .schemes = {"http", "https"},
            .script = "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + test::shellQuoted(record().string()) + "\n"});
        test::writeBuiltCopySettings(machine, true);
        test::writeProgramRules(machine, R"({"version": 1, "fallback": {"app": "com.example.fallback"}, "rules": []})");
    }

    ~LinkFloodTest() override
    {
        if (instance)
            kill(instance->pid(), SIGTERM);
    }

    fs::path record() const { return machine.scratch() / "fallback.record"; }

    bool opened(const std::string& link) const
    {
        std::ifstream in(record());
        for (std::string line; std::getline(in, line);) {
            if (line == link)
                return true;
        }
        return false;
    }

    // Starts the program and waits until it rests after a first link.
    void startInstance()
    {
        instance = std::make_unique<test::ChildProcess>(builtLauncher, std::vector<std::string>{});
        ASSERT_TRUE(waitUntil([&] { return fs::exists(test::programSocket(machine)); }));
        EXPECT_EQ(test::run(builtLauncher, {"https://first.example/"}), 0);
        ASSERT_TRUE(waitUntil([&] { return opened("https://first.example/"); }));
        std::this_thread::sleep_for(1s); // what the first link left to do later
    }

    std::size_t resident() const { return procStatusBytes(instance->pid(), "VmRSS"); }

    struct Outcome {
        bool openedDuringFlood = false;
        int refused = 0;
        std::size_t peakAboveIdle = 0;
    };

    // Eight senders flood the socket; once each was refused, a link is
    // clicked, and the flood goes on until it opened. A flood that makes
    // the program take a lot more is stopped, as is one the link does not
    // get through within the hang bound.
    Outcome flood(const Flooder& flooder)
    {
        const pid_t pid = instance->pid();
        idleBytes = resident();
        // From here on, VmHWM is the peak of what follows.
        std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";

        std::atomic<bool> stop = false;
        std::vector<std::atomic<int>> refused(8);
        std::vector<std::thread> senders;
        for (auto& count : refused)
            senders.emplace_back([&] { flooder(test::programSocket(machine), stop, count); });
        const auto tooLarge = [&] { return procStatusBytes(pid, "VmRSS") > idleBytes + 512 * MiB; };
        const auto everyoneRefused
            = [&] { return std::all_of(refused.begin(), refused.end(), [](const auto& count) { return count > 0; }); };

        Outcome outcome;
        if (waitUntil([&] { return everyoneRefused() || tooLarge(); }) && !tooLarge()) {
            std::thread click([&] { test::run(builtLauncher, {"https://good.example/"}); });
            outcome.openedDuringFlood
                = waitUntil([&] { return opened("https://good.example/") || tooLarge(); }) && !tooLarge();
            stop = true;
            click.join();
        }
        stop = true;
        for (auto& sender : senders)
            sender.join();
        for (const auto& count : refused)
            outcome.refused += count;
        outcome.peakAboveIdle = procStatusBytes(pid, "VmHWM") - idleBytes;
        return outcome;
    }

    test::ThrowawayMachine machine;
    std::unique_ptr<test::ChildProcess> instance;
    std::size_t idleBytes = 0;
};

TEST_F(LinkFloodTest, ALinkOpensWhileRefusedRequestsFloodTheSocketAndTheMemoryTakenStaysBounded)
{
    startInstance();
    const auto outcome = flood(refusedRequests);
    EXPECT_TRUE(outcome.openedDuringFlood);
    EXPECT_GT(outcome.refused, 8);
    EXPECT_LT(outcome.peakAboveIdle, 64 * MiB);
}

TEST_F(LinkFloodTest, ManyUnfinishedRequestsTakeBoundedMemoryHoldUpNoLinkAndGiveItBackAfter)
{
    startInstance();
    // Links of the longest length, and short ones: a few large texts, and
    // many small ones that leave the heap in pieces.
    for (const std::size_t linkLength : {LinkMessages::maxURLLength - 64, std::size_t(24)}) {
        SCOPED_TRACE(linkLength);
        const auto outcome
            = flood([&](const fs::path& socketFile, const std::atomic<bool>& stop, std::atomic<int>& refused) {
                  heldRequests(socketFile, stop, refused, linkLength);
              });
        EXPECT_TRUE(outcome.openedDuringFlood);
        EXPECT_GT(outcome.refused, 8);
        EXPECT_LT(outcome.peakAboveIdle, 64 * MiB);
        EXPECT_TRUE(waitUntil([&] { return resident() < idleBytes + 8 * MiB; }))
            << resident() / MiB << " MiB, " << idleBytes / MiB << " MiB before the flood";
        std::filesystem::remove(record());
    }
}

} // namespace
} // namespace quarn
