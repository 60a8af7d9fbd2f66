#include "app/AppDelegate.h"

#include "support/DiskFiles.h"
#include "support/ModelHarness.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace quarn {
namespace {

constexpr const char* mailID = "com.example.mail";
constexpr ProcessID mailPID = 501;

// Records the handler the delegate installs, and what had happened by then.
class FakeIncomingLinks : public IncomingLinks {
public:
    explicit FakeIncomingLinks(const test::ModelHarness& harness)
        : m_harness(harness)
    {
    }

    void install(Handler installed) override
    {
        ++installs;
        handler = std::move(installed);
        modelRunning = AppModel::current() != nullptr;
        registered = m_harness.launchServices.registered;
    }

    std::optional<Handler> handler;
    int installs = 0;
    bool modelRunning = false;
    std::vector<std::string> registered;

private:
    const test::ModelHarness& m_harness;
};

class AppDelegateTest : public ::testing::Test {
protected:
    AppDelegateTest()
    {
        h.setDefaultBrowser(true);
        browser = h.makeBrowser("Browser", "com.example.browser").string();
        h.makeBrowser("Safari", "com.apple.Safari");
        h.writeRules(R"({"version": 1, "rules": [{"id": "R1", "from": "com.example.mail",
            "match": {"kind": "any"}, "open": {"app": "com.example.browser"}}]})");
        const auto mail = h.machine.makeApp({.name = "Mail", .identifier = mailID});
        h.processes.applications[mailPID] = {mailPID, mail.string(), mailID};
        h.processes.parents[mailPID] = 1;
        delegate = std::make_unique<AppDelegate>(h.platform, links, h.windows.windows, h.notifier);
    }

    std::size_t journalSize() const { return delegate->model().journal().entries(Date{}).size(); }

    test::ModelHarness h;
    FakeIncomingLinks links{h};
    std::string browser;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, TheModelStartsAndTheBundleIsRegisteredBeforeLinksAreTaken)
{
    EXPECT_EQ(AppModel::current(), nullptr); // made, not started
    delegate->applicationWillFinishLaunching();
    EXPECT_EQ(AppModel::current(), &delegate->model());
    EXPECT_EQ(links.installs, 1);
    EXPECT_TRUE(links.modelRunning);
    EXPECT_EQ(links.registered, std::vector<std::string>{h.quarnBundle.string()});
    EXPECT_EQ(delegate->model().rules().rules.size(), 1u);
}

TEST_F(AppDelegateTest, ALinkGoesToTheModelFromTheSendersAppAndAnythingElseLeavesNoTrace)
{
    delegate->applicationWillFinishLaunching();
    const std::size_t before = journalSize(); // the start may have journaled problems
    h.log.clear();

    for (const char* text : {"", "not a link", "https://bad host.example/", "\xff://x"})
        links.handler->getURL(text, mailPID);
    EXPECT_EQ(journalSize(), before);
    EXPECT_TRUE(h.log.lines().empty());
    EXPECT_TRUE(delegate->model().recentLinks().empty());
    EXPECT_TRUE(h.workspace.opens.empty());

    links.handler->getURL("https://example.com/a", mailPID);
    ASSERT_EQ(delegate->model().recentLinks().size(), 1u);
    EXPECT_EQ(delegate->model().recentLinks().front().source, Source::app(mailID));
    EXPECT_EQ(journalSize(), before + 1);
    ASSERT_EQ(h.workspace.opens.size(), 1u);
    EXPECT_EQ(h.workspace.opens[0].appLocation, browser);

    // A sender that tells nothing: the frontmost app, and otherwise no source.
    links.handler->getURL("https://example.com/b", 0);
    EXPECT_EQ(delegate->model().recentLinks().front().source, Source::unknown());
}

TEST_F(AppDelegateTest, TheRestOfTheLaunchWaitsForTheMoveOffer)
{
    h.windows.moveOffer.offers = true;
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(h.windows.moveOffer.runs, 1);
    EXPECT_EQ(h.windows.onboarding.calls, 0);

    h.windows.moveOffer.decline();
    EXPECT_EQ(h.windows.onboarding.calls, 1);
    EXPECT_TRUE(h.windows.settings.shown.empty());
}

TEST_F(AppDelegateTest, WithoutAnOfferOnboardingAndTheSettingsAfterAnUpdateFollowAtOnce)
{
    h.defaults.set(Updater::reopenAfterUpdateKey, true);
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(h.windows.onboarding.calls, 1);
    EXPECT_EQ(h.windows.settings.shown, std::vector<std::optional<SettingsPage>>{SettingsPage::general});
    EXPECT_FALSE(h.defaults.object(Updater::reopenAfterUpdateKey));
}

TEST_F(AppDelegateTest, ReopeningShowsTheSettingsOnTheirLastPage)
{
    delegate->applicationWillFinishLaunching();
    EXPECT_FALSE(delegate->applicationShouldHandleReopen(false));
    links.handler->reopen();
    EXPECT_EQ(h.windows.settings.shown, (std::vector<std::optional<SettingsPage>>{std::nullopt, std::nullopt}));
}

TEST_F(AppDelegateTest, QuittingWritesCountsWhoseSaveWasStillWaiting)
{
    delegate->applicationWillFinishLaunching();
    const fs::path counts = h.folder() / "counts.json";
    fs::remove(counts);
    links.handler->getURL("https://example.com/a", mailPID);
    EXPECT_FALSE(fs::exists(counts)); // saved 2 s later
    delegate->applicationWillTerminate();
    const std::string text = test::readFile(counts);
    EXPECT_NE(text.find("\"R1\":1"), std::string::npos) << text;
}

} // namespace
} // namespace quarn
