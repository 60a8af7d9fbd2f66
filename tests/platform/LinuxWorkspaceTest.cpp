#include "platform/linux/LinuxWorkspace.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::ThrowawayMachine;

class LinuxWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override { test::coreApplication(); }

    ThrowawayMachine machine;
    LinuxWorkspace workspace;
};

TEST_F(LinuxWorkspaceTest, StartsTheAppWithTheLink)
{
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    const std::string link = "https://example.com/a b?q=1&r=$HOME#'x'";
    ASSERT_TRUE(workspace.openWithApp(link, browser.string(), true));
    const auto record = ThrowawayMachine::waitForRecord(browser);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, std::vector<std::string>{link});
}

TEST_F(LinuxWorkspaceTest, FailsForWhatCannotStart)
{
    const auto broken = machine.makeApp(
        {.name = "Broken", .identifier = "com.example.broken", .script = "#!/nonexistent/interpreter\n"});
    const auto hollow = machine.makeApp({.name = "Hollow", .identifier = "com.example.hollow"});
    fs::remove(hollow / "Contents/MacOS/Hollow");
    const auto nameless
        = machine.makeApp({.name = "Nameless", .identifier = "com.example.nameless", .executable = ".."});

    for (const auto& location : {broken, hollow, nameless, machine.scratch() / "Missing.app", machine.scratch()})
        EXPECT_FALSE(workspace.openWithApp("https://example.com/", location.string(), false)) << location;
}

TEST_F(LinuxWorkspaceTest, HandsLinksForTheDefaultAppToXdgOpen)
{
    const auto bin = machine.scratch() / "bin";
    const auto record = machine.scratch() / "xdg-open.record";
    machine.writeExecutable(bin / "xdg-open",
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + test::shellQuoted(record.string() + ".part") + " && mv "
            + test::shellQuoted(record.string() + ".part") + " " + test::shellQuoted(record.string()) + "\n");
    machine.setEnv("PATH", bin.string() + ":" + std::getenv("PATH"));

    ASSERT_TRUE(workspace.openWithDefaultApp("mailto:someone@example.com;x"));
    ASSERT_TRUE(test::processEventsUntil([&] { return fs::exists(record); }));
    std::ifstream in(record);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "mailto:someone@example.com;x");
}

TEST_F(LinuxWorkspaceTest, TerminateEndsTheEventLoop)
{
    QTimer::singleShot(0, [this] { workspace.terminate(); });
    QTimer bound; // should quitting not work
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    bound.start(10000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

} // namespace
} // namespace quarn
