/*
 * Drives AppModel end to end through a ModelHarness of fakes. A link is parsed and handed to
 * handle() with its source, and optionally a fate and an activation request. The tests then check
 * what it left in the journal, the log, the recent-links list, the per-rule counts and the
 * workspace's recorded opens. The fixture makes four fake browsers, writes a two-rule file and
 * starts the model before each test. The picker window, keyboard, clock, scheduler and defaults
 * store are fakes that tests set or advance to steer routing. The two tests about the system
 * browser build their own harness so they control which browsers exist.
 */
#include "app/AppModel.h"
#include "core/RulesCoding.h"
#include "support/CoreFixtures.h"
#include "support/CorePrinters.h"
#include "support/DiskFiles.h"
#include "support/ModelHarness.h"
#include "support/RecordedFate.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::readFile;

using test::only;

using namespace std::chrono_literals;
using Open = test::FakeWorkspace::Open;

// Bundle identifiers named in rulesJSON; mail is the source receive() uses unless told otherwise.
constexpr const char* mail = "com.example.mail";
constexpr const char* browserID = "com.example.browser";
constexpr const char* otherID = "com.example.other";
constexpr const char* fallbackID = "com.example.fallback";

// Links from the mail app to example.com (and its subdomains) go to the
// browser, in the background; everything else takes the fallback.
constexpr const char* rulesJSON = R"({"version": 1, "fallback": {"app": "com.example.fallback"}, "cleanLinks": false,
  "rules": [
    {"id": "R0", "from": "com.example.chat", "match": {"kind": "domains", "values": ["chat.example"]},
     "open": {"app": "com.example.other"}},
    {"id": "R1", "from": "com.example.mail", "match": {"kind": "domains", "values": ["example.com"]},
     "open": {"app": "com.example.browser"}, "bringForward": false}]})";

// How journal and log lines write a link R1 took: its index in the rules array (R1 is second, so
// 1) and its id in quotes.
const std::string r1Text = R"(rule(index: 1, id: "R1"))";

class AppModelLinksTest : public ::testing::Test {
protected:
    // The model is made and started only after the rules file is written, so it begins with both
    // rules. Each browser's path is kept because recorded opens name the app by path, not by
    // identifier.
    AppModelLinksTest()
    {
        h.setDefaultBrowser(true);
        browser = h.makeBrowser("Browser", browserID).string();
        other = h.makeBrowser("Other", otherID).string();
        fallback = h.makeBrowser("Fallback", fallbackID).string();
        // The last browser tried when every other one refuses a link.
        safari = h.makeBrowser("Safari", "com.apple.Safari").string();
        h.writeRules(rulesJSON);
        model = h.makeModel();
        model->start();
    }

    // ASSERT_TRUE inside a void helper returns only from the helper, so an unparsable text skips
    // handle() but lets the calling test run on. Fate and activation default to empty.
    void receive(const std::string& text, const Source& from = Source::app(mail), IncomingLinks::Fate fate = {},
        SharedActivation activation = {})
    {
        const auto url = Url::parse(text);
        ASSERT_TRUE(url) << text;
        model->handle(*url, from, std::move(fate), std::move(activation));
    }

    // Entries from a default-constructed Date; the tests read this as the whole journal.
    std::vector<LogEntry> journal() const { return model->journal().entries(Date{}); }
    std::vector<std::string> journalTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& entry : journal())
            texts.push_back(entry.text);
        return texts;
    }
    // True only when some recorded message equals message exactly.
    bool logged(const std::string& message) const
    {
        const auto messages = h.log.messages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
    // The key LinkCounts files today's counts under, taken from the fake clock's now.
    std::string today() const { return LinkCounts::day(h.clock.now(), Calendar::current()); }
    fs::path countsPath() const { return h.stateFolder() / "counts.json"; }

    test::ModelHarness h;
    std::string browser, other, fallback, safari;
    std::unique_ptr<AppModel> model;
};

TEST_F(AppModelLinksTest, ARoutedLinkIsJournaledLoggedListedCountedAndOpened)
{
    // Drops lines written during setup, so lines().at(0) is this link's line.
    h.log.clear();
    const Date now = h.clock.now();
    receive("https://www.example.com/a%20b?q=1#top");

    const auto entries = journal();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].text, "Link from com.example.mail → " + r1Text + " → com.example.browser");
    EXPECT_EQ(entries[0].host, "www.example.com");
    EXPECT_EQ(entries[0].path, "/a%20b"); // no query while detailed logging is off
    // The log line hides the rest of the URL behind "<private>" after the host and names the
    // batch; this is the model's first batch.
    EXPECT_EQ(h.log.lines().at(0),
        (test::RecordingLog::Line{LogLevel::notice, "routing",
            "Link from com.example.mail: www.example.com<private> → " + r1Text + " → com.example.browser (batch 1)"}));

    ASSERT_EQ(model->recentLinks().size(), 1u);
    const RecentLink& recent = model->recentLinks().front();
    EXPECT_EQ(recent.at, now);
    EXPECT_EQ(recent.source, Source::app(mail));
    EXPECT_EQ(recent.url.text(), "https://www.example.com/a%20b?q=1#top");
    EXPECT_EQ(recent.target, only(browserID));
    EXPECT_EQ(recent.reason, Decision::Reason::rule(1, "R1"));
    EXPECT_FALSE(recent.picked);

    EXPECT_EQ(model->linksToday(), 1);
    EXPECT_EQ(model->counts().days, (std::map<std::string, LinkCounts::Table>{{today(), {{"R1", 1}}}}));
    // Each Open is the URL, the app path and whether the app is brought forward; R1 sets
    // bringForward false.
    EXPECT_EQ(h.workspace.opens, (std::vector<Open>{{"https://www.example.com/a%20b?q=1#top", browser, false}}));
    EXPECT_TRUE(h.windows.picker.shown.empty());
    EXPECT_FALSE(model->isIdle()); // a link just came
}

TEST_F(AppModelLinksTest, AnUnknownSourceAndAnUnwrappedLink)
{
    h.log.clear();
    // Inside the wrapper is an encoded link to news.example. The journal host and the opened URL
    // are that inner link, and the unwrap gets its own log line after the routing line. No rule
    // matches it, so the fallback opens it in front.
    receive("https://slack-redir.net/link?url=https%3A%2F%2Fnews.example%2Fx", Source::unknown());
    EXPECT_EQ(journalTexts(), std::vector<std::string>{"Link from unknown app → fallback → com.example.fallback"});
    EXPECT_EQ(journal().at(0).host, "news.example");
    EXPECT_EQ(h.log.messages(),
        (std::vector<std::string>{"Link from unknown app: news.example<private> → fallback → com.example.fallback "
                                  "(batch 1)",
            "Unwrapped from slack-redir.net"}));
    EXPECT_EQ(h.workspace.opens, (std::vector<Open>{{"https://news.example/x", fallback, true}}));
    EXPECT_EQ(model->counts().days, (std::map<std::string, LinkCounts::Table>{{today(), {{"fallback", 1}}}}));
}

TEST(AppModelLinksStandInTest, TheJournalAndTheLogNameTheBrowserTheSystemBrowserStoodFor)
{
    test::ModelHarness h;
    h.setDefaultBrowser(true);
    // The fallback names com.apple.Safari, which the journal and log write as the system browser.
    const std::string rules = R"({"version": 1, "fallback": {"app": "com.apple.Safari"}, "rules": []})";
    h.writeRules(rules);
    const auto model = h.makeModel();
    model->start();

    // With no browser installed, the system browser is all there is to name.
    h.log.clear();
    model->handle(*Url::parse("https://example.com/a"), Source::unknown());
    // No browser is installed, so the row records that nothing could open it.
    EXPECT_EQ(model->recentLinks().at(0).notOpened, RecentLink::NotOpened::noBrowser);
    ASSERT_FALSE(model->journal().entries(Date{}).empty());
    EXPECT_EQ(model->journal().entries(Date{})[0].text, "Link from unknown app → fallback → the system browser");
    EXPECT_EQ(h.log.messages().at(0),
        "Link from unknown app: example.com<private> → fallback → the system browser (batch 1)");
    // No journal entry may show the fallback's raw identifier.
    for (const auto& entry : model->journal().entries(Date{}))
        EXPECT_EQ(entry.text.find("com.apple.Safari"), std::string::npos) << entry.text;

    // After a browser is installed and installedAppsChanged is emitted, the system browser
    // resolves to that browser. The clock then moves a minute, far enough that the next link is
    // batch 2.
    const std::string firefox = h.makeBrowser("Firefox ESR", "org.mozilla.firefox").string();
    emit h.apps.installedAppsChanged();
    h.log.clear();
    h.clock.advance(std::chrono::minutes(1));
    model->handle(*Url::parse("https://example.com/b"), Source::unknown());
    EXPECT_EQ(model->journal().entries(Date{}).back().text, "Link from unknown app → fallback → org.mozilla.firefox");
    EXPECT_EQ(h.log.messages().at(0),
        "Link from unknown app: example.com<private> → fallback → org.mozilla.firefox (batch 2)");
    EXPECT_EQ(h.workspace.opens, (std::vector<Open>{{"https://example.com/b", firefox, true}}));
    // The rules file keeps the system browser.
    EXPECT_EQ(readFile(h.rulesPath()), rules);
}

// A link for the system browser stays with the browser it stood for: its
// recent row and its count, when the system browser later stands for
// another; the rules file keeps the system browser.
TEST(AppModelLinksStandInTest, ALinkStaysWithTheBrowserTheSystemBrowserStoodFor)
{
    test::ModelHarness h;
    h.setDefaultBrowser(true);
    const std::string rules = R"({"version": 1, "fallback": {"app": "com.apple.Safari"}, "rules": []})";
    h.writeRules(rules);
    // What the fake reports as the previous default browser's desktop entry; changing it and
    // calling checkDefault moves the system browser to another entry.
    std::optional<std::string> before = "chromium.desktop";
    h.apps.setPreviousDefaultBrowser([&] { return before; });
    // Each desktop entry runs a recording program and handles https. The first entry resolves to
    // the identifier checked on the ASSERT below.
    h.machine.installDesktopEntry("chromium.desktop",
        "[Desktop Entry]\nType=Application\nName=Chromium\nExec="
            + h.machine.writeRecordingProgram(h.machine.root() / "usr/bin/chromium").string()
            + " %U\nMimeType=x-scheme-handler/https;\n");
    h.machine.installDesktopEntry("firefox-esr.desktop",
        "[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec="
            + h.machine.writeRecordingProgram(h.machine.root() / "usr/bin/firefox-esr").string()
            + " %u\nMimeType=x-scheme-handler/https;\n");
    // Emitted before the model is made, so the model starts out knowing both entries.
    emit h.apps.installedAppsChanged();
    const auto model = h.makeModel();
    model->start();
    ASSERT_EQ(model->systemBrowser(), "org.chromium.Chromium");

    // Counts browsersChanged signals.
    int told = 0;
    QObject::connect(model.get(), &AppModel::browsersChanged, [&] { ++told; });
    model->handle(*Url::parse("https://github.com/a"), Source::unknown());
    before = "firefox-esr.desktop";
    model->checkDefault();
    EXPECT_EQ(model->systemBrowser(), "org.mozilla.firefox");
    EXPECT_EQ(told, 1) << "the system browser's change is told as one of the browsers";
    model->checkDefault();
    EXPECT_EQ(told, 1) << "no change, nothing told";
    model->handle(*Url::parse("https://github.com/b"), Source::unknown());

    // Recent links are newest first: at(1) is the first link, still pointing at the browser the
    // system browser meant when it came.
    EXPECT_EQ(model->recentLinks().at(1).target, (Target{"org.chromium.Chromium", std::nullopt}));
    EXPECT_EQ(model->recentLinks().at(0).target, (Target{"org.mozilla.firefox", std::nullopt}));
    // Totals over seven days ending at the fake clock's now; each browser has one link.
    const auto week = model->counts().totals(7, h.clock.now(), Calendar::current());
    EXPECT_EQ(model->count({"org.chromium.Chromium", std::nullopt}, week), 1);
    EXPECT_EQ(model->count({"org.mozilla.firefox", std::nullopt}, week), 1);
    // Counting Target::safari() follows what the system browser resolves to now, so it matches
    // only the second link.
    EXPECT_EQ(model->count(Target::safari(), week), 1) << "the system browser is Firefox ESR now";
    EXPECT_EQ(readFile(h.rulesPath()), rules);
}

TEST_F(AppModelLinksTest, HeldModifiersAreWrittenByTheirKeysNamesInTheirOrder)
{
    // "never" keeps held modifiers from opening the picker, so each link is journaled straight
    // away.
    h.defaults.set("pickerTrigger", "never");
    const struct {
        std::vector<Modifier> held;
        std::string glyphs;
    } cases[] = {
        {{}, ""},
        {{Modifier::shift, Modifier::option}, " holding Alt+Shift"},
        {{Modifier::control, Modifier::command, Modifier::shift, Modifier::option}, " holding Ctrl+Alt+Shift+Super"},
        {{Modifier::control}, " holding Ctrl"},
        {{Modifier::command}, " holding Super"},
    };
    for (const auto& c : cases) {
        // Released before each case so keys held for an earlier case don't carry over.
        h.keyboard.releaseAll();
        for (const Modifier modifier : c.held)
            h.keyboard.hold(modifier);
        receive("https://example.com/");
        EXPECT_EQ(
            journalTexts().back(), "Link from com.example.mail" + c.glyphs + " → " + r1Text + " → com.example.browser");
    }
}

TEST_F(AppModelLinksTest, ARuleIDIsQuotedAndEscapedInTheReasonText)
{
    model->updateRule("R1", [](Rule& rule) { rule.id = "it's \"q\"\\\t\x01é"; });
    h.log.clear();
    receive("https://example.com/");
    const std::string reason = R"(rule(index: 1, id: "it\'s \"q\"\\\t\u{01}é"))";
    EXPECT_EQ(journalTexts().back(), "Link from com.example.mail → " + reason + " → com.example.browser");
    EXPECT_EQ(h.log.messages().at(0),
        "Link from com.example.mail: example.com<private> → " + reason + " → com.example.browser (batch 1)");
}

TEST_F(AppModelLinksTest, RecentLinksKeepTheFiftyNewest)
{
    // 51 links 10 ms apart. The list keeps the newest 50, newest first, so /1 is gone.
    for (int i = 1; i <= 51; ++i) {
        receive("https://example.com/" + std::to_string(i));
        h.clock.advance(10ms);
    }
    const auto& links = model->recentLinks();
    ASSERT_EQ(links.size(), 50u);
    EXPECT_EQ(links.front().url.text(), "https://example.com/51");
    EXPECT_EQ(links.back().url.text(), "https://example.com/2");

    // The argument is how many of the oldest rows to drop: 0 drops none, and 48 leaves the two
    // newest, /51 and /50.
    model->trimRecentLinks(0);
    EXPECT_EQ(model->recentLinks().size(), 50u);
    model->trimRecentLinks(48);
    ASSERT_EQ(model->recentLinks().size(), 2u);
    EXPECT_EQ(model->recentLinks().back().url.text(), "https://example.com/50");
}

TEST_F(AppModelLinksTest, DetailedLoggingFollowsItsSettingAndDay)
{
    const double now = secondsSince1970(h.clock.now());
    const struct {
        std::optional<DefaultsValue> mode;
        std::optional<double> until;
        bool on;
    } cases[] = {
        {std::nullopt, std::nullopt, false},
        {"off", std::nullopt, false},
        {"on", std::nullopt, true},
        {"yes", std::nullopt, false},
        {"day", now + 60, true},
        {"day", now - 1, false},
        {"day", std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Sets or removes each setting so every case starts from just its own values.
        c.mode ? h.defaults.set("detailedLog", *c.mode) : h.defaults.remove("detailedLog");
        c.until ? h.defaults.set("detailedLogUntil", *c.until) : h.defaults.remove("detailedLogUntil");
        const std::string what = c.mode ? c.mode->description() : "absent";
        EXPECT_EQ(model->isDetailedLogOn(), c.on) << what;

        h.log.clear();
        bool made = false;
        // logDetail takes a callback that makes the text; it runs only when detailed logging is
        // on, and its text is written after "Detail: ".
        model->logDetail([&] {
            made = true;
            return "text";
        });
        EXPECT_EQ(made, c.on) << what << ": the text is made only when it is written";
        EXPECT_EQ(h.log.messages(), c.on ? std::vector<std::string>{"Detail: text"} : std::vector<std::string>{});

        receive("https://example.com/p?q=1");
        // The journal path keeps the query only while detailed logging is on.
        EXPECT_EQ(journal().back().path, c.on ? "/p?q=1" : "/p") << what;
        // Reading never changes what is stored.
        EXPECT_EQ(h.defaults.object("detailedLog"), c.mode);
    }
}

TEST_F(AppModelLinksTest, TheDetailLines)
{
    h.defaults.set("detailedLog", "on");
    h.log.clear();
    // logIncomingEvent writes the sender's pid and its source, or "unknown app" when there is
    // none.
    model->logIncomingEvent(4242, std::string(mail));
    model->logIncomingEvent(0, std::nullopt);
    // The written command drops its last argument, the URL.
    model->logOpenCommand({"-na", "/Applications/B.app", "--args", "--new-window", "https://secret.example/"});
    // Before the routing line comes a detail line with the rule count, the pause state and the
    // loop guard's recent apps, empty before any hand-over.
    receive("https://example.com/"); // opens in the browser: now in the loop guard's memory
    const std::string empty = "Detail: Matched against 2 rules, paused false, recent []";
    const std::string one = R"(Detail: Matched against 2 rules, paused false, recent ["com.example.browser"])";
    EXPECT_EQ(h.log.messages(),
        (std::vector<std::string>{
            "Detail: GURL from pid 4242 → com.example.mail",
            "Detail: GURL from pid 0 → unknown app",
            "Detail: open -na /Applications/B.app --args --new-window",
            empty,
            "Link from com.example.mail: example.com<private> → " + r1Text + " → com.example.browser (batch 1)",
        }));

    // The memory keeps a hand-over exactly 2 s old, and forgets it after that.
    h.clock.advance(2s);
    // The link just received handed the browser another link, at 2 s.
    h.log.clear();
    receive("https://example.com/");
    EXPECT_EQ(h.log.messages().at(0), one);
    // That second hand-over is only 1 ms old, so the browser is still listed, and only once.
    h.clock.advance(1ms);
    h.log.clear();
    receive("https://example.com/");
    EXPECT_EQ(h.log.messages().at(0), one);
}

TEST_F(AppModelLinksTest, PauseReadsBothSettings)
{
    const Date now = h.clock.now();
    const double seconds = secondsSince1970(now);
    const struct {
        std::optional<bool> untilResumed;
        std::optional<double> until;
        Date at;
        bool paused;
    } cases[] = {
        {std::nullopt, std::nullopt, now, false},
        {true, seconds - 100, now, true},
        {false, seconds + 1, now, true},
        {false, seconds + 1, now + 2s, false},
        {false, seconds, now, false}, // the pause ends at its time
        {false, 0.0, now, false},
    };
    for (const auto& c : cases) {
        c.untilResumed ? h.defaults.set("pausedUntilResumed", *c.untilResumed)
                       : h.defaults.remove("pausedUntilResumed");
        c.until ? h.defaults.set("pausedUntil", *c.until) : h.defaults.remove("pausedUntil");
        // The message shows both stored values, with -1 for an absent pausedUntil.
        EXPECT_EQ(model->isPaused(c.at), c.paused) << c.untilResumed.value_or(false) << " " << c.until.value_or(-1);
    }
}

TEST_F(AppModelLinksTest, ThePickerTrigger)
{
    // A fallback decision, so the "unmatched" trigger applies to it.
    const Decision routed(
        *Url::parse("https://example.com/"), only(browserID), Decision::Reason::fallback(), true, false);
    const struct {
        std::optional<std::string> trigger;
        std::vector<Modifier> held;
        bool shows;
    } cases[] = {
        {std::nullopt, {}, false},
        {std::nullopt, {Modifier::shift}, true},
        {"bogus", {Modifier::shift}, true},
        {"shift", {Modifier::option}, false},
        {"option", {Modifier::option, Modifier::command}, true},
        {"option", {Modifier::shift}, false},
        {"always", {}, true},
        {"unmatched", {}, true}, // no rule took it
        {"never", {Modifier::shift, Modifier::option}, false},
    };
    for (const auto& c : cases) {
        c.trigger ? h.defaults.set("pickerTrigger", *c.trigger) : h.defaults.remove("pickerTrigger");
        h.keyboard.releaseAll();
        for (const Modifier modifier : c.held)
            h.keyboard.hold(modifier);
        EXPECT_EQ(model->shouldShowPicker(routed), c.shows) << c.trigger.value_or("absent");
        // Whatever the trigger and keys, a paused or loop-guarded decision never shows the picker.
        for (const auto& reason : {Decision::Reason::paused(), Decision::Reason::loopGuard()}) {
            Decision held = routed;
            held.reason = reason;
            EXPECT_FALSE(model->shouldShowPicker(held));
        }
    }
}

TEST_F(AppModelLinksTest, LinksNoRuleTakesWaitInThePickerWhatALinkHolds)
{
    h.defaults.set("pickerTrigger", "unmatched");
    h.keyboard.hold(Modifier::shift);
    // Under "unmatched", a link a rule takes skips the picker even with Shift held.
    receive("https://www.example.com/taken"); // the second rule's
    EXPECT_TRUE(h.windows.picker.shown.empty());
    h.keyboard.releaseAll();
    // A link only the fallback takes is shown, with no rule index.
    receive("https://nowhere.example/left", Source::unknown());
    ASSERT_EQ(h.windows.picker.shown.size(), 1u);
    EXPECT_EQ(h.windows.picker.shown[0].url, "https://nowhere.example/left");
    EXPECT_EQ(h.windows.picker.shown[0].ruleIndex, std::nullopt);
    for (const auto& reason : {Decision::Reason::paused(), Decision::Reason::loopGuard()}) {
        const Decision held(*Url::parse("https://nowhere.example/"), only(fallbackID), reason, true, false);
        EXPECT_FALSE(model->shouldShowPicker(held));
    }
}

TEST_F(AppModelLinksTest, LinksOfOneBatchWaitForOnePickAndOpenInOrder)
{
    h.keyboard.hold(Modifier::shift);
    // Shift shows the picker for the first link. The second, 500 ms later from the same app, joins
    // batch 1 and is shown too, with no key held.
    receive("https://www.example.com/first");
    h.keyboard.releaseAll();
    h.clock.advance(500ms);
    receive("https://example.com/second"); // same app, same batch: joins without Shift

    ASSERT_EQ(h.windows.picker.shown.size(), 2u);
    const auto& shown = h.windows.picker.shown[0];
    EXPECT_EQ(shown.url, "https://www.example.com/first");
    EXPECT_EQ(shown.source, mail);
    EXPECT_EQ(shown.suggested, only(browserID));
    EXPECT_EQ(shown.ruleIndex, 1);
    EXPECT_EQ(shown.batch, 1);
    EXPECT_EQ(h.windows.picker.shown[1].batch, 1);
    // Nothing counted or opened before the answer.
    EXPECT_EQ(model->linksToday(), 0);
    EXPECT_TRUE(h.workspace.opens.empty());
    // Entry 0 is the first link's routing line; the picker's own line follows it.
    EXPECT_EQ(journalTexts()[1], "Picker shown");

    const Target picked{otherID, "Work"};
    h.clock.advance(1s);
    // Answering with true makes the model learn a rule from the pick, then open every link waiting
    // in the batch.
    h.windows.picker.answer(picked, true);

    EXPECT_EQ(h.workspace.opens,
        (std::vector<Open>{
            {"https://www.example.com/first", other, false}, {"https://example.com/second", other, false}}));
    EXPECT_EQ(model->linksToday(), 2);
    // Picked links count toward today's total but add nothing to the per-rule counts.
    EXPECT_TRUE(model->counts().days.empty()); // picked links have no rule count
    for (const auto& link : model->recentLinks()) {
        EXPECT_EQ(link.target, picked);
        EXPECT_TRUE(link.picked);
    }
    const auto texts = journalTexts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Picked com.example.other · Work"), 2);

    // One rule learned, from the first link's host without "www.", just above
    // the rule that took it.
    const auto& rules = model->rules().rules;
    ASSERT_EQ(rules.size(), 3u);
    const Rule& learned = rules[1];
    EXPECT_EQ(learned.from, mail);
    EXPECT_EQ(learned.match, Match::domains({"example.com"}));
    EXPECT_EQ(learned.open, picked);
    EXPECT_TRUE(learned.enabled);
    EXPECT_TRUE(learned.bringForward);
    EXPECT_FALSE(learned.newWindow);
    EXPECT_EQ(learned.id.size(), 36u);
    EXPECT_EQ(rules[2].id, "R1");
    // Decoding the saved file gives the rules the model holds, so the learned rule was written to
    // disk.
    EXPECT_EQ(RulesCoding::decode(readFile(h.rulesPath()))->rules, rules);
}

TEST_F(AppModelLinksTest, RememberedPicksOfFallbackAndUnknownLinks)
{
    h.defaults.set("pickerTrigger", "always");
    // A fallback link: the learned rule goes last.
    receive("https://news.example/a", Source::app("com.example.chat"));
    // R0 is for chat.example only, so the fallback took this link from the chat app; the learned
    // rule is added at the end.
    h.windows.picker.answer(only(otherID), true);
    ASSERT_EQ(model->rules().rules.size(), 3u);
    EXPECT_EQ(model->rules().rules[2].match, Match::domains({"news.example"}));
    EXPECT_EQ(model->rules().rules[2].from, "com.example.chat");

    // From an unknown app: nothing learned, the link still opens.
    h.clock.advance(2s);
    receive("https://unknown.example/", Source::unknown());
    // An unknown source gives the learned rule no app to match from, so the rules stay at three.
    h.windows.picker.answer(only(otherID), true);
    EXPECT_EQ(model->rules().rules.size(), 3u);
    EXPECT_EQ(h.workspace.opens.back(), (Open{"https://unknown.example/", other, true}));

    // While rules.json has an error: nothing learned, the link still opens.
    h.writeRules("{");
    // "{" cannot be decoded, yet the model keeps its three rules and refuses to save over the
    // broken file.
    model->reloadRules();
    h.clock.advance(2s);
    receive("https://later.example/", Source::app(mail));
    h.windows.picker.answer(only(otherID), true);
    EXPECT_EQ(model->rules().rules.size(), 3u);
    EXPECT_EQ(readFile(h.rulesPath()), "{");
    EXPECT_TRUE(logged("Not saved: rules.json has an error to fix first"));
    EXPECT_EQ(h.workspace.opens.back(), (Open{"https://later.example/", other, true}));
}

TEST_F(AppModelLinksTest, APickerClosedWithoutAChoiceOpensAndCountsNothing)
{
    h.defaults.set("pickerTrigger", "always");
    receive("https://example.com/");
    // An answer of nullopt closes the picker without a choice.
    h.windows.picker.answer(std::nullopt, true);
    EXPECT_EQ(journalTexts(),
        (std::vector<std::string>{"Link from com.example.mail → " + r1Text + " → com.example.browser", "Picker shown",
            "Picker closed without a choice; the link wasn’t opened"}));
    EXPECT_EQ(model->linksToday(), 0);
    EXPECT_TRUE(model->counts().days.empty());
    EXPECT_TRUE(h.workspace.opens.empty());
    EXPECT_EQ(model->recentLinks().at(0).target, only(browserID));
    EXPECT_FALSE(model->recentLinks().at(0).picked);
    // The recent row says it never opened.
    EXPECT_EQ(model->recentLinks().at(0).notOpened, RecentLink::NotOpened::pickerClosed);
    EXPECT_EQ(model->rules().rules.size(), 2u);
}

// A link no app took, the last resort neither, is listed as not opened;
// one that opened, or is still on its way, is not.
TEST_F(AppModelLinksTest, ARecentLinkThatNothingOpenedSaysSo)
{
    // The workspace refuses these three apps: R0's target, the fallback and the last resort.
    h.workspace.refusing = {other, fallback, safari};
    receive("https://chat.example/x", Source::app("com.example.chat"));
    // rfind from position 0 returning 0 checks that the text starts with this prefix.
    EXPECT_EQ(journalTexts().back().rfind("Link not opened: ", 0), 0u) << journalTexts().back();
    EXPECT_EQ(model->recentLinks().at(0).notOpened, RecentLink::NotOpened::nothingTookIt);
    // Counted all the same: what the rules routed is what the chart counts.
    EXPECT_EQ(model->counts().days.at(today()).at("R0"), 1);

    h.clock.advance(2s);
    // Two seconds later, a link that opens leaves its row unmarked, and the older row keeps its
    // mark.
    receive("https://example.com/");
    EXPECT_EQ(model->recentLinks().at(0).notOpened, std::nullopt);
    EXPECT_EQ(model->recentLinks().at(1).notOpened, RecentLink::NotOpened::nothingTookIt);
}

TEST_F(AppModelLinksTest, APickerForAnotherBatchReplacesTheWaitingLinksWithoutOpeningThem)
{
    h.defaults.set("pickerTrigger", "always");
    receive("https://example.com/replaced");
    // A link from another app starts batch 2, whose picker replaces the waiting one. The replaced
    // links are journaled and marked as not opened, never opened.
    receive("https://chat.example/", Source::app("com.example.chat")); // another app: a new batch
    ASSERT_EQ(h.windows.picker.shown.size(), 2u);
    EXPECT_EQ(h.windows.picker.shown[1].batch, 2);
    // Nobody closed the first picker: the journal and its recent row say
    // what happened.
    EXPECT_EQ(journalTexts().back(), "Picker replaced by a later link before a choice; the link wasn’t opened");
    EXPECT_EQ(model->recentLinks().at(1).notOpened, RecentLink::NotOpened::pickerReplaced);
    EXPECT_TRUE(h.workspace.opens.empty());
    // With no second argument, the chat link opens in the browser, in front.
    h.windows.picker.answer(only(browserID));
    EXPECT_EQ(h.workspace.opens, (std::vector<Open>{{"https://chat.example/", browser, true}}));
    EXPECT_EQ(model->linksToday(), 1);
}

TEST_F(AppModelLinksTest, ALinkInThePickerIsAskingUntilTheUserAnswersItsPicker)
{
    using test::RecordedFate;
    // A RecordedFate keeps the events of the fate passed to handle(). A link in the picker is
    // asking until its picker is answered, and then it is settled.
    const std::vector<RecordedFate::Event> asking{RecordedFate::asking};
    const std::vector<RecordedFate::Event> answered{RecordedFate::asking, RecordedFate::settled};
    h.defaults.set("pickerTrigger", "always");
    RecordedFate first, joined;
    receive("https://example.com/first", Source::app(mail), first.fate());
    receive("https://example.com/joined", Source::app(mail), joined.fate());
    EXPECT_EQ(first.events, asking);
    EXPECT_EQ(joined.events, asking);
    h.windows.picker.answer(only(otherID));
    EXPECT_EQ(h.workspace.opens.size(), 2u);
    EXPECT_EQ(first.events, answered);
    EXPECT_EQ(joined.events, answered);

    // A picker that another batch replaces, and one closed without a
    // choice: their links are settled, unopened.
    RecordedFate replaced, closed;
    receive("https://example.com/replaced", Source::app(mail), replaced.fate());
    receive("https://chat.example/", Source::app("com.example.chat"), closed.fate());
    // The new batch's picker replaced this link's picker, which settled it unopened at once; the
    // chat link is still asking.
    EXPECT_EQ(replaced.events, answered);
    EXPECT_EQ(closed.events, asking);
    h.windows.picker.answer(std::nullopt);
    EXPECT_EQ(closed.events, answered);
    // Neither the replaced link nor the link closed without a choice opened, so the count stays at
    // two.
    EXPECT_EQ(h.workspace.opens.size(), 2u);

    // Without the picker, a link is settled once it has opened.
    h.defaults.set("pickerTrigger", "never");
    RecordedFate routed;
    h.clock.advance(1h);
    receive("https://example.com/routed", Source::app(mail), routed.fate());
    // A link that never waits in the picker goes straight to settled, without asking.
    EXPECT_EQ(routed.events, std::vector{RecordedFate::settled});
    EXPECT_EQ(h.workspace.opens.size(), 3u);
}

TEST_F(AppModelLinksTest, PausedAndLoopGuardedLinksSkipThePickerAndTheRuleCounts)
{
    h.defaults.set("pickerTrigger", "always");
    // While paused, the fallback takes the link without a picker, even under "always".
    h.defaults.set("pausedUntilResumed", true);
    receive("https://example.com/");
    EXPECT_EQ(model->recentLinks().at(0).reason, Decision::Reason::paused());
    EXPECT_EQ(h.workspace.opens, (std::vector<Open>{{"https://example.com/", fallback, true}}));

    // The fallback was just handed a link: one coming back from it returns to it.
    h.defaults.remove("pausedUntilResumed");
    // 1.5 s after the fallback was handed a link, a link coming from the fallback is loop-guarded.
    h.clock.advance(1500ms);
    receive("https://example.com/back", Source::app(fallbackID));
    EXPECT_EQ(model->recentLinks().at(0).reason, Decision::Reason::loopGuard());
    EXPECT_EQ(h.workspace.opens.back(), (Open{"https://example.com/back", fallback, true}));

    EXPECT_TRUE(h.windows.picker.shown.empty());
    // Both links count toward today, but paused and loop-guarded links add no rule counts, so no
    // save is scheduled.
    EXPECT_EQ(model->linksToday(), 2);
    EXPECT_TRUE(model->counts().days.empty());
    h.scheduler.advance(10s);
    EXPECT_FALSE(fs::exists(countsPath())); // no save was scheduled

    // More than 2 s after the last hand-over the guard has forgotten it.
    h.clock.advance(2001ms);
    // Now 3.5 s after the last hand-over, this link is routed normally and "always" shows the
    // picker.
    receive("https://example.com/again", Source::app(fallbackID));
    EXPECT_EQ(model->recentLinks().at(0).reason, Decision::Reason::fallback());
    EXPECT_EQ(h.windows.picker.shown.size(), 1u);
}

TEST_F(AppModelLinksTest, ALoopGuardedLinkJoinsThePickerOfItsBatch)
{
    h.keyboard.hold(Modifier::shift);
    // Shift shows the picker for a link from the browser; the reopen below then hands the browser
    // a link outside handle().
    receive("https://example.com/1", Source::app(browserID));
    h.keyboard.releaseAll();
    ASSERT_EQ(h.windows.picker.shown.size(), 1u);
    // The browser is handed a link outside the intake...
    model->reopen(model->recentLinks().at(0), only(browserID));
    // ...so its next link, of the same batch, is loop-guarded and still joins.
    h.clock.advance(300ms);
    // 300 ms later the browser's next link is loop-guarded, yet it still joins batch 1's picker.
    receive("https://example.com/2", Source::app(browserID));
    EXPECT_EQ(model->recentLinks().at(0).reason, Decision::Reason::loopGuard());
    ASSERT_EQ(h.windows.picker.shown.size(), 2u);
    EXPECT_EQ(h.windows.picker.shown[1].batch, 1);
}

TEST_F(AppModelLinksTest, CountingFollowsTheCountLinksSetting)
{
    const struct {
        std::optional<DefaultsValue> stored;
        bool counted;
    } cases[] = {
        {std::nullopt, true},
        {true, true},
        {false, false},
        {0, true}, // a number is not a flag
        {"no", true},
    };
    std::int64_t counted = 0;
    for (const auto& c : cases) {
        c.stored ? h.defaults.set("countLinks", *c.stored) : h.defaults.remove("countLinks");
        const auto before = model->linksToday();
        receive("https://example.com/");
        h.clock.advance(3s);
        counted += c.counted ? 1 : 0;
        EXPECT_EQ(model->linksToday(), before + 1);
        EXPECT_EQ(model->counts().total(), counted) << (c.stored ? c.stored->description() : "absent");
    }
}

TEST_F(AppModelLinksTest, TheCountsAreSavedTwoSecondsAfterTheLastCountedLink)
{
    // Links come at 0 s, 1 s and 2 s, and each one restarts a 2 s save timer, so the file appears
    // only at 4 s.
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            h.scheduler.advance(1s);
        receive("https://example.com/");
    }
    h.scheduler.advance(1900ms);
    EXPECT_FALSE(fs::exists(countsPath()));
    h.scheduler.advance(100ms);
    EXPECT_EQ(LinkCounts::decode(readFile(countsPath())), model->counts());
    EXPECT_EQ(model->counts().days.at(today()).at("R1"), 3);
    // The file is removed to show that no second write follows.
    fs::remove(countsPath());
    h.scheduler.advance(10s);
    EXPECT_FALSE(fs::exists(countsPath())); // one write
}

TEST_F(AppModelLinksTest, TodaysTotalStartsAgainOnANewDay)
{
    receive("https://example.com/");
    receive("https://example.com/");
    EXPECT_EQ(model->linksToday(), 2);
    // 24 hours on, the day key changes: today's total starts from 1 and the counts hold two days.
    h.clock.advance(24h);
    receive("https://example.com/");
    EXPECT_EQ(model->linksToday(), 1);
    EXPECT_EQ(model->counts().days.size(), 2u);
}

TEST_F(AppModelLinksTest, ReopeningARecentLinkOpensItOnlyThere)
{
    receive("https://example.com/x");
    const auto links = model->recentLinks();
    const auto texts = journalTexts();
    // Reopening opens in front in the given app, but adds no recent row, journal line or count.
    model->reopen(links.at(0), only(otherID));
    EXPECT_EQ(h.workspace.opens.back(), (Open{"https://example.com/x", other, true}));
    EXPECT_EQ(model->recentLinks(), links);
    EXPECT_EQ(journalTexts(), texts);
    EXPECT_EQ(model->linksToday(), 1);
}

TEST_F(AppModelLinksTest, MakingARuleFromARecentLink)
{
    receive("https://www.example.com/x");
    model->makeRule(model->recentLinks().at(0));
    const Rule& made = model->rules().rules.at(0);
    EXPECT_EQ(made.from, mail);
    EXPECT_EQ(made.match, Match::domains({"example.com"}));
    EXPECT_EQ(made.open, only(browserID));
    EXPECT_TRUE(made.bringForward);
    EXPECT_EQ(model->focusRuleID(), made.id);
    EXPECT_EQ(h.windows.settings.shown, std::vector<std::optional<SettingsPage>>{SettingsPage::rules});
    EXPECT_EQ(model->settingsPage(), SettingsPage::rules);

    // No host and no known source: any link from any app.
    const RecentLink hostless{.id = "L",
        .at = h.clock.now(),
        .source = Source::unknown(),
        .url = *Url::parse("about:blank"),
        .target = Target{otherID, "P"},
        .reason = Decision::Reason::fallback()};
    // An unknown source becomes Rule::anyApp and a URL without a host becomes Match::any(). It
    // goes first as well, making four rules.
    model->makeRule(hostless);
    const Rule& any = model->rules().rules.at(0);
    EXPECT_EQ(any.from, Rule::anyApp);
    EXPECT_EQ(any.match, Match::any());
    EXPECT_EQ(any.open, (Target{otherID, "P"}));
    EXPECT_EQ(model->rules().rules.size(), 4u);
}

TEST_F(AppModelLinksTest, ARequestsActivationGoesWithItsLinksToTheFirstBrowserThatComesForward)
{
    // One request shared by several links.
    const Activation given{"kwin-1", "host-1_TIME1"};
    const SharedActivation request(given);
    // The rule opens this one in the background: no token for it.
    receive("https://example.com/a", Source::app(mail), {}, request);
    // A browser that refuses the link leaves it to the next (the fallback is
    // the target, then the fallback, then the last resort).
    h.workspace.refusing.insert(fallback);
    // A background open carries no token. Here the fallback is both the target and the fallback,
    // so it refuses twice, and each refused try carries the token. The last resort takes the link
    // and uses the token up, so /c, from the same request, opens without it.
    receive("https://other.example/b", Source::app(mail), {}, request);
    h.workspace.refusing.clear();
    receive("https://other.example/c", Source::app(mail), {}, request);
    EXPECT_EQ(h.workspace.opens,
        (std::vector<Open>{{"https://example.com/a", browser, false, {}},
            {"https://other.example/b", fallback, true, given}, {"https://other.example/b", fallback, true, given},
            {"https://other.example/b", safari, true, given}, {"https://other.example/c", fallback, true, {}}}));

    // A link that waits in the picker keeps its request's until it opens.
    h.defaults.set("pickerTrigger", "always");
    // A link with its own request keeps that token while it waits in the picker. The next link,
    // with no request, joins the same batch and opens without a token.
    receive("https://other.example/d", Source::app(mail), {}, SharedActivation({"kwin-2", std::nullopt}));
    receive("https://other.example/e"); // another request's, in the same batch
    h.windows.picker.answer(only(otherID), false);
    ASSERT_EQ(h.workspace.opens.size(), 7u);
    EXPECT_EQ(h.workspace.opens[5], (Open{"https://other.example/d", other, true, {"kwin-2", std::nullopt}}));
    EXPECT_EQ(h.workspace.opens[6], (Open{"https://other.example/e", other, true, {}}));
}

TEST_F(AppModelLinksTest, TheTryOutPicker)
{
    // Shows a sample https link from the program's own bundle id, suggesting the fallback, with
    // batch -4 and only a journal line.
    model->tryPicker();
    ASSERT_EQ(h.windows.picker.shown.size(), 1u);
    const auto& shown = h.windows.picker.shown[0];
    EXPECT_TRUE(shown.url.starts_with("https://"));
    EXPECT_EQ(shown.source, test::ModelHarness::bundleID);
    EXPECT_EQ(shown.suggested, only(fallbackID));
    EXPECT_EQ(shown.ruleIndex, std::nullopt);
    EXPECT_EQ(shown.batch, -4);
    EXPECT_EQ(journalTexts(), std::vector<std::string>{"Picker tried from the Picker page"});

    // Answering opens the sample but leaves no count, no recent row and no learned rule, even when
    // asked to remember.
    h.windows.picker.answer(only(otherID), true);
    EXPECT_EQ(h.workspace.opens, (std::vector<Open>{{shown.url, other, true}}));
    EXPECT_EQ(model->linksToday(), 0);
    EXPECT_TRUE(model->recentLinks().empty());
    EXPECT_EQ(model->rules().rules.size(), 2u);
}

TEST_F(AppModelLinksTest, LinksOpenedFromInsideTheProgram)
{
    // A non-web link goes straight to the workspace with no app named and no journal entry.
    AppModel::open(*Url::parse("mailto:someone@example.com"));
    EXPECT_EQ(h.workspace.opens, (std::vector<Open>{{"mailto:someone@example.com", std::nullopt, false}}));
    EXPECT_TRUE(journalTexts().empty());

    // An uppercase HTTPS scheme still counts as a web link: it is routed as coming from the
    // program itself.
    AppModel::open(*Url::parse("HTTPS://example.com/"));
    EXPECT_EQ(journalTexts(), std::vector<std::string>{"Link from app.quarn.Quarn → fallback → com.example.fallback"});
    EXPECT_EQ(h.workspace.opens.back(), (Open{"HTTPS://example.com/", fallback, true}));
    EXPECT_EQ(model->linksToday(), 1);

    // With the model gone, open() does nothing for either kind of link.
    model.reset(); // no current model: nothing happens
    AppModel::open(*Url::parse("https://example.com/"));
    AppModel::open(*Url::parse("mailto:x@example.com"));
    EXPECT_EQ(h.workspace.opens.size(), 2u);
}

TEST_F(AppModelLinksTest, AnAnswerAfterTheModelIsGoneDoesNothing)
{
    h.defaults.set("pickerTrigger", "always");
    receive("https://example.com/");
    // The picker's answer comes after the model is destroyed and must open nothing.
    model.reset();
    h.windows.picker.answer(only(otherID), true);
    EXPECT_TRUE(h.workspace.opens.empty());
}

} // namespace
} // namespace quarn
