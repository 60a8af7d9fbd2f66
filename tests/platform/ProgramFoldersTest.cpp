#include "platform/ProgramFolders.h"

#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;

TEST(ProgramFoldersTest, EachBuildHasItsFolderInEachBaseDirectory)
{
    const test::ThrowawayMachine machine;
    const struct {
        const char* bundleID;
        const char* name;
    } builds[] = {
        {"app.quarn.Quarn", "quarn"},
        {"app.quarn.Quarn.debug", "quarn-debug"},
        {"app.quarn.Quarn.Debug", "quarn"},
        {"app.quarn.Quarn.debug.helper", "quarn"},
        {"org.example.debug", "quarn"},
        {"", "quarn"},
    };
    for (const auto& build : builds) {
        EXPECT_EQ(ProgramFolders::of(build.bundleID),
            (ProgramFolders{
                machine.configHome() / build.name, machine.stateHome() / build.name, machine.cacheHome() / build.name}))
            << build.bundleID;
    }
    EXPECT_TRUE(fs::is_empty(machine.configHome())); // nothing is made
}

TEST(ProgramFoldersTest, WithoutUsableBaseDirectoriesTheHomesDefaultsServe)
{
    test::ThrowawayMachine machine;
    machine.setEnv("XDG_CONFIG_HOME", std::nullopt);
    machine.setEnv("XDG_STATE_HOME", "relative/state");
    machine.setEnv("XDG_CACHE_HOME", "");
    EXPECT_EQ(ProgramFolders::of("app.quarn.Quarn"),
        (ProgramFolders{
            machine.home() / ".config/quarn", machine.home() / ".local/state/quarn", machine.home() / ".cache/quarn"}));
    const fs::path elsewhere = machine.scratch() / "state";
    machine.setEnv("XDG_STATE_HOME", elsewhere.string());
    EXPECT_EQ(ProgramFolders::of("app.quarn.Quarn").state, elsewhere / "quarn");

    // Started without a home folder in its environment: the account's.
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    machine.setEnv("HOME", std::nullopt);
    EXPECT_EQ(ProgramFolders::home(), fs::path(account->pw_dir));
    EXPECT_EQ(ProgramFolders::of("app.quarn.Quarn").config, fs::path(account->pw_dir) / ".config/quarn");
}

} // namespace
} // namespace quarn
