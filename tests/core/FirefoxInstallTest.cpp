#include "core/FirefoxInstall.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// The section names real Firefox ESR 153 wrote into a fresh profiles.ini
// when run from each folder: paths of each length the hash treats apart.
TEST(FirefoxInstallTest, KeysAreThoseTheBrowserWrites)
{
    const struct {
        const char* folder;
        std::optional<std::string> key;
    } cases[] = {
        {"/usr/lib/firefox", "4F96D1932A9F858E"},
        {"/usr/lib/firefox-esr", "3B6073811A6ABF12"},
        {"/tmp/wtn-a-rather-long-installation-folder-name-for-a-test/firefox-esr-copy-with-a-long-name",
            "EED4A456CC0B0C0D"},
        {"/opt/f\xff", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirefoxInstall::key(c.folder), c.key) << c.folder;
}

} // namespace
} // namespace quarn
