/*
 * Tests Router::decide, which turns a link, its source app, a rules file, a pause flag and a list
 * of recent opens into a Decision, and LinkBatcher, which numbers links that arrive close together
 * from one source. Every decide call here goes through the local helper, which fixes the clock at
 * one instant and uses the two-rule sample file unless a test passes its own. The cases pin down
 * precedence: the loop guard wins over pause, pause wins over rules, the first enabled matching
 * rule wins over later ones, and the fallback takes whatever is left.
 */
#include "core/Router.h"
#include "support/CoreFixtures.h"

#include <gtest/gtest.h>

#include <ostream>

namespace quarn {

// Lets gtest print a Decision readably when an EXPECT_EQ fails; gtest finds it by
// argument-dependent lookup because it sits in the same namespace as Decision.
static void PrintTo(const Decision& decision, std::ostream* os)
{
    // Indexed by the Kind's integer value, so the names must stay in the enum's declared order.
    const char* reasons[] = {"rule", "fallback", "paused", "loopGuard"};
    *os << decision.url.text() << " -> " << decision.target.app;
    // The profile is optional and is printed only when set.
    if (decision.target.profile)
        *os << " (" << *decision.target.profile << ")";
    *os << ", " << reasons[static_cast<int>(decision.reason.kind)];
    // Index and id are shown only for rule reasons.
    if (decision.reason.kind == Decision::Reason::Kind::rule)
        *os << " " << decision.reason.index << " " << decision.reason.id;
    *os << ", bringForward " << decision.bringForward << ", newWindow " << decision.newWindow << ", unwrappedFrom "
        << decision.unwrappedFrom.value_or("none");
}

namespace {

using namespace std::chrono_literals;

using test::link;

const Target fallback{"org.fallback", "Default"};
const Target work{"org.browser", "Work"};
const Target chat{"org.chat", std::nullopt};

// Links to work.example go to the work profile; links from the chat app to
// the chat app itself, in a new window and left in the background.
RulesFile sampleRules()
{
    // Fields are version, fallback, cleanLinks and rules; each rule lists id, source app, match,
    // target, then enabled, bringForward and newWindow.
    return {1, fallback, true,
        {
            {"work", "*", Match::domains({"work.example"}), work, true, true, false},
            {"chat", "com.chat", Match::any(), chat, true, false, true},
        }};
}

// A fixed instant makes the recent-open offsets below exact.
const Date now = dateFromSeconds1970(1'700'000'000);

Decision decide(std::string_view url, const Source& from, const RulesFile& rules = sampleRules(), bool paused = false,
    const std::vector<RecentOpen>& recent = {})
{
    return Router::decide(link(url), from, rules, paused, recent, now);
}

TEST(RouterTest, SendsABouncingLinkBackToItsSource)
{
    const auto mail = Source::app("com.mail");
    const auto redirect = "https://www.google.com/url?q=https://work.example/%3Futm_source%3Dx";
    // A bounced link goes to the source app with no profile, brought forward in the same window,
    // with the redirect left unwrapped.
    const auto bounced = Decision{
        link(redirect), Target{"com.mail", std::nullopt}, Decision::Reason::loopGuard(), true, false, std::nullopt};

    // The guard beats pause and rules, and the link goes back as received.
    for (const bool paused : {false, true})
        EXPECT_EQ(decide(redirect, mail, sampleRules(), paused, {{"com.mail", now - 1900ms}}), bounced);
    // One matching entry is enough, whatever else the list holds.
    EXPECT_EQ(
        decide(redirect, mail, sampleRules(), false, {{"org.other", now}, {"com.mail", now - 10s}, {"com.mail", now}}),
        bounced);

    const struct {
        const char* name;
        Source from;
        std::vector<RecentOpen> recent;
    } unguarded[] = {
        {"window over", mail, {{"com.mail", now - 2s}}},
        {"another app", mail, {{"com.chat", now}}},
        {"dated after now", mail, {{"com.mail", now + 100ms}}},
        {"identifier case", Source::app("com.Mail"), {{"com.mail", now}}},
        {"unknown source", Source::unknown(), {{"", now}, {"com.mail", now}}},
    };
    for (const auto& c : unguarded) {
        const auto decision = decide(redirect, c.from, sampleRules(), false, c.recent);
        EXPECT_EQ(decision.reason, Decision::Reason::rule(0, "work")) << c.name;
        EXPECT_EQ(decision.url.text(), "https://work.example/") << c.name;
    }
}

TEST(RouterTest, FirstRuleThatTakesTheLinkDecides)
{
    auto rules = sampleRules();
    // A disabled rule that matches everything is skipped, but it still counts in the reported
    // index, which moves work to 1 and chat to 2.
    rules.rules.insert(
        rules.rules.begin(), Rule{"off", "*", Match::any(), Target{"org.never", std::nullopt}, false, true, true});
    // Matches work.example too, but the earlier work rule always takes those links first.
    rules.rules.push_back({"late", "*", Match::domains({"work.example"}), chat, true, true, true});

    // A subdomain matches the domain rule, and the rule's own bringForward and newWindow flags
    // carry into the Decision.
    EXPECT_EQ(decide("https://a.work.example/x", Source::unknown(), rules),
        (Decision{link("https://a.work.example/x"), work, Decision::Reason::rule(1, "work"), true, false}));
    EXPECT_EQ(decide("https://other.example/", Source::app("com.chat"), rules),
        (Decision{link("https://other.example/"), chat, Decision::Reason::rule(2, "chat"), false, true}));
    // The chat rule is for one app; links from others fall through.
    EXPECT_EQ(decide("https://other.example/", Source::app("com.mail"), rules),
        (Decision{link("https://other.example/"), fallback, Decision::Reason::fallback(), true, false}));
}

TEST(RouterTest, FallbackAlwaysBringsForwardInTheSameWindow)
{
    // The third field, cleanLinks, is true; with no rules, every link, including a non-web one,
    // falls back.
    RulesFile empty{1, fallback, true, {}};
    for (const char* url : {"https://example.com/", "mailto:someone@example.com"}) {
        EXPECT_EQ(decide(url, Source::app("com.chat"), empty),
            (Decision{link(url), fallback, Decision::Reason::fallback(), true, false, std::nullopt}));
    }
}

TEST(RouterTest, PauseSendsEveryLinkToTheFallback)
{
    // Pause still unwraps the redirect and records the wrapper's host, but no rule is consulted,
    // even though rule 0 would match.
    EXPECT_EQ(decide("https://l.facebook.com/l.php?u=https://work.example/&h=1", Source::app("com.chat"), sampleRules(),
                  true),
        (Decision{link("https://work.example/"), fallback, Decision::Reason::paused(), true, false, "l.facebook.com"}));
}

TEST(RouterTest, RulesSeeTheUnwrappedCleanedLink)
{
    const auto redirect = "https://www.google.com/url?q="
                          "https%3A%2F%2Fwork.example%2Fa%3Fid%3D7%26fbclid%3Dx";

    EXPECT_EQ(decide(redirect, Source::unknown()),
        (Decision{link("https://work.example/a?id=7"), work, Decision::Reason::rule(0, "work"), true, false,
            "www.google.com"}));

    // With cleaning off, links are still unwrapped, but fbclid and utm parameters stay.
    auto keep = sampleRules();
    keep.cleanLinks = false;
    EXPECT_EQ(decide(redirect, Source::unknown(), keep).url.text(), "https://work.example/a?id=7&fbclid=x");
    EXPECT_EQ(decide("https://work.example/?utm_medium=x", Source::unknown(), keep).url.text(),
        "https://work.example/?utm_medium=x");
}

TEST(RouterTest, ScannerLinksOpenAsReceived)
{
    const auto scanner = "https://eur01.safelinks.protection.outlook.com/"
                         "?url=https%3A%2F%2Fwork.example%2F%3Futm_source%3Dmail&data=1";
    // Rules choose from the unwrapped link, yet the scanner link itself is opened, and
    // unwrappedFrom records the scanner's host.
    EXPECT_EQ(decide(scanner, Source::app("com.mail")),
        (Decision{link(scanner), work, Decision::Reason::rule(0, "work"), true, false,
            "eur01.safelinks.protection.outlook.com"}));
    // Pause keeps the link as received too.
    EXPECT_EQ(decide(scanner, Source::app("com.mail"), sampleRules(), true).url, link(scanner));

    // Without a usable parameter there is nothing to unwrap: the cleaned
    // scanner link itself is opened.
    EXPECT_EQ(decide("https://eur01.safelinks.protection.outlook.com/?url=cats&utm_source=x", Source::unknown()),
        (Decision{link("https://eur01.safelinks.protection.outlook.com/?url=cats"), fallback,
            Decision::Reason::fallback(), true, false, std::nullopt}));
}

// The batch number starts at 0 and grows by one whenever a link comes from a different source, or
// from the same source at least 1s after the previous link; the 900ms gap stays in batch 1, and
// the 1000ms gap starts batch 3. An unknown source matches another unknown source, but not an
// empty app identifier.
TEST(LinkBatcherTest, NumbersLinksFromOneSourceArrivingTogether)
{
    const auto mail = Source::app("com.mail");
    const auto chatApp = Source::app("com.chat");
    const struct {
        Source from;
        Date at;
        int batch;
    } steps[] = {
        {mail, now, 1},
        {mail, now + 500ms, 1},
        {mail, now + 1400ms, 1}, // each link is compared with the one before it
        {chatApp, now + 1500ms, 2},
        {chatApp, now + 2500ms, 3}, // exactly the window apart
        {chatApp, now + 2s, 3}, // a clock set back counts as close
        {Source::unknown(), now + 2100ms, 4},
        {Source::unknown(), now + 2300ms, 4},
        {Source::app(""), now + 2400ms, 5},
        {Source::app("com.Chat"), now + 2500ms, 6},
    };
    LinkBatcher batcher;
    EXPECT_EQ(batcher.batch, 0);
    EXPECT_FALSE(batcher.last);
    for (const auto& step : steps) {
        EXPECT_EQ(batcher.add(step.from, step.at), step.batch);
        EXPECT_EQ(batcher.batch, step.batch);
        // last always records the newest link, even when its time went backwards.
        EXPECT_EQ(batcher.last, (LinkBatcher::Previous{step.from, step.at}));
    }
}

} // namespace
} // namespace quarn
