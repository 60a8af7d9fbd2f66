#include "core/ProfileLaunch.h"

#include "core/FirefoxInstall.h"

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
    // An empty home folder, so the Linux locations hold nothing.
    ProfileLaunch::UserFolders folders() const
    {
        return {.home = m_home.path(), .configHome = m_home.path() / ".config", .appSupport = appSupport()};
    }

    std::optional<Plan> plan(
        const char* url, Target target, const char* appPath, bool newWindow = false, bool bringForward = true) const
    {
        return ProfileLaunch::plan(link(url), target, appPath, newWindow, bringForward, folders());
    }

    test::TempDir m_dir;
    test::TempDir m_home;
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

// The links open as tabs in their order, in one window: a running Firefox
// opens the links after the one its -new-tab names in another window.
TEST_F(ProfileLaunchTest, PlansDifferingOnlyInTheirLinkJoinIntoOneLaunch)
{
    const Args links{"https://a.example/1", "https://a.example/2", "https://a.example/3"};
    const struct {
        Target target;
        const char* appPath;
        bool newWindow;
        Args expected;
    } cases[] = {
        {{firefox, "Work"}, firefoxApp, false,
            {"-gna", firefoxApp, "--args", "-P", "Work", links[0], links[1], links[2]}},
        {{firefox, std::nullopt}, firefoxApp, true,
            {"-gna", firefoxApp, "--args", "-new-window", links[0], links[1], links[2]}},
        {{chrome, "Profile 1"}, chromeApp, false,
            {"-gna", chromeApp, "--args", "--profile-directory=Profile 1", links[0], links[1], links[2]}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appPath + std::string(c.newWindow ? " new window" : ""));
        const auto one = plan(links[0].c_str(), c.target, c.appPath, c.newWindow, false);
        ASSERT_TRUE(one);
        const Args options(one->arguments.begin(), one->arguments.end() - 1);
        EXPECT_EQ(ProfileLaunch::joined(options, links), c.expected);
        EXPECT_EQ(ProfileLaunch::joined(options, {links[0]}), one->arguments);
    }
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
    EXPECT_EQ(ProfileLaunch::profiles(known.at(chrome), folders()),
        (std::vector<BrowserProfile>{{"Default", "Me", false}, {"Profile 1", "Work", true}}));
    EXPECT_EQ(ProfileLaunch::profiles(known.at("org.mozilla.nightly"), folders()),
        (std::vector<BrowserProfile>{
            {"Work", "Work", false}, {"Indented", "Indented", false}, {"Trailing", "Trailing", false}}));

    // Missing, unreadable or malformed stores give none; an empty profiles.ini lists nothing.
    EXPECT_EQ(ProfileLaunch::profiles(known.at("com.brave.Browser"), folders()), std::nullopt);
    std::filesystem::create_directories(appSupport() / "Vivaldi/Local State");
    EXPECT_EQ(ProfileLaunch::profiles(known.at("com.vivaldi.Vivaldi"), folders()), std::nullopt);
    m_dir.write("Microsoft Edge/Local State", "{\"profile\": {\"info_cache\": {\"\xc0\": {}}}}");
    EXPECT_EQ(ProfileLaunch::profiles(known.at("com.microsoft.edgemac"), folders()), std::nullopt);
    m_dir.write("Firefox/profiles.ini", "");
    EXPECT_EQ(ProfileLaunch::profiles(known.at(firefox), folders()), std::vector<BrowserProfile>{});
    m_dir.write("Firefox/profiles.ini", "[Profile0]\nName=\xff\n");
    EXPECT_EQ(ProfileLaunch::profiles(known.at(firefox), folders()), std::nullopt);

    EXPECT_EQ(ProfileLaunch::profiles({"x", BrowserFamily::chromium, "no-such-key"}, folders()), std::nullopt);
    EXPECT_EQ(ProfileLaunch::root({"x", BrowserFamily::chromium, "no-such-key"}, folders()), std::nullopt);
    EXPECT_EQ(
        ProfileLaunch::root(known.at("com.brave.Browser"), folders()), appSupport() / "BraveSoftware/Brave-Browser");
}

TEST_F(ProfileLaunchTest, LinuxLocationsComeBeforeApplicationSupport)
{
    using enum ProfileLaunch::LinuxFolder::Base;
    const struct {
        const char* browser;
        std::vector<ProfileLaunch::LinuxFolder> present; // made in this order
        std::optional<ProfileLaunch::LinuxFolder> expected; // none: the Application Support folder
    } cases[] = {
        {chrome, {}, std::nullopt},
        {chrome, {{configHome, "google-chrome"}}, ProfileLaunch::LinuxFolder{configHome, "google-chrome"}},
        // The configuration home is followed, not ~/.config.
        {chrome, {{home, ".config/google-chrome"}}, std::nullopt},
        {"com.google.Chrome.canary", {{configHome, "google-chrome-unstable"}},
            ProfileLaunch::LinuxFolder{configHome, "google-chrome-unstable"}},
        {"org.chromium.Chromium", {{home, "snap/chromium/common/chromium"}},
            ProfileLaunch::LinuxFolder{home, "snap/chromium/common/chromium"}},
        {"org.chromium.Chromium",
            {{home, "snap/chromium/common/chromium"}, {home, ".var/app/org.chromium.Chromium/config/chromium"},
                {configHome, "chromium"}},
            ProfileLaunch::LinuxFolder{configHome, "chromium"}},
        {"com.microsoft.edgemac", {{home, ".var/app/com.microsoft.Edge/config/microsoft-edge"}},
            ProfileLaunch::LinuxFolder{home, ".var/app/com.microsoft.Edge/config/microsoft-edge"}},
        {"com.brave.Browser", {{configHome, "BraveSoftware/Brave-Browser"}},
            ProfileLaunch::LinuxFolder{configHome, "BraveSoftware/Brave-Browser"}},
        {"com.vivaldi.Vivaldi", {{configHome, "vivaldi"}}, ProfileLaunch::LinuxFolder{configHome, "vivaldi"}},
        // Firefox keeps ~/.mozilla/firefox while it exists, whatever the configuration home holds.
        {firefox, {{configHome, "mozilla/firefox"}}, ProfileLaunch::LinuxFolder{configHome, "mozilla/firefox"}},
        {"org.mozilla.nightly", {{configHome, "mozilla/firefox"}, {home, ".mozilla/firefox"}},
            ProfileLaunch::LinuxFolder{home, ".mozilla/firefox"}},
        {firefox, {{home, ".var/app/org.mozilla.firefox/.mozilla/firefox"}},
            ProfileLaunch::LinuxFolder{home, ".var/app/org.mozilla.firefox/.mozilla/firefox"}},
        {firefox, {{home, "snap/firefox/common/.mozilla/firefox"}},
            ProfileLaunch::LinuxFolder{home, "snap/firefox/common/.mozilla/firefox"}},
    };
    for (const auto& c : cases) {
        const test::TempDir home;
        const ProfileLaunch::UserFolders places{home.path(), home.path() / "xdg", appSupport()};
        const auto at = [&](const ProfileLaunch::LinuxFolder& folder) {
            return (folder.base == configHome ? places.configHome : places.home) / folder.path;
        };
        for (const auto& folder : c.present)
            std::filesystem::create_directories(at(folder));
        const BrowserInfo& browser = Browsers::known().at(c.browser);
        EXPECT_EQ(ProfileLaunch::root(browser, places),
            c.expected ? at(*c.expected) : appSupport() / ProfileLaunch::folders().at(browser.key))
            << c.browser << " " << (c.present.empty() ? "" : c.present.back().path);
    }
}

// The stores as Debian's Chromium and Firefox ESR write them: Chromium's
// "Local State" in the configuration home, Firefox's profiles.ini with
// paths relative to its folder and the installation's default profile.
TEST_F(ProfileLaunchTest, ReadsAndOpensTheStoresOfLinuxBrowsers)
{
    const auto places = folders();
    m_home.write(".config/chromium/Local State",
        R"({"legacy":{"profile":{"name":{"migrated":true}}},"local":{"password_hash_data_list":[]},"profile":{)"
        R"("info_cache":{"Default":{"active_time":1797289028.251655,"avatar_icon":"chrome://theme/IDR_PROFILE_)"
        R"(AVATAR_26","background_apps":false,"default_avatar_fill_color":-2890755,"default_avatar_stroke_color":)"
        R"(-16166200,"force_signin_profile_locked":false,"gaia_id":"","is_consented_primary_account":false,"is_)"
        R"(ephemeral":false,"is_using_default_avatar":true,"is_using_default_name":true,"managed_user_id":"",)"
        R"("metrics_bucket_index":1,"name":"Your Chromium","profile_color_seed":-16033840,"profile_highlight_)"
        R"(color":-2890755,"signin.with_credential_provider":false,"user_name":""},"Profile 1":{"active_time":)"
        R"(1797289030.701232,"ai_subscription_tier":0,"avatar_icon":"chrome://theme/IDR_PROFILE_AVATAR_26",)"
        R"("background_apps":false,"default_avatar_fill_color":-2890755,"default_avatar_stroke_color":-16166200,)"
        R"("enterprise_label":"","force_signin_profile_locked":false,"gaia_given_name":"","gaia_id":"","gaia_)"
        R"(name":"","hosted_domain":"","is_consented_primary_account":false,"is_ephemeral":false,"is_glic_)"
        R"(eligible":false,"is_managed":0,"is_using_default_avatar":true,"is_using_default_name":false,)"
        R"("managed_user_id":"","metrics_bucket_index":2,"name":"Work","profile_color_seed":-16033840,"profile_)"
        R"(highlight_color":-2890755,"signin.with_credential_provider":false,"user_name":""}},"last_active_)"
        R"(profiles":[],"last_used":"Default","metrics":{"next_bucket_index":3},"profile_counts_reported":)"
        R"("13441762628157308","profiles_order":["Default","Profile 1"]},"subresource_filter":{"ruleset_)"
        R"(version":{"checksum":0,"content":"","format":0}}})");
    std::filesystem::create_directories(m_home.path() / ".config/chromium/Default");
    std::filesystem::create_directories(m_home.path() / ".config/chromium/Profile 1");
    m_home.write(".config/mozilla/firefox/profiles.ini",
        "[Profile2]\nName=Work\nIsRelative=1\nPath=k2x8wq1d.Work\n\n"
        "[Profile1]\nName=default\nIsRelative=1\nPath=8cddnuhr.default\nDefault=1\n\n"
        "[Profile0]\nName=default-esr\nIsRelative=1\nPath=4da250xk.default-esr\n\n"
        "[General]\nStartWithLastProfile=1\nVersion=2\n\n"
        "[Install3B6073811A6ABF12]\nDefault=4da250xk.default-esr\nLocked=1\n");
    // Stores left in Application Support are not read while the Linux ones exist.
    m_dir.write("Chromium/Local State", R"({"profile": {"info_cache": {"Default": {"name": "Old"}}}})");

    const auto& known = Browsers::known();
    EXPECT_EQ(ProfileLaunch::profiles(known.at("org.chromium.Chromium"), places),
        (std::vector<BrowserProfile>{{"Profile 1", "Work", false}, {"Default", "Your Chromium", true}}));
    EXPECT_EQ(ProfileLaunch::profiles(known.at(firefox), places, {"3B6073811A6ABF12"}),
        (std::vector<BrowserProfile>{
            {"Work", "Work", false}, {"default", "default", false}, {"default-esr", "default-esr", true}}));

    const char* const chromiumApp = "/home/u/.local/share/Quarn/Chromium.app";
    EXPECT_EQ(ProfileLaunch::plan(
                  link("https://a.example/"), {"org.chromium.Chromium", "Profile 1"}, chromiumApp, false, true, places),
        Plan::open({"-na", chromiumApp, "--args", "--profile-directory=Profile 1", "https://a.example/"}));
    EXPECT_EQ(ProfileLaunch::plan(
                  link("https://a.example/"), {"org.chromium.Chromium", "Profile 2"}, chromiumApp, false, true, places),
        Plan::profileMissing());
    EXPECT_EQ(plan("https://a.example/", {firefox, "Work"}, firefoxApp),
        Plan::open({"-na", firefoxApp, "--args", "-P", "Work", "-new-tab", "https://a.example/"}));
}

// The browser keys its installation by the folder its program really lies
// in, as the packages link it from /usr/bin.
TEST(ProfileLaunchInstallKeyTest, FollowsLinksToTheProgram)
{
    test::TempDir root;
    root.write("usr/lib/firefox-esr/firefox-esr", "");
    std::filesystem::create_directories(root.path() / "usr/bin");
    std::filesystem::create_symlink("../lib/firefox-esr/firefox-esr", root.path() / "usr/bin/firefox-esr");
    const auto folder = std::filesystem::canonical(root.path() / "usr/lib/firefox-esr").string();
    EXPECT_EQ(ProfileLaunch::installKey(root.path() / "usr/bin/firefox-esr"), FirefoxInstall::key(folder));
    EXPECT_NE(ProfileLaunch::installKey(root.path() / "usr/bin/firefox-esr"),
        FirefoxInstall::key((root.path() / "usr/bin").string()));
    EXPECT_EQ(ProfileLaunch::installKey(root.path() / "usr/bin/missing"), std::nullopt);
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

TEST(ProfileLaunchUserFoldersTest, FollowHomeAndConfigurationHome)
{
    test::TempDir home;
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    };
    const auto oldHome = saved("HOME");
    const auto oldConfig = saved("XDG_CONFIG_HOME");
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "conf").c_str(), 1);
    const auto withConfig = ProfileLaunch::userFolders();
    setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    const auto relative = ProfileLaunch::userFolders();
    restore("HOME", oldHome);
    restore("XDG_CONFIG_HOME", oldConfig);

    EXPECT_EQ(withConfig,
        (ProfileLaunch::UserFolders{
            home.path(), home.path() / "conf", home.path() / "Library" / "Application Support"}));
    EXPECT_EQ(relative.configHome, home.path() / ".config");
}

} // namespace
} // namespace quarn
