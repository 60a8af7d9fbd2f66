#include "platform/linux/LinuxSystemInfo.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarn {
namespace {

class LinuxSystemInfoTest : public ::testing::Test {
protected:
    LinuxSystemInfo info() const
    {
        return LinuxSystemInfo({dir.path() / "etc" / "os-release", dir.path() / "usr" / "lib" / "os-release"},
            dir.path() / "product_name");
    }

    test::TempDir dir;
};

TEST_F(LinuxSystemInfoTest, NamesTheSystemFromOsRelease)
{
    struct Case {
        std::string osRelease;
        std::string expected;
        std::string distribution; // the name alone
    };
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
            "Debian GNU/Linux 12 (bookworm)", "Debian GNU/Linux"},
        // Without a pretty name: the name and the version.
        {"# made by hand\n\nNAME=Fedora\nVERSION_ID=40\n", "Fedora 40", "Fedora"},
        {"NAME='Arch Linux'\nPRETTY_NAME=\"\"\n", "Arch Linux", "Arch Linux"},
        // Shell quoting: escapes in double quotes, none in single quotes.
        {"PRETTY_NAME=\"A \\\"quoted\\\" \\$name\"\n", "A \"quoted\" $name", "Linux"},
        {"PRETTY_NAME='C:\\\\'\n", "C:\\\\", "Linux"},
        // What os-release says a system that says nothing is called.
        {"ID=unknown\nVERSION_ID=1.0\n", "Linux 1.0", "Linux"},
        {"NAME=Bad\xff\n", "Bad\xEF\xBF\xBD", "Bad\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        dir.write("etc/os-release", c.osRelease);
        EXPECT_EQ(info().systemName(), c.expected) << c.osRelease;
        EXPECT_EQ(info().distributionName(), c.distribution) << c.osRelease;
    }
}

TEST_F(LinuxSystemInfoTest, ReadsTheVendorFileOnlyWithoutTheSystemsOwn)
{
    EXPECT_EQ(info().systemName(), "Linux");
    dir.write("usr/lib/os-release", "PRETTY_NAME=\"Vendor 1\"\n");
    EXPECT_EQ(info().systemName(), "Vendor 1");
    dir.write("etc/os-release", "NAME=Local\n");
    EXPECT_EQ(info().systemName(), "Local");
}

TEST_F(LinuxSystemInfoTest, NamesTheMachineFromTheFirmware)
{
    EXPECT_EQ(info().machineModel(), "");
    const std::pair<std::string, std::string> cases[] = {
        {"ThinkPad X1 Carbon Gen 11\n", "ThinkPad X1 Carbon Gen 11"},
        {"  Padded  \n", "Padded"},
        {std::string("Cut\0here\n", 9), "Cut"},
        {"Model \xc3\n", "Model \xEF\xBF\xBD"},
    };
    for (const auto& [content, expected] : cases) {
        dir.write("product_name", content);
        EXPECT_EQ(info().machineModel(), expected);
    }
}

} // namespace
} // namespace quarn
