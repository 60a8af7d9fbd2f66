// The built program handing each sender's activation tokens to the browser
// it starts for that sender's links, end to end on a throwaway machine: a
// browser started for a request gets that request's tokens, none when it had
// none, and never those the program itself was started with once its own
// links have used them.

#include "platform/Activation.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <memory>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::builtLauncher;
using test::ThrowawayMachine;

class ActivationEndToEndTest : public ::testing::Test {
protected:
    ActivationEndToEndTest()
    {
        test::withoutDesktopSession(machine, std::nullopt);
        // Every link opens in the browser, which records its tokens.
        browser
            = machine.makeApp({.name = "Browser", .identifier = "com.example.browser", .schemes = {"http", "https"}});
        sender = test::makeLinkSender(machine);
        test::writeBuiltCopySettings(machine, true);
        test::writeProgramRules(machine, R"({"version": 1, "fallback": {"app": "com.example.browser"}, "rules": []})");
    }

    ~ActivationEndToEndTest() override
    {
        if (instance)
            kill(instance->pid(), SIGTERM);
    }

    // The environment the next program this test starts is started with.
    void startWith(const Activation& activation)
    {
        machine.setEnv("XDG_ACTIVATION_TOKEN", activation.token);
        machine.setEnv("DESKTOP_STARTUP_ID", activation.startupID);
    }

    // What the browser was started with for `link`; none when it was not
    // started for it.
    std::optional<Activation> startedWith(const std::string& link) const
    {
        std::optional<Activation> seen;
        test::waitUntil([&] {
            const auto record = ThrowawayMachine::record(browser);
            if (record && record->arguments == std::vector<std::string>{link})
                seen = Activation{record->activationToken, record->startupID};
            return seen.has_value();
        });
        return seen;
    }

    ThrowawayMachine machine;
    fs::path browser, sender;
    std::unique_ptr<test::ChildProcess> instance;
};

TEST_F(ActivationEndToEndTest, EachBrowserStartGetsItsSendersTokensAndNoOthers)
{
    // The program starts with a link: that link's browser gets this start's tokens.
    startWith({"start-C", "start-C-id"});
    instance = std::make_unique<test::ChildProcess>(builtLauncher, std::vector<std::string>{"https://own.example/"});
    EXPECT_EQ(startedWith("https://own.example/"), (Activation{"start-C", "start-C-id"}));
    ASSERT_TRUE(test::waitUntil([&] { return fs::exists(test::programSocket(machine)); }));

    const struct {
        Activation sent;
        std::string link;
    } cases[] = {
        {{"kwin-A", "host-A_TIME1"}, "https://a.example/"}, {{"kwin-B", std::nullopt}, "https://b.example/"},
        {{std::nullopt, "host-B_TIME2"}, "https://b.example/2"},
        {{}, "https://none.example/"}, // neither the program's own nor an earlier sender's
    };
    for (const auto& c : cases) {
        startWith(c.sent);
        EXPECT_EQ(test::run(sender.string(), {c.link}), 0) << c.link;
        EXPECT_EQ(startedWith(c.link), c.sent) << c.link;
    }
}

} // namespace
} // namespace quarn
