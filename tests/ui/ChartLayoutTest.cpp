#include "ui/rules/FlowChartLayout.h"

#include "ui/rules/ChartLegend.h"

#include "support/ModelHarness.h"
#include "support/UiTheme.h"
#include "ui/rules/TargetColor.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace quarn {
namespace {

const Target red{"com.example.red", std::nullopt};
const Target blue{"com.example.blue", std::nullopt};
const Target work{"com.example.red", "Profile 1"};
const Target safari = Target::safari();

Rule rule(std::string id, std::string from, Target open, Match match = Match::any(), bool enabled = true)
{
    return {std::move(id), std::move(from), std::move(match), std::move(open), enabled, true, false};
}

// Apps by name, some installed; targets labelled by app and profile; the
// colour of a target is the palette's for a few apps.
ChartLookups lookups()
{
    static const std::map<std::string, std::string> names{{"*", "Any app"}, {"com.example.mail", "Mail"},
        {"com.example.chat", "Chat"}, {"com.example.red", "Red"}, {"com.example.blue", "Blue Browser"},
        {"com.apple.Safari", "Safari"}};
    static const std::set<std::string> installed{"com.example.mail", "com.example.red", "com.example.blue"};
    ChartLookups lookups;
    lookups.appName = [](const std::string& id) {
        const auto found = names.find(id);
        return found == names.end() ? id : found->second;
    };
    lookups.isInstalled = [](const std::string& id) { return installed.count(id) > 0; };
    lookups.profileLabel = [](const std::string&, const std::optional<std::string>& profile) {
        return profile ? *profile : std::string("Last used profile");
    };
    lookups.targetLabel = [lookups](const Target& target) {
        return lookups.appName(target.app) + (target.profile ? " · " + *target.profile : "");
    };
    lookups.color = [](const Target& target) {
        return target.app == safari.app ? Theme::safari : target.profile ? Theme::profileColors[0] : Theme::green;
    };
    lookups.count = [](const Target&, const LinkCounts::Table&) { return std::int64_t(7); };
    return lookups;
}

ChartInput input(std::vector<Rule> rules, Target fallback = safari)
{
    ChartInput in;
    in.rules.rules = std::move(rules);
    in.rules.fallback = std::move(fallback);
    return in;
}

ChartLayout layout(const ChartInput& in, double width = 800)
{
    return ChartLayout::make(in, width, lookups());
}

TEST(ChartLayoutTest, NodesWidenWithTheOfferedWidth)
{
    const struct {
        double offered;
        double width;
        double destinationX;
    } cases[] = {{400, 180, 200}, {500, 180, 300}, {560, 180, 360}, {601, 200, 381}, {603, 201, 382}, {640, 220, 400},
        {664, 232, 412}, {1000, 232, 748}};
    for (const auto& c : cases) {
        EXPECT_EQ(FlowChart::nodeWidth(c.offered), c.width) << c.offered;
        EXPECT_EQ(FlowChart::destinationX(c.offered), c.destinationX) << c.offered;
        const ChartLayout chart = layout(input({rule("a", "*", red)}), c.offered);
        EXPECT_EQ(chart.rules[0].frame, QRectF(20, 44, c.width, 54));
        EXPECT_EQ(chart.destinationNodes[0].frame.x(), c.destinationX);
    }
}

TEST(ChartLayoutTest, ColumnsShareTheirCentreLine)
{
    const ChartLayout empty = layout(input({}));
    EXPECT_EQ(empty.fallback.frame.y(), 44);
    EXPECT_EQ(empty.destinations, std::vector<Target>{safari});
    EXPECT_EQ(empty.destinationTops, std::vector<double>{44});
    EXPECT_EQ(empty.height, 118);
    ASSERT_EQ(empty.links.size(), 1u);
    EXPECT_EQ(empty.links[0].key, "fallback");

    // Three rules opening two targets, the fallback target one of them.
    const ChartLayout three
        = layout(input({rule("a", "*", red), rule("b", "com.example.mail", safari), rule("c", "*", red)}));
    std::vector<double> rows;
    for (const RuleNode& node : three.rules)
        rows.push_back(node.frame.y());
    EXPECT_EQ(rows, (std::vector<double>{44, 110, 176}));
    EXPECT_EQ(three.fallback.frame.y(), 242);
    EXPECT_EQ(three.destinations, (std::vector<Target>{red, safari}));
    EXPECT_EQ(three.destinationTops, (std::vector<double>{110, 176}));
    EXPECT_EQ(three.height, 316);
    EXPECT_EQ(three.incoming, (std::vector<std::vector<int>>{{0, 2}, {1, 3}}));

    // More destinations than rows: the destination column starts at the top.
    const ChartLayout many = layout(input({rule("a", "*", red), rule("b", "*", blue), rule("c", "*", work)}));
    EXPECT_EQ(many.destinationTops, (std::vector<double>{44, 110, 176, 242}));
    EXPECT_EQ(many.height, 44 + 66 * 4 - 12 + 20);
}

TEST(ChartLayoutTest, DestinationsFollowTheRulesThenTheFallback)
{
    const std::vector<Rule> rules{rule("a", "*", red), rule("b", "*", work), rule("c", "*", red, Match::any(), false),
        rule("d", "*", blue, Match::any(), false)};
    EXPECT_EQ(FlowChart::destinations(input(rules).rules), (std::vector<Target>{red, work, blue, safari}));
    EXPECT_EQ(FlowChart::destinations(input(rules, blue).rules), (std::vector<Target>{red, work, blue}));
    // A profile and no profile are different destinations.
    EXPECT_EQ(FlowChart::destinations(input({}, work).rules), std::vector<Target>{work});
}

// The system browser's stand-in is the browser it stands for: one node,
// its links in one band, counted once for all of them.
TEST(ChartLayoutTest, TheSystemBrowserIsOneDestinationWithTheBrowserItStandsFor)
{
    const ChartInput standIn = input({rule("a", "*", red), rule("b", "*", Target{safari.app, work.profile})});
    EXPECT_EQ(FlowChart::destinations(standIn.rules, red.app), (std::vector<Target>{red, work})) << "profiles kept";
    EXPECT_EQ(
        FlowChart::destinations(standIn.rules), (std::vector<Target>{red, Target{safari.app, work.profile}, safari}))
        << "standing for none";

    test::ModelHarness harness;
    harness.makeBrowser("Chromium", "org.chromium.Chromium");
    harness.makeBrowser("Firefox ESR", "org.mozilla.firefox");
    const auto model = harness.makeModel();
    model->refreshBrowsers();
    const Target firefox{"org.mozilla.firefox", std::nullopt};
    ChartInput in = input({rule("a", "*", firefox), rule("b", "com.example.mail", safari)});
    in.counts = {{"a", 1}, {"b", 2}, {"fallback", 4}};
    model->replaceRules(in.rules);
    test::UiTheme ui;
    const ChartLookups look = ChartLookups::of(*model, ui.theme);
    EXPECT_EQ(look.standIn, firefox.app);

    const ChartLayout chart = ChartLayout::make(in, 800, look);
    EXPECT_EQ(chart.destinations, std::vector<Target>{firefox});
    ASSERT_EQ(chart.destinationNodes.size(), 1u);
    EXPECT_EQ(chart.destinationNodes[0].title, "Firefox ESR");
    EXPECT_EQ(chart.destinationNodes[0].count, 7);
    EXPECT_EQ(chart.incoming, (std::vector<std::vector<int>>{{0, 1, 2}}));
    for (const ChartLink& link : chart.links)
        EXPECT_EQ(link.target, firefox) << link.key;

    in.selection = ChartSelection::destination(firefox);
    for (const ChartLink& link : ChartLayout::make(in, 800, look).links)
        EXPECT_EQ(link.opacity, 0.85) << link.key;
}

// Links the system browser sent to a browser it stood for before stay with
// that browser: a node of its own, reached by a link of their own, while
// the range counts them; the rest go to the browser it stands for now.
TEST(ChartLayoutTest, TheSystemBrowsersLinksStayWithTheBrowserTheyOpenedIn)
{
    test::ModelHarness harness;
    harness.makeBrowser("Chromium", "org.chromium.Chromium");
    harness.makeBrowser("Firefox ESR", "org.mozilla.firefox");
    const auto model = harness.makeModel();
    model->refreshBrowsers();
    const Target firefox{"org.mozilla.firefox", std::nullopt};
    const Target chromium{"org.chromium.Chromium", std::nullopt};
    ChartInput in
        = input({rule("a", "*", firefox, Match::domains({"docs.example.com"})), rule("b", "com.example.mail", safari)});
    in.counts = {{"a", 1}, {"b", 2}, {"fallback", 14}, {LinkCounts::openedKey("fallback", chromium.app), 11},
        {LinkCounts::openedKey("fallback", firefox.app), 3}, {LinkCounts::openedKey("b", chromium.app), 2}};
    model->replaceRules(in.rules);
    test::UiTheme ui;
    const ChartLookups look = ChartLookups::of(*model, ui.theme);
    ASSERT_EQ(look.standIn, firefox.app);

    const ChartLayout chart = ChartLayout::make(in, 800, look);
    EXPECT_EQ(chart.elsewhere, (std::vector<std::pair<int, Target>>{{1, chromium}, {2, chromium}}));
    EXPECT_EQ(chart.destinations, (std::vector<Target>{firefox, chromium}));
    ASSERT_EQ(chart.destinationNodes.size(), 2u);
    EXPECT_EQ(chart.destinationNodes[0].count, 1 + 3);
    EXPECT_EQ(chart.destinationNodes[1].title, "Chromium");
    EXPECT_EQ(chart.destinationNodes[1].count, 11 + 2);
    ASSERT_EQ(chart.links.size(), 5u);
    const auto widthOf = [&](std::int64_t links) { return 2.5 + 18.0 * double(links) / 14.0; };
    EXPECT_EQ(chart.links[1].target, firefox);
    EXPECT_EQ(chart.links[1].width, 2.5) << "rule b sent nothing to Firefox";
    EXPECT_EQ(chart.links[2].width, widthOf(3));
    EXPECT_EQ(chart.links[3].key, "b@org.chromium.Chromium");
    EXPECT_EQ(chart.links[3].target, chromium);
    EXPECT_EQ(chart.links[3].width, widthOf(2));
    EXPECT_EQ(chart.links[4].key, "fallback@org.chromium.Chromium");
    EXPECT_EQ(chart.links[4].width, widthOf(11));
    EXPECT_EQ(chart.incoming[1], (std::vector<int>{1, 2}));
    // Dragging rule b takes both its links along.
    in.drag = ChartDrag{"b", 1, -30};
    const ChartLayout dragged = ChartLayout::make(in, 800, look);
    EXPECT_EQ(dragged.links[1].start, dragged.links[3].start);
    EXPECT_NE(dragged.links[3].start, chart.links[3].start);

    // Not counting, or the links elsewhere out of the range: the one browser.
    in.drag.reset();
    in.counting = false;
    EXPECT_EQ(ChartLayout::make(in, 800, look).destinations, std::vector<Target>{firefox});
    in.counting = true;
    in.counts = {{"fallback", 4}};
    EXPECT_TRUE(ChartLayout::elsewhereOf(in.rules, true, in.counts, look.standIn).empty());
}

TEST(ChartLayoutTest, LinksShareTheBandOfTheirDestination)
{
    const ChartLayout chart = layout(input({rule("a", "*", red), rule("b", "com.example.mail", red)}), 1000);
    const double top = chart.destinationTops[0];
    EXPECT_EQ(chart.links[0].start, QPointF(20 + 232, 44 + 27));
    EXPECT_EQ(chart.links[0].end, QPointF(748, top + 17.5));
    EXPECT_EQ(chart.links[1].end, QPointF(748, top + 36.5));
    // The fallback's link alone at Safari: the middle of the node.
    EXPECT_EQ(chart.links[2].end, QPointF(748, chart.destinationTops[1] + 27));
    EXPECT_EQ(chart.links[2].start.y(), 44 + 2 * 66 + 27);
}

TEST(ChartLayoutTest, LinkWidthsFollowTheCounts)
{
    ChartInput in = input({rule("a", "com.example.mail", red), rule("b", "com.example.chat", blue)});
    in.counts = {{"a", 10}, {"b", 5}};
    const ChartLayout counted = layout(in);
    EXPECT_EQ(counted.maxCount, 10);
    EXPECT_EQ(counted.links[0].width, 20.5);
    EXPECT_EQ(counted.links[1].width, 11.5);
    EXPECT_EQ(counted.links[2].width, 2.5);
    EXPECT_EQ(counted.rules[0].count, 10);
    EXPECT_EQ(counted.fallback.count, 0);
    EXPECT_EQ(counted.destinationNodes[0].count, 7);

    // The fallback's count and the counts of rules that are off take part in the largest count.
    in.counts = {{"a", 4}, {"fallback", 8}};
    in.rules.rules[1].enabled = false;
    EXPECT_EQ(layout(in).links[0].width, 2.5 + 18 * 4.0 / 8);
    in.counts = {{"a", 4}, {"b", 16}};
    EXPECT_EQ(layout(in).links[0].width, 2.5 + 18 * 4.0 / 16);

    in.counting = false;
    const ChartLayout plain = layout(in);
    EXPECT_EQ(plain.links[0].width, 2.5);
    EXPECT_FALSE(plain.rules[0].count);
    EXPECT_FALSE(plain.fallback.count);
    EXPECT_FALSE(plain.destinationNodes[0].count);
}

TEST(ChartLayoutTest, RulesThatAreOffOrNeverRunAreDashed)
{
    // "b" comes after an enabled rule for any link from any app: it never runs.
    ChartInput in = input({rule("a", "*", red), rule("b", "com.example.mail", blue, Match::domains({"x.org"})),
        rule("c", "com.example.mail", blue, Match::domains({"y.org"}), false)});
    in.counts = {{"a", 10}, {"b", 10}};
    const struct {
        int row;
        std::string key;
        DynamicColor color;
        bool dashed;
        double width;
        double opacity;
    } expected[] = {
        {0, "a", Theme::green, false, 20.5, 0.22},
        {1, "b-shadowed", Theme::amber, true, 2.0, 0.5},
        {2, "c-off-shadowed", Theme::faint, true, 2.0, 0.5},
        {3, "fallback", Theme::safari, false, 2.5, 0.22},
    };
    const ChartLayout chart = layout(in);
    for (const auto& e : expected) {
        const ChartLink& link = chart.links[e.row];
        EXPECT_EQ(link.key, e.key);
        EXPECT_EQ(link.identity(), std::to_string(e.row) + ":" + e.key);
        EXPECT_EQ(link.color, e.color) << e.key;
        EXPECT_EQ(link.dashed, e.dashed) << e.key;
        EXPECT_EQ(link.width, e.width) << e.key;
        EXPECT_EQ(link.opacity, e.opacity) << e.key;
    }
}

// The chart takes the page's values (counts, search, selection) over its
// layout without laying it out again, and ends up where a fresh layout
// would.
TEST(ChartLayoutTest, RestylingEndsWhereAFreshLayoutWould)
{
    const ChartInput base = input({rule("a", "com.example.mail", red, Match::domains({"mail.example.org"})),
                                      rule("b", "com.example.chat", blue), rule("c", "*", work, Match::any(), false),
                                      rule("d", "com.example.mail", red, Match::domains({"mail.example.org"}))},
        blue);
    const ChartFacts facts = ChartFacts::of(base.rules, lookups());
    const struct {
        const char* name;
        std::function<void(ChartInput&)> change;
    } cases[] = {
        {"search", [](ChartInput& in) { in.query = "chat"; }},
        {"search for nothing", [](ChartInput& in) { in.query = "nowhere"; }},
        {"a rule", [](ChartInput& in) { in.selection = ChartSelection::rule("c"); }},
        {"a destination", [](ChartInput& in) { in.selection = ChartSelection::destination(blue); }},
        {"the fallback, searched",
            [](ChartInput& in) {
                in.selection = ChartSelection::fallback();
                in.query = "red";
            }},
        {"counts",
            [](ChartInput& in) {
                in.counts = {{"a", 3}, {"b", 12}, {"fallback", 6}};
            }},
        {"counts of a rule that is off",
            [](ChartInput& in) {
                in.counts = {{"c", 40}, {"a", 10}};
            }},
        {"not counting",
            [](ChartInput& in) {
                in.counts = {{"a", 3}};
                in.counting = false;
            }},
    };
    for (const auto& c : cases) {
        ChartInput changed = base;
        c.change(changed);
        // From the plain chart, and back from the changed one; the counts
        // are looked at again only when they changed.
        const bool counts = changed.counts != base.counts || changed.counting != base.counting;
        ChartLayout restyled = ChartLayout::make(base, 800, facts, lookups());
        restyled.restyle(changed, facts, lookups(), counts);
        EXPECT_TRUE(restyled == layout(changed)) << c.name;
        ChartLayout back = layout(changed);
        back.restyle(base, facts, lookups(), counts);
        EXPECT_TRUE(back == layout(base)) << c.name;
    }
}

// After a change of the rules the chart takes over what it knew of the
// rules and destinations that stayed as they were, and ends up knowing
// what it would have worked out afresh.
TEST(ChartLayoutTest, WhatIsKnownOfUnchangedRulesIsTakenOver)
{
    const RulesFile before = input({rule("a", "com.example.mail", red, Match::domains({"x.org"})),
                                       rule("b", "com.example.chat", blue, Match::domains({"x.org"})),
                                       rule("c", "*", work, Match::any(), false), rule("d", "com.example.mail", red)},
        blue)
                                 .rules;
    const ChartFacts known = ChartFacts::of(before, lookups());
    const struct {
        const char* name;
        std::function<void(RulesFile&)> change;
    } cases[] = {
        {"moved", [](RulesFile& file) { std::swap(file.rules[0], file.rules[1]); }},
        {"a domain edited", [](RulesFile& file) { file.rules[1].match = Match::domains({"y.org"}); }},
        {"another app", [](RulesFile& file) { file.rules[0].from = "*"; }},
        {"opens elsewhere", [](RulesFile& file) { file.rules[3].open = safari; }},
        {"turned on", [](RulesFile& file) { file.rules[2].enabled = true; }},
        {"added and deleted",
            [](RulesFile& file) {
                file.rules.erase(file.rules.begin());
                file.rules.push_back(rule("e", "com.example.chat", work, Match::patterns({"*/Meet/*"})));
            }},
        {"another fallback", [](RulesFile& file) { file.fallback = work; }},
        {"the same id again", [](RulesFile& file) { file.rules.push_back(rule("a", "*", safari)); }},
    };
    for (const auto& c : cases) {
        RulesFile after = before;
        c.change(after);
        EXPECT_TRUE(ChartFacts::of(after, lookups(), known, before) == ChartFacts::of(after, lookups())) << c.name;
    }
}

// The point of a link's curve at t, as its cubic gives it.
QPointF curveAt(const FlowChart::LinkCurve& c, double t)
{
    const double u = 1.0 - t;
    return c.p0 * (u * u * u) + c.p1 * (3 * u * u * t) + c.p2 * (3 * u * t * t) + c.p3 * (t * t * t);
}

// Only the stretch of a link within the part being drawn is stroked: it is
// the same curve there, it reaches the part's edges, and nothing of the
// link within the part is left out.
TEST(ChartLayoutTest, TheStretchOfALinkWithinABandIsTheLinkThere)
{
    const struct {
        const char* name;
        QPointF start, end;
        double top, bottom;
        bool within;
    } cases[] = {
        {"downwards, through the band", {252, 71}, {748, 30071}, 15000, 15800, true},
        {"upwards, through the band", {252, 30071}, {748, 71}, 400, 1100, true},
        {"starting in the band", {252, 500}, {748, 9000}, 300, 900, true},
        {"ending in the band", {252, 9000}, {748, 500}, 300, 900, true},
        {"wholly in the band", {252, 300}, {748, 700}, 0, 800, true},
        {"level", {252, 300}, {748, 300}, 0, 800, true},
        {"above the band", {252, 71}, {748, 900}, 1000, 1800, false},
        {"below the band", {252, 3000}, {748, 2000}, 100, 900, false},
    };
    for (const auto& c : cases) {
        const FlowChart::LinkCurve whole = FlowChart::linkCurve(c.start, c.end);
        const auto part = FlowChart::curveWithin(whole, c.top, c.bottom);
        ASSERT_EQ(part.has_value(), c.within) << c.name;
        if (!part)
            continue;
        ASSERT_LE(part->from, part->to) << c.name;
        // The piece runs along the whole curve between its parameters.
        for (const double s : {0.0, 0.1, 0.5, 0.9, 1.0}) {
            const QPointF there = curveAt(part->curve, s);
            const QPointF expected = curveAt(whole, part->from + s * (part->to - part->from));
            EXPECT_NEAR(there.x(), expected.x(), 1e-6) << c.name << " at " << s;
            EXPECT_NEAR(there.y(), expected.y(), 1e-6) << c.name << " at " << s;
        }
        // Every point of the whole curve inside the band lies on the piece,
        // and the piece leaves the band only at its edges.
        for (int step = 0; step <= 1000; ++step) {
            const double t = step / 1000.0;
            const double y = curveAt(whole, t).y();
            if (y > c.top + 0.01 && y < c.bottom - 0.01) {
                EXPECT_GE(t, part->from - 1e-9) << c.name << " at " << t;
                EXPECT_LE(t, part->to + 1e-9) << c.name << " at " << t;
            }
        }
        for (const QPointF end : {part->curve.p0, part->curve.p3}) {
            EXPECT_GE(end.y(), c.top - 1e-6) << c.name;
            EXPECT_LE(end.y(), c.bottom + 1e-6) << c.name;
        }
    }
}

// The legend's samples are the colours the chart dashes those links in.
TEST(ChartLayoutTest, TheLegendExplainsTheLinks)
{
    const ChartLayout chart = layout(input({rule("a", "*", red), rule("b", "*", blue, Match::any(), false),
        rule("c", "com.example.mail", blue, Match::domains({"x.org"}))}));
    const auto items = ChartLegend::items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Thicker line, more links");
    EXPECT_FALSE(items[0].sample);
    EXPECT_EQ(items[1].text, "Rule is off");
    EXPECT_EQ(items[1].sample, chart.links[1].color);
    EXPECT_EQ(items[2].text, "Never runs, an earlier rule wins");
    EXPECT_EQ(items[2].sample, chart.links[2].color);
}

TEST(ChartLayoutTest, SelectionRaisesItsLinksAndSearchFadesTheOthers)
{
    ChartInput in = input({rule("a", "com.example.mail", red), rule("b", "com.example.chat", safari),
        rule("c", "com.example.chat", red, Match::domains({"x.org"}), false)});
    const auto opacities = [&in] {
        std::vector<double> all;
        for (const ChartLink& link : layout(in).links)
            all.push_back(link.opacity);
        return all;
    };
    EXPECT_EQ(opacities(), (std::vector<double>{0.22, 0.22, 0.5, 0.22}));
    in.selection = ChartSelection::rule("c");
    EXPECT_EQ(opacities(), (std::vector<double>{0.22, 0.22, 0.85, 0.22}));
    in.selection = ChartSelection::destination(safari);
    EXPECT_EQ(opacities(), (std::vector<double>{0.22, 0.85, 0.5, 0.85}));
    in.selection = ChartSelection::fallback();
    EXPECT_EQ(opacities(), (std::vector<double>{0.22, 0.22, 0.5, 0.85}));
    EXPECT_TRUE(layout(in).fallback.selected);

    // "mail" matches the first rule only; the fallback link is never filtered.
    in.query = "mail";
    in.selection = ChartSelection::destination(safari);
    EXPECT_EQ(opacities(), (std::vector<double>{0.22, 0.08, 0.08, 0.85}));
    const ChartLayout searched = layout(in);
    EXPECT_FALSE(searched.rules[0].dim);
    EXPECT_EQ(searched.rules[1].opacity, 0.3);
    EXPECT_EQ(searched.rules[2].opacity, 0.3);
    EXPECT_TRUE(searched.fallback.dim);
    EXPECT_EQ(searched.fallback.opacity, 0.35);
    EXPECT_TRUE(searched.destinationNodes[1].selected);
}

TEST(ChartLayoutTest, EachAppAndTargetIsLookedUpOnce)
{
    // Three hundred rules from two apps to two targets.
    std::map<std::string, int> asked;
    ChartLookups look = lookups();
    const auto name = look.appName;
    const auto target = look.targetLabel;
    look.appName = [&](const std::string& id) {
        ++asked["name " + id];
        return name(id);
    };
    look.isInstalled = [&](const std::string& id) {
        ++asked["installed " + id];
        return id == "com.example.mail";
    };
    look.targetLabel = [&](const Target& to) {
        ++asked["label " + to.app];
        return target(to);
    };
    std::vector<Rule> rules;
    for (int i = 0; i < 300; ++i)
        rules.push_back(rule("r" + std::to_string(i), i % 2 ? "com.example.mail" : "com.example.chat",
            i % 2 ? red : safari, Match::domains({"site" + std::to_string(i) + ".example.com"})));
    const ChartFacts facts = ChartFacts::of(input(rules).rules, look);
    ASSERT_EQ(facts.rules.size(), 300u);
    EXPECT_EQ(facts.rules[1].title, "Mail");
    EXPECT_TRUE(facts.rules[1].installed);
    EXPECT_EQ(facts.rules[2].title, "Chat");
    EXPECT_FALSE(facts.rules[2].installed);
    for (const auto& [what, times] : asked)
        EXPECT_LE(times, 2) << what; // the rules, and the destinations
}

TEST(ChartLayoutTest, SearchLooksAtNamesTargetsAndValues)
{
    const ChartLookups look = lookups();
    const Rule patterns = rule("p", "com.example.chat", work, Match::patterns({"Docs.Example.COM/*"}));
    const Rule domains = rule("d", "com.example.mail", blue, Match::domains({"news.example.org"}));
    const Rule any = rule("x", "*", red);
    const struct {
        const char* query;
        bool patterns, domains, any;
    } cases[] = {
        {"", true, true, true},
        {"chat", true, false, false}, // the source app's name
        {"any app", false, false, true},
        {"profile 1", true, false, false}, // the target's text
        {"blue b", false, true, false},
        {"red", true, false, true},
        {"docs.example.com", true, false, false}, // a pattern written in capitals
        {"news", false, true, false},
        {"example", true, true, false}, // an any-link rule has no values
        {"nowhere", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlowChart::matches(patterns, c.query, look), c.patterns) << c.query;
        EXPECT_EQ(FlowChart::matches(domains, c.query, look), c.domains) << c.query;
        EXPECT_EQ(FlowChart::matches(any, c.query, look), c.any) << c.query;
    }
}

TEST(ChartLayoutTest, RuleNodesSayWhatHoldsThem)
{
    // "b" never runs: "s" takes every link to x.org and its subdomains first.
    ChartInput in = input(
        {rule("a", "com.example.mail", red, Match::domains({"a.org"})), rule("s", "*", red, Match::domains({"x.org"})),
            rule("b", "com.example.mail", blue, Match::domains({"www.x.org"})),
            rule("c", "com.example.chat", red, Match::patterns({}), false), rule("d", "*", blue, Match::patterns({}))});
    const ChartLayout chart = layout(in);
    const struct {
        const char* title;
        const char* subtitle;
        bool shadowed;
        double opacity;
    } expected[] = {
        {"Mail", "a.org", false, 1.0},
        {"Any app", "x.org", false, 1.0},
        {"Mail", "Never runs · www.x.org", true, 1.0},
        {"Chat", "Not installed · No patterns yet", false, 0.55},
        {"Any app", "No patterns yet", false, 1.0},
    };
    ASSERT_EQ(chart.rules.size(), std::size(expected));
    for (std::size_t i = 0; i < chart.rules.size(); ++i) {
        const RuleNode& node = chart.rules[i];
        EXPECT_EQ(node.badge, std::to_string(i + 1));
        EXPECT_EQ(node.title, expected[i].title);
        EXPECT_EQ(node.subtitle, expected[i].subtitle);
        EXPECT_EQ(node.shadowed, expected[i].shadowed) << i;
        EXPECT_EQ(node.opacity, expected[i].opacity) << i;
    }

    // Turning the rule that never runs off: "Off · ", the dot stays, the node fades.
    in.rules.rules[2].enabled = false;
    const RuleNode off = layout(in).rules[2];
    EXPECT_EQ(off.subtitle, "Off · www.x.org");
    EXPECT_TRUE(off.shadowed);
    EXPECT_EQ(off.opacity, 0.55);

    const ChartLayout plain = layout(input({}, work));
    EXPECT_EQ(plain.destinationNodes[0].title, "Red");
    EXPECT_EQ(plain.destinationNodes[0].subtitle, "Profile 1");
    EXPECT_EQ(plain.destinationNodes[0].dot, Theme::profileColors[0]);
}

TEST(ChartLayoutTest, CardsShowTheirState)
{
    const DynamicColor accent = Theme::profileColors[2];
    using FlowChart::cardLook;
    // selected, dashed, lifted, pressed, hover
    EXPECT_EQ(cardLook(false, false, false, false, false, accent),
        (NodeCardLook{0.5, false, Theme::hairline, {0.05, 1, 0, 1}, 1.0}));
    EXPECT_EQ(cardLook(false, false, false, false, true, accent),
        (NodeCardLook{0.5, false, Theme::border, {0.08, 4, 0, 2}, 1.0}));
    EXPECT_EQ(
        cardLook(true, false, false, true, true, accent), (NodeCardLook{2.0, false, accent, {0.08, 6, 0, 4}, 0.98}));
    EXPECT_EQ(
        cardLook(true, false, true, false, false, accent), (NodeCardLook{2.0, false, accent, {0.16, 12, 0, 6}, 1.02}));
    // The fallback's card: dashed unless selected.
    EXPECT_EQ(cardLook(false, true, false, false, false, accent),
        (NodeCardLook{1.0, true, Theme::borderSoft, {0.05, 1, 0, 1}, 1.0}));
    EXPECT_EQ(cardLook(false, true, false, false, true, accent),
        (NodeCardLook{1.0, true, Theme::faint, {0.08, 4, 0, 2}, 1.0}));
    EXPECT_EQ(cardLook(true, true, false, false, false, accent).borderDashed, false);
}

// The lookups the page uses answer from the model.
TEST(ChartLayoutTest, LookupsAnswerFromTheModelAndTheTheme)
{
    test::ModelHarness harness;
    harness.makeBrowser("Red", "com.example.red");
    const auto model = harness.makeModel();
    model->refreshBrowsers();
    model->replaceRules(RulesFile{1, red, true, {rule("a", "*", red), rule("b", "*", blue)}});
    test::UiTheme ui;
    const ChartLookups look = ChartLookups::of(*model, ui.theme);
    EXPECT_EQ(look.appName("com.example.red"), "Red");
    EXPECT_EQ(look.appName("*"), "Any app");
    EXPECT_TRUE(look.isInstalled("com.example.red"));
    EXPECT_FALSE(look.isInstalled("com.example.blue"));
    EXPECT_EQ(look.profileLabel("com.example.red", std::nullopt), "Last used profile");
    EXPECT_EQ(look.targetLabel(work), "Red · Profile 1");
    EXPECT_EQ(look.color(red), ui.theme.accentColors().base);
    EXPECT_EQ(look.color(blue), Theme::secondary);
    EXPECT_EQ(look.count(red, {{"a", 3}, {"b", 4}, {"fallback", 5}}), 8);
}

TEST(ChartLayoutTest, TargetColoursFollowProfilesAndApps)
{
    const ProfilesByBrowser profiles{{"com.google.Chrome",
        {{"Default", "Home"}, {"Profile 1", "Work"}, {"Profile 2", "Side"}, {"Profile 3", "Fourth"},
            {"Guest", "Guest Profile"}}}};
    const std::vector<std::string> browsers{"com.google.Chrome", "org.mozilla.firefox"};
    const DynamicColor accent = Theme::green;
    const struct {
        Target target;
        DynamicColor color;
    } cases[] = {
        {{"com.google.Chrome", "Default"}, Theme::profileColors[0]},
        {{"com.google.Chrome", "Profile 2"}, Theme::profileColors[2]},
        {{"com.google.Chrome", "Profile 3"}, Theme::profileColors[0]},
        {{"com.google.Chrome", "Guest"}, Theme::faint},
        {{"com.google.Chrome", "Gone"}, accent},
        {{"com.google.Chrome", std::nullopt}, accent},
        {{"com.apple.Safari", std::nullopt}, Theme::safari},
        {{"org.mozilla.firefox", "x"}, Theme::firefox},
        {{"org.mozilla.firefoxdeveloperedition", std::nullopt}, Theme::firefox},
        {{"com.example.notes", std::nullopt}, Theme::secondary},
    };
    for (const auto& c : cases)
        EXPECT_EQ(targetColor(c.target, profiles, browsers, accent), c.color)
            << c.target.app << " " << c.target.profile.value_or("-");
}

} // namespace
} // namespace quarn
