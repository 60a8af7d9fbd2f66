#include "app/AppDelegate.h"

#include "platform/linux/xdg/LinuxLaunchServices.h"
#include "support/DescriptorsUsedUp.h"
#include "support/DiskFiles.h"
#include "support/HeldExecutor.h"
#include "support/ModelHarness.h"
#include "support/QtApp.h"
#include "support/RecordedFate.h"

#include <QDBusConnection>
#include <QTimer>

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
    void finish(std::chrono::steady_clock::time_point deadline) override
    {
        finishedWith = deadline;
        if (onFinish)
            onFinish();
    }

    std::optional<Handler> handler;
    std::optional<std::chrono::steady_clock::time_point> finishedWith;
    std::function<void()> onFinish;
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
    std::vector<std::string> journalTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : delegate->model().journal().entries(Date{}))
            texts.push_back(entry.text);
        return texts;
    }
    // A link as the intake hands it on: read, with the app its sender was
    // found to be while it ran.
    IncomingLinks::Link fromMail(const std::string& text) const { return {text, mailPID, mailID}; }

    test::ModelHarness h;
    FakeIncomingLinks links{h};
    std::string browser;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, TheModelStartsBeforeLinksAreTakenAndTheBundleIsRegisteredOnceTheyAreOnTheirWay)
{
    EXPECT_EQ(AppModel::current(), nullptr); // made, not started
    delegate->applicationWillFinishLaunching();
    EXPECT_EQ(AppModel::current(), &delegate->model());
    EXPECT_EQ(links.installs, 1);
    EXPECT_TRUE(links.modelRunning);
    EXPECT_TRUE(links.registered.empty());
    EXPECT_EQ(delegate->model().rules().rules.size(), 1u);
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(h.launchServices.registered, std::vector<std::string>{h.quarnBundle.string()});
}

// Where the desktop names no browser but this program, registering notes
// the one it would choose, which reads every desktop entry: the first link
// does not wait for that.
TEST_F(AppDelegateTest, TheFirstLinkGoesBeforeTheDesktopEntriesAreReadToNoteTheBrowserFromBefore)
{
    h.machine.installDesktopEntry(
        "org.example.Notes.desktop", "[Desktop Entry]\nType=Application\nName=Notes\nExec=/bin/true %u\n");
    h.machine.installDesktopEntry("org.example.Web.desktop",
        "[Desktop Entry]\nType=Application\nName=Web\nExec=/bin/true %u\n"
        "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    LinuxLaunchServices services(QDBusConnection(QStringLiteral("none")), &h.log);
    h.platform.launchServices = &services;
    delegate = std::make_unique<AppDelegate>(h.platform, links, h.windows.windows, h.notifier);
    const auto noted = LinuxLaunchServices::previousDefaultPath();

    delegate->applicationWillFinishLaunching();
    links.handler->getURL(fromMail("https://example.com/a"), {});
    ASSERT_EQ(h.workspace.opens.size(), 1u);
    EXPECT_FALSE(fs::exists(noted));
    EXPECT_FALSE(fs::exists(LinuxLaunchServices::desktopEntryPath("app.quarn.Quarn")));

    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(test::readFile(noted), "org.example.Web.desktop\n");
    EXPECT_TRUE(fs::exists(LinuxLaunchServices::desktopEntryPath("app.quarn.Quarn")));
}

TEST_F(AppDelegateTest, ALinkGoesToTheModelFromTheAppItsSenderWasFoundToBe)
{
    delegate->applicationWillFinishLaunching();
    // The intake asks while the sender still runs...
    EXPECT_EQ(links.handler->identify(mailPID), mailID);
    // ...and a sender that tells nothing is the frontmost app, or none.
    EXPECT_EQ(links.handler->identify(0), std::nullopt);

    links.handler->getURL(fromMail("https://example.com/a"), {});
    ASSERT_EQ(delegate->model().recentLinks().size(), 1u);
    EXPECT_EQ(delegate->model().recentLinks().front().source, Source::app(mailID));
    ASSERT_EQ(h.workspace.opens.size(), 1u);
    EXPECT_EQ(h.workspace.opens[0].appLocation, browser);

    links.handler->getURL({"https://example.com/b", 0, std::nullopt}, {});
    EXPECT_EQ(delegate->model().recentLinks().front().source, Source::unknown());
}

// The links the program was started with wait for the apps they go to, not
// for the list of every browser and its profiles: that comes once they are
// on their way, or before a picker one of them asks for.
TEST_F(AppDelegateTest, TheFirstLinksGoBeforeTheBrowsersAreListed)
{
    delegate->applicationWillFinishLaunching();
    links.handler->getURL(fromMail("https://example.com/a"), {});
    ASSERT_EQ(h.workspace.opens.size(), 1u);
    EXPECT_EQ(h.workspace.opens[0].appLocation, browser);
    EXPECT_TRUE(delegate->model().browsers().empty());

    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(delegate->model().browsers().size(), 2u);
}

TEST_F(AppDelegateTest, APickerAFirstLinkAsksForHasTheBrowsers)
{
    delegate->applicationWillFinishLaunching();
    h.keyboard.hold(Modifier::shift);
    links.handler->getURL(fromMail("https://example.com/a"), {});
    ASSERT_EQ(h.windows.picker.shown.size(), 1u);
    EXPECT_EQ(delegate->model().browsers().size(), 2u);
}

TEST_F(AppDelegateTest, ABatchSentAtOnceStaysOneWhenItsSenderEndsMeanwhile)
{
    delegate->applicationWillFinishLaunching();
    h.keyboard.hold(Modifier::shift);
    // Six links in one request: the app is found as it is read.
    const auto source = links.handler->identify(mailPID);
    links.handler->getURL({"https://example.com/0", mailPID, source}, {});
    // The sender ends as soon as its launcher has the answer.
    h.processes.applications.erase(mailPID);
    h.processes.parents.erase(mailPID);
    h.keyboard.releaseAll();
    for (int i = 1; i < 6; ++i)
        links.handler->getURL({"https://example.com/" + std::to_string(i), mailPID, source}, {});

    // One picker for all six, each from the app.
    const auto& shown = h.windows.picker.shown;
    ASSERT_EQ(shown.size(), 6u);
    for (const auto& link : shown) {
        EXPECT_EQ(link.batch, shown[0].batch) << link.url;
        EXPECT_EQ(link.source, mailID) << link.url;
    }
    h.windows.picker.answer(Target{.app = "com.example.browser", .profile = std::nullopt});
    EXPECT_EQ(h.workspace.opens.size(), 6u);
}

TEST_F(AppDelegateTest, ALinkThatIsNotOpenedLeavesATraceAndAnExcerptOfItsText)
{
    delegate->applicationWillFinishLaunching();
    h.defaults.set("detailedLog", "on");
    const std::size_t before = journalSize();
    h.log.clear();

    std::string huge = "https://bad host.example/";
    while (huge.size() < 2000)
        huge += "ü";
    huge.back() = '\xff'; // half a character, and then none at all
    for (const std::string& text : {std::string("not a link"), std::string("bad\n\x1b[2Jtext"), huge})
        links.handler->dropped({text, mailPID, mailID}, IncomingLinks::Dropped::notALink);
    // One the intake took for a link that is none after all is no different,
    // and is settled: there is nothing to wait for.
    test::RecordedFate fate;
    links.handler->getURL(fromMail("https://still bad/"), fate.fate());
    EXPECT_EQ(fate.events, std::vector{test::RecordedFate::settled});
    links.handler->getURL({"", 0, std::nullopt}, {});
    links.handler->dropped({"https://long.example/üü", mailPID, mailID}, IncomingLinks::Dropped::tooLong);

    const auto texts = journalTexts();
    ASSERT_EQ(texts.size(), before + 6);
    EXPECT_EQ(texts[before], "Not a link, so not opened: “not a link” from com.example.mail");
    EXPECT_EQ(texts[before + 1], "Not a link, so not opened: “bad\uFFFD\uFFFD[2Jtext” from com.example.mail");
    const std::string& cut = texts[before + 2];
    EXPECT_TRUE(cut.starts_with("Not a link, so not opened: “https://bad host.example/üü")) << cut;
    EXPECT_TRUE(cut.ends_with("ü…” from com.example.mail")) << cut;
    EXPECT_LT(cut.size(), 400u);
    EXPECT_EQ(texts[before + 3], "Not a link, so not opened: “https://still bad/” from com.example.mail");
    EXPECT_EQ(texts[before + 4], "Not a link, so not opened: “” from unknown app");
    EXPECT_EQ(texts[before + 5],
        "Link too long for a browser (over 128 KiB), so not opened: “https://long.example/üü” from com.example.mail");
    EXPECT_TRUE(delegate->model().recentLinks().empty());
    EXPECT_TRUE(h.workspace.opens.empty());

    // The log says so (the text itself is private), and so does the detail line.
    const auto messages = h.log.messages();
    EXPECT_NE(
        std::find(messages.begin(), messages.end(), "Not a link from com.example.mail: <private>"), messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Detail: Not a link: “not a link”"), messages.end())
        << ::testing::PrintToString(messages);
}

TEST_F(AppDelegateTest, ALinkAnEarlierRunDidNotSeeThroughIsJournaledAsNotOpened)
{
    delegate->applicationWillFinishLaunching();
    const std::size_t before = journalSize();
    links.handler->dropped(fromMail("https://example.com/a?q=1"), IncomingLinks::Dropped::tooLate);
    links.handler->dropped(fromMail("https://example.com/b"), IncomingLinks::Dropped::inPicker);
    const auto entries = delegate->model().journal().entries(Date{});
    ASSERT_EQ(entries.size(), before + 2);
    EXPECT_EQ(entries[before].text, "Link from com.example.mail not opened: the program ended before it could open it");
    EXPECT_EQ(entries[before].host, "example.com");
    EXPECT_EQ(entries[before].path, "/a");
    EXPECT_EQ(entries[before + 1].text,
        "Link from com.example.mail not opened: the program ended while the picker asked where to open it");
    EXPECT_EQ(entries[before + 1].path, "/b");
    EXPECT_TRUE(h.workspace.opens.empty());
}

// An old file may leave hundreds of thousands: each is journaled, but the
// log, which the intake tells how many there were, names only the first few.
TEST_F(AppDelegateTest, ManyLinksAnEarlierRunLeftAreLoggedOnlyAFewByName)
{
    delegate->applicationWillFinishLaunching();
    const std::size_t before = journalSize();
    const auto errors = [&] {
        const auto lines = h.log.lines();
        return std::count_if(
            lines.begin(), lines.end(), [](const auto& line) { return line.level == LogLevel::error; });
    };
    const auto errorsBefore = errors();
    for (int i = 0; i < 20; ++i)
        links.handler->dropped(fromMail("https://example.com/" + std::to_string(i)),
            i % 2 ? IncomingLinks::Dropped::tooLate : IncomingLinks::Dropped::inPicker);
    links.handler->dropped(fromMail("not a link"), IncomingLinks::Dropped::tooLate);
    EXPECT_EQ(journalSize(), before + 21);
    EXPECT_EQ(errors() - errorsBefore, AppDelegate::leftLinksLogged);
}

TEST_F(AppDelegateTest, TheIntakeHearsWhenNoAppALinkCouldGoToIsInstalled)
{
    delegate->applicationWillFinishLaunching();
    ASSERT_TRUE(links.handler->canOpen);
    EXPECT_TRUE(links.handler->canOpen());

    // A rule's target is enough, and so is the fallback.
    fs::remove_all(h.machine.applications() / "Safari.app");
    EXPECT_TRUE(links.handler->canOpen());
    fs::remove_all(browser);
    h.writeRules(R"({"version": 1, "fallback": {"app": "com.example.mail"}})");
    delegate->model().reloadRules();
    EXPECT_TRUE(links.handler->canOpen());

    // Nothing but the program itself, which takes web links.
    h.writeRules(R"({"version": 1, "rules": [{"id": "R1", "from": "*", "match": {"kind": "any"},
        "open": {"app": "app.quarn.Quarn"}}]})");
    delegate->model().reloadRules();
    EXPECT_FALSE(links.handler->canOpen());
    // The link is handled all the same, and journalled as not opened.
    links.handler->getURL(fromMail("https://example.com/a"), {});
    const auto texts = journalTexts();
    EXPECT_EQ(texts.back(), "Link not opened: there is no browser to open it in");
    EXPECT_EQ(delegate->model().recentLinks().size(), 1u);
}

TEST_F(AppDelegateTest, LinksWaitForTheAppsToBeReadAgainWhenTheirReadingFailedAndGoInOrder)
{
    // The apps as the running program keeps them: read again when a folder
    // tells of a change, off the main thread.
    test::FakeScheduler scheduler;
    test::HeldExecutor reader;
    LinuxApps kept(&h.fileEvents, "app.quarn.Quarn", &scheduler, &reader);
    reader.runHeld();
    h.platform.apps = &kept;
    delegate = std::make_unique<AppDelegate>(h.platform, links, h.windows.windows, h.notifier);
    delegate->applicationWillFinishLaunching();
    ASSERT_TRUE(kept.appWithBundleID("com.example.browser"));

    // The browser is installed anew elsewhere while the program is out of
    // descriptors: the reading fails, and is tried again a second later.
    fs::remove_all(browser);
    const auto moved = h.makeBrowser("Browser", "com.example.browser", h.machine.homeApplications()).string();
    {
        const test::DescriptorsUsedUp used;
        h.fileEvents.fire(h.machine.applications(), FileEvents::written);
        scheduler.advance(LinuxApps::refreshDelay);
        reader.runHeld();
    }
    EXPECT_EQ(kept.appWithBundleID("com.example.browser")->location, browser);
    EXPECT_TRUE(kept.readingOwed());

    // Descriptors are back: the next links read the apps at once, and wait
    // for it rather than go to where the browser was.
    links.handler->getURL(fromMail("https://example.com/a"), {});
    links.handler->getURL(fromMail("https://example.com/b"), {});
    EXPECT_TRUE(delegate->model().recentLinks().empty());
    EXPECT_TRUE(h.workspace.opens.empty());
    EXPECT_TRUE(links.handler->canOpen()); // not known while owed
    reader.runHeld();
    ASSERT_EQ(h.workspace.opens.size(), 2u);
    EXPECT_EQ(h.workspace.opens[0].appLocation, moved);
    EXPECT_EQ(h.workspace.opens[0].url, "https://example.com/a");
    EXPECT_EQ(h.workspace.opens[1].url, "https://example.com/b");
    EXPECT_FALSE(kept.readingOwed());

    // With nothing owed, a link goes at once.
    links.handler->getURL(fromMail("https://example.com/c"), {});
    EXPECT_EQ(h.workspace.opens.size(), 3u);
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

// Opened by the user without links (from the application menu, say) the
// program shows its settings window, as opening it again does, once
// nothing else of the launch shows; started at login, with links, or
// relaunched after an update that did not ask for it, nothing.
TEST_F(AppDelegateTest, AStartTheUserOpenedShowsTheSettingsWindowAndOneAtLoginNothing)
{
    using Start = AppDelegate::Start;
    using Shown = std::vector<std::optional<SettingsPage>>;
    const struct {
        const char* what;
        Start start;
        bool offer = false;
        bool onboarding = false;
        std::optional<bool> reopenAfterUpdate{};
        Shown shown{};
    } cases[] = {
        {.what = "opened", .start = Start::opened, .shown = {std::nullopt}},
        {.what = "opened, the move offer declined", .start = Start::opened, .offer = true, .shown = {std::nullopt}},
        {.what = "opened, the onboarding in its place", .start = Start::opened, .onboarding = true},
        {.what = "at login", .start = Start::atLogin},
        {.what = "with links", .start = Start::links},
        {.what = "relaunched after an update", .start = Start::opened, .reopenAfterUpdate = false},
        {.what = "relaunched after Restart Now",
            .start = Start::opened,
            .reopenAfterUpdate = true,
            .shown = {SettingsPage::general}},
        {.what = "at login, after Restart Now",
            .start = Start::atLogin,
            .reopenAfterUpdate = true,
            .shown = {SettingsPage::general}},
    };
    for (const auto& c : cases) {
        delegate.reset();
        h.windows.settings.shown.clear();
        h.windows.moveOffer.offers = c.offer;
        h.windows.onboarding.shows = c.onboarding;
        if (c.reopenAfterUpdate)
            h.defaults.set(Updater::reopenAfterUpdateKey, *c.reopenAfterUpdate);
        delegate = std::make_unique<AppDelegate>(h.platform, links, h.windows.windows, h.notifier);
        delegate->setStart(c.start);
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        if (c.offer) {
            EXPECT_TRUE(h.windows.settings.shown.empty()) << c.what << ": before the offer is answered";
            h.windows.moveOffer.decline();
        }
        EXPECT_EQ(h.windows.settings.shown, c.shown) << c.what;
    }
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
    const fs::path counts = h.stateFolder() / "counts.json";
    fs::remove(counts);
    links.handler->getURL(fromMail("https://example.com/a"), {});
    EXPECT_FALSE(fs::exists(counts)); // saved 2 s later
    delegate->applicationWillTerminate();
    const std::string text = test::readFile(counts);
    EXPECT_NE(text.find("\"R1\":1"), std::string::npos) << text;
}

// Work that ends on the main loop a moment after it was handed in, as
// opening a link with a browser does.
class LaterExecutor : public Executor {
public:
    void run(std::function<void()> work, std::function<void()> done) override
    {
        ++m_outstanding;
        QTimer::singleShot(20, [this, work = std::move(work), done = std::move(done)] {
            work();
            done();
            if (--m_outstanding == 0) {
                for (auto& action : std::exchange(m_whenIdle, {}))
                    action();
            }
        });
    }
    using Executor::run;
    void whenIdle(std::function<void()> action) override
    {
        if (m_outstanding == 0)
            action();
        else
            m_whenIdle.push_back(std::move(action));
    }

private:
    int m_outstanding = 0;
    std::vector<std::function<void()>> m_whenIdle;
};

TEST_F(AppDelegateTest, QuittingOpensEveryLinkTheProgramAnsweredForBeforeItEnds)
{
    test::coreApplication();
    LaterExecutor executor;
    h.platform.executor = &executor;
    delegate.reset();
    delegate = std::make_unique<AppDelegate>(h.platform, links, h.windows.windows, h.notifier);
    delegate->applicationWillFinishLaunching();
    const fs::path counts = h.stateFolder() / "counts.json";
    fs::remove(counts);

    // The links still waiting for their turn are handed on when quitting.
    links.onFinish = [&] {
        for (int i = 0; i < 3; ++i)
            links.handler->getURL(fromMail("https://example.com/" + std::to_string(i)), {});
    };
    const auto started = std::chrono::steady_clock::now();
    delegate->applicationWillTerminate();
    ASSERT_TRUE(links.finishedWith);
    // Bounded: what is not handed on by then waits for the next start.
    EXPECT_GE(*links.finishedWith - started, AppDelegate::quitBound);
    EXPECT_LE(*links.finishedWith - started, AppDelegate::quitBound + std::chrono::seconds(1));
    // All of them opened before it returned, and counted.
    EXPECT_EQ(h.workspace.opens.size(), 3u);
    EXPECT_NE(test::readFile(counts).find("\"R1\":3"), std::string::npos) << test::readFile(counts);
}

} // namespace
} // namespace quarn
