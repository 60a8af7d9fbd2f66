#include "core/ProfileLaunch.h"

#include "support/CorePrinters.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace quarn {
namespace {

using Plan = ProfileLaunch::Plan;
using Args = std::vector<std::string>;

const char* const chrome = "com.google.Chrome";
const char* const firefox = "org.mozilla.firefox";
const char* const chromeApp = "/Applications/Google Chrome.app";
const char* const firefoxApp = "/Applications/Firefox.app";

Url link(const char* text)
{
    return Url::parse(text).value();
}

// A temporary Application Support folder with a Chrome profile folder
// "Profile 1", a plain file where "Profile 2" would be, and a Firefox store.
class ProfileLaunchTest : public ::testing::Test {
protected:
    ProfileLaunchTest()
    {
        std::filesystem::create_directories(appSupport() / "Google/Chrome/Profile 1");
        m_dir.write("Google/Chrome/Profile 2", "");
        m_dir.write("Firefox/profiles.ini",
            "[Profile0]\r\nName=Work\r\nPath=Profiles/w\r\n[Profile1]\r\n  Name=Indented\r\n[Profile2]\r\n"
            "Name=Trailing  \r\n");
    }

    const std::filesystem::path& appSupport() const { return m_dir.path(); }

    std::optional<Plan> plan(
        const char* url, Target target, const char* appPath, bool newWindow = false, bool bringForward = true) const
    {
        return ProfileLaunch::plan(link(url), target, appPath, newWindow, bringForward, appSupport());
    }

    test::TempDir m_dir;
};

TEST_F(ProfileLaunchTest, NothingSpecialNeeded)
{
    // Browsers without a profile store open the ordinary way, even with a profile named.
    EXPECT_EQ(plan("https://a.example/", {"com.apple.Safari", "Work"}, "/Applications/Safari.app"), std::nullopt);
    EXPECT_EQ(plan("https://a.example/", {"com.example.Other", "Work"}, "/Applications/Other.app", true), std::nullopt);
    // No profile and no new window, whatever the link and path.
    EXPECT_EQ(plan("https://a.example/", {chrome, std::nullopt}, chromeApp), std::nullopt);
    EXPECT_EQ(plan("mailto:a@b.example", {chrome, std::nullopt}, "relative"), std::nullopt);
    EXPECT_EQ(plan("ftp://a.example/", {firefox, std::nullopt}, firefoxApp), std::nullopt);
}

TEST_F(ProfileLaunchTest, Refusals)
{
    const std::string notWeb = "the link isn\u2019t a web link";
    const std::string notApp = "the browser\u2019s path isn\u2019t an app";
    const std::string notFolder = "the profile isn\u2019t a folder name";
    const struct {
        const char* url;
        Target target;
        const char* appPath;
        std::string reason;
    } cases[] = {
        {"mailto:a@b.example", {chrome, "Profile 1"}, chromeApp, notWeb},
        {"file:///tmp/x.html", {firefox, "Work"}, firefoxApp, notWeb},
        // The link is judged before the path.
        {"mailto:a@b.example", {chrome, "Profile 1"}, "Chrome.app", notWeb},
        {"https://a.example/", {chrome, "Profile 1"}, "Applications/Google Chrome.app", notApp},
        {"https://a.example/", {chrome, "Profile 1"}, "/Applications/Google Chrome", notApp},
        {"https://a.example/", {chrome, "Profile 1"}, "/Applications/Google Chrome.APP", notApp},
        {"https://a.example/", {firefox, "Work"}, "", notApp},
        // Profile ids that would lead out of the store, refused before any disk access.
        {"https://a.example/", {chrome, ""}, chromeApp, notFolder},
        {"https://a.example/", {chrome, "../x"}, chromeApp, notFolder},
        {"https://a.example/", {chrome, "Profile 1/"}, chromeApp, notFolder},
        {"https://a.example/", {chrome, ".."}, chromeApp, notFolder},
        {"https://a.example/", {chrome, ".hidden"}, chromeApp, notFolder},
        // An argument would end at the NUL and name the existing "Profile 1".
        {"https://a.example/", {chrome, std::string("Profile 1\0x", 11)}, chromeApp, notFolder},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plan(c.url, c.target, c.appPath), Plan::refused(c.reason)) << c.url << " " << c.appPath;
}

TEST_F(ProfileLaunchTest, ProfileMissing)
{
    m_dir.write("Google/Chrome Beta/Local State", "{}");
    const Target cases[] = {
        {chrome, "Profile 3"}, // no folder
        {chrome, "Profile 2"}, // a plain file
        {chrome, "profile 1"}, // folder names are case-sensitive here
        {"com.google.Chrome.beta", "Profile 1"}, // another browser's store
        {firefox, "Personal"},
        {firefox, "work"},
        {firefox, "Indented"}, // listed by the parser, but not as a "Name=" line
        {firefox, "Trailing"},
        {firefox, ""},
    };
    for (const auto& target : cases)
        EXPECT_EQ(plan("https://a.example/", target, "/Applications/Browser.app"), Plan::profileMissing())
            << *target.profile;

    // Without profiles.ini, or with one that is not UTF-8, no Firefox-family profile exists.
    m_dir.write("Firefox/profiles.ini", "[Profile0]\nName=Work\nName=W\xff\n");
    EXPECT_EQ(plan("https://a.example/", {firefox, "Work"}, firefoxApp), Plan::profileMissing());
    std::filesystem::remove(appSupport() / "Firefox/profiles.ini");
    EXPECT_EQ(plan("https://a.example/", {"org.mozilla.nightly", "Work"}, firefoxApp), Plan::profileMissing());
}

TEST_F(ProfileLaunchTest, ArgumentLists)
{
    const struct {
        const char* url;
        Target target;
        const char* appPath;
        bool newWindow;
        bool bringForward;
        Args expected;
    } cases[] = {
        {"https://a.example/x?y=1#z", {chrome, std::nullopt}, chromeApp, true, true,
            {"-na", chromeApp, "--args", "--new-window", "https://a.example/x?y=1#z"}},
        {"HTTPS://a.example/", {chrome, "Profile 1"}, chromeApp, false, true,
            {"-na", chromeApp, "--args", "--profile-directory=Profile 1", "HTTPS://a.example/"}},
        {"http://a.example/", {chrome, "Profile 1"}, chromeApp, true, false,
            {"-gna", chromeApp, "--args", "--profile-directory=Profile 1", "--new-window", "http://a.example/"}},
        {"https://a.example/", {firefox, "Work"}, firefoxApp, false, false,
            {"-gna", firefoxApp, "--args", "-P", "Work", "-new-tab", "https://a.example/"}},
        // The three Firefox-family browsers share one store.
        {"https://a.example/", {"org.mozilla.firefoxdeveloperedition", "Work"}, "/Applications/Dev.app", true, true,
            {"-na", "/Applications/Dev.app", "--args", "-P", "Work", "-new-window", "https://a.example/"}},
        {"https://a.example/", {firefox, std::nullopt}, firefoxApp, true, false,
            {"-gna", firefoxApp, "--args", "-new-window", "https://a.example/"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plan(c.url, c.target, c.appPath, c.newWindow, c.bringForward), Plan::open(c.expected)) << c.url;
}

TEST_F(ProfileLaunchTest, FirefoxWithoutProfileReadsNoStore)
{
    // A store that could not be read must not stop a plain new window.
    std::filesystem::remove(appSupport() / "Firefox/profiles.ini");
    std::filesystem::create_directories(appSupport() / "Firefox/profiles.ini");
    EXPECT_EQ(plan("https://a.example/", {"org.mozilla.nightly", std::nullopt}, firefoxApp, true, true),
        Plan::open({"-na", firefoxApp, "--args", "-new-window", "https://a.example/"}));
}

TEST_F(ProfileLaunchTest, ReadsProfileLists)
{
    const auto& known = Browsers::known();
    m_dir.write("Google/Chrome/Local State",
        R"({"profile": {"last_used": "Profile 1", "info_cache": {"Default": {"name": "Me"}, "Profile 1": {"name": "Work"}}}})");
    EXPECT_EQ(ProfileLaunch::profiles(known.at(chrome), appSupport()),
        (std::vector<BrowserProfile>{{"Default", "Me", false}, {"Profile 1", "Work", true}}));
    EXPECT_EQ(ProfileLaunch::profiles(known.at("org.mozilla.nightly"), appSupport()),
        (std::vector<BrowserProfile>{
            {"Work", "Work", false}, {"Indented", "Indented", false}, {"Trailing", "Trailing", false}}));

    // Missing, unreadable or malformed stores give none; an empty profiles.ini lists nothing.
    EXPECT_EQ(ProfileLaunch::profiles(known.at("com.brave.Browser"), appSupport()), std::nullopt);
    std::filesystem::create_directories(appSupport() / "Vivaldi/Local State");
    EXPECT_EQ(ProfileLaunch::profiles(known.at("com.vivaldi.Vivaldi"), appSupport()), std::nullopt);
    m_dir.write("Microsoft Edge/Local State", "{\"profile\": {\"info_cache\": {\"\xc0\": {}}}}");
    EXPECT_EQ(ProfileLaunch::profiles(known.at("com.microsoft.edgemac"), appSupport()), std::nullopt);
    m_dir.write("Firefox/profiles.ini", "");
    EXPECT_EQ(ProfileLaunch::profiles(known.at(firefox), appSupport()), std::vector<BrowserProfile>{});
    m_dir.write("Firefox/profiles.ini", "[Profile0]\nName=\xff\n");
    EXPECT_EQ(ProfileLaunch::profiles(known.at(firefox), appSupport()), std::nullopt);

    EXPECT_EQ(ProfileLaunch::profiles({"x", BrowserFamily::chromium, "no-such-key"}, appSupport()), std::nullopt);
    EXPECT_EQ(ProfileLaunch::root({"x", BrowserFamily::chromium, "no-such-key"}, appSupport()), std::nullopt);
    EXPECT_EQ(
        ProfileLaunch::root(known.at("com.brave.Browser"), appSupport()), appSupport() / "BraveSoftware/Brave-Browser");
}

TEST(ProfileLaunchAppSupportTest, FollowsHome)
{
    test::TempDir home;
    const char* old = std::getenv("HOME");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("HOME", home.path().c_str(), 1);
    const auto appSupport = ProfileLaunch::appSupport();
    if (saved)
        setenv("HOME", saved->c_str(), 1);
    else
        unsetenv("HOME");
    EXPECT_EQ(appSupport, home.path() / "Library" / "Application Support");
}

} // namespace
} // namespace quarn
