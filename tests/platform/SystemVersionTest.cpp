#include "platform/SystemVersion.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(SystemVersionTest, ReadsTheDistributionsVersion)
{
    const struct {
        const char* text;
        SystemVersion version;
    } cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n", {12, 0, 0}},
        {"VERSION_ID=22.04\n", {22, 4, 0}},
        {"VERSION_ID='3.18.4'\r\n", {3, 18, 4}},
        {"VERSION_ID=\"1.2.3.4\"", {1, 2, 3}},
        {"VERSION_ID=\"40-beta\"", {40, 0, 0}},
        {"VERSION_ID=\"12.x\"", {12, 0, 0}},
        {"VERSION_ID=1\nVERSION_ID=2\n", {2, 0, 0}},
        {"NAME=\"Rolling\"\nBUILD_ID=rolling\n", {0, 0, 0}},
        {"VERSION_ID=\"\"", {0, 0, 0}},
        {"VERSION_ID=\"-1\"", {0, 0, 0}},
        {"VERSION_ID=\"99999999999999999999\"", {0, 0, 0}},
        {"# VERSION_ID=12\n VERSION_ID=13\n", {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const auto version = OperatingSystem::parseOsRelease(c.text);
        EXPECT_EQ(version, c.version) << c.text;
    }

    test::TempDir dir;
    EXPECT_EQ(OperatingSystem::readOsRelease(dir.write("os-release", "ID=debian\nVERSION_ID=\"12\"\n")),
        (SystemVersion{12, 0, 0}));
    EXPECT_EQ(OperatingSystem::readOsRelease(dir.path() / "missing"), SystemVersion{});
}

} // namespace
} // namespace quarn
