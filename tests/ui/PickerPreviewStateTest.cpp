// The picker preview's logic without widgets: the mock's transitions, the
// toast's timer, where the mock picker stands, what follows from the
// trigger, and the "Show me" run with each step at its time in virtual
// time, cut short by a reset. Also the link's press and hold, and where
// the run's overlay puts its pieces.

#include "ui/pages/PickerPreviewState.h"
#include "ui/pages/LinkPress.h"
#include "ui/pages/TeachOverlay.h"

#include "core/RulesFile.h"
#include "support/FakeTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Points as people read them.
static void PrintTo(const QPointF& point, std::ostream* out)
{
    *out << "(" << point.x() << ", " << point.y() << ")";
}

namespace quarn {

// gtest finds this overload by argument-dependent lookup and uses it to print a Demo in failure
// messages, so a failed comparison shows the kind's name, not raw bytes.
void PrintTo(const PickerPreviewState::Demo& demo, std::ostream* out)
{
    // The array is indexed by the kind's integer value, so its order must follow the declaration
    // order of Demo::Kind's enumerators, or every message names the wrong kind.
    constexpr const char* names[] = {"open", "picked", "idle", "holding"};
    *out << names[static_cast<int>(demo.kind)];
    // Only an open mock has a row and only a picked mock has a name, so the other kinds print
    // their name alone.
    if (demo.kind == PickerPreviewState::Demo::Kind::open)
        *out << "(" << demo.row << ")";
    if (demo.kind == PickerPreviewState::Demo::Kind::picked)
        *out << "(" << demo.name << ")";
}

namespace {

using namespace std::chrono_literals;
using Demo = PickerPreviewState::Demo;
using Teach = PickerPreviewState::Teach;

// Each entry gets the target id "org.example." plus its name, no second target field, its name as
// the shown text and the same fixed profile line.
PickerEntry entry(const std::string& name)
{
    return {Target{"org.example." + name, std::nullopt}, name, "Last used profile"};
}

std::vector<PickerEntry> entries(int count)
{
    // Names count from 1, so count 3 gives Browser1, Browser2 and Browser3, and row 1 of the mock
    // is "Browser2". A count of zero or less leaves the list empty.
    std::vector<PickerEntry> list;
    for (int i = 0; i < count; ++i)
        list.push_back(entry("Browser" + std::to_string(i + 1)));
    return list;
}

PickerPageTexts::PreviewInputs inputs(
    PickerTrigger trigger = PickerTrigger::shift, int count = 3, PickerPlacement placement = PickerPlacement::pointer)
{
    // The defaults (shift, three entries, pointer placement) are what the fixture starts from. The
    // two trailing flags pass through unchanged in every test here.
    return {entries(count), trigger, placement, true, true};
}

// Brings the mock to `demo` the way the user would.
void reachDemo(PickerPreviewState& state, const Demo& demo)
{
    // Each case assumes the mock starts at rest, since idle does nothing and holding only begins a
    // press. Open and picked first open the mock with the link, then hover or pick.
    switch (demo.kind) {
    case Demo::Kind::idle:
        break;
    case Demo::Kind::holding:
        state.linkPressing(true);
        break;
    case Demo::Kind::open:
        state.linkOpened();
        state.hoverRow(demo.row);
        break;
    case Demo::Kind::picked:
        state.linkOpened();
        state.pick(demo.name);
        break;
    }
    // An ASSERT inside a void helper returns only from this helper. The calling test keeps going,
    // though the failure is recorded.
    ASSERT_EQ(state.demo(), demo);
}

// Every test gets its own fake scheduler and a state fed the default inputs, so no timer or mock
// state carries over from another test.
class PickerPreviewStateTest : public ::testing::Test {
protected:
    PickerPreviewStateTest() { state.setInputs(inputs()); }

    void reach(const Demo& demo) { reachDemo(state, demo); }

    // Declared before the state, so it is built before the state that is given it and destroyed
    // after it.
    test::FakeScheduler scheduler;
    PickerPreviewState state{scheduler};
};

TEST_F(PickerPreviewStateTest, TheMockMovesAsTheTableSays)
{
    const struct {
        const char* event;
        Demo from;
        std::function<void(PickerPreviewState&)> act;
        Demo to;
    } cases[] = {
        {"press begins", Demo::idle(), [](auto& s) { s.linkPressing(true); }, Demo::holding()},
        {"press begins after a pick", Demo::picked("A"), [](auto& s) { s.linkPressing(true); }, Demo::holding()},
        {"press ends early", Demo::holding(), [](auto& s) { s.linkPressing(false); }, Demo::idle()},
        {"held long enough", Demo::holding(), [](auto& s) { s.linkOpened(); }, Demo::open(0)},
        {"held again while open", Demo::open(2), [](auto& s) { s.linkOpened(); }, Demo::open(0)},
        {"press ends while open", Demo::open(0), [](auto& s) { s.linkPressing(false); }, Demo::open(0)},
        {"press begins while open", Demo::open(1), [](auto& s) { s.linkPressing(true); }, Demo::open(1)},
        {"pointer enters a row", Demo::open(0), [](auto& s) { s.hoverRow(2); }, Demo::open(2)},
        {"pointer on a row, nothing open", Demo::idle(), [](auto& s) { s.hoverRow(2); }, Demo::idle()},
        {"row clicked", Demo::open(1), [](auto& s) { s.pick("Browser2"); }, Demo::picked("Browser2")},
        {"tap while open", Demo::open(1), [](auto& s) { s.backgroundTapped(); }, Demo::idle()},
        {"tap while holding", Demo::holding(), [](auto& s) { s.backgroundTapped(); }, Demo::idle()},
        {"tap at rest", Demo::idle(), [](auto& s) { s.backgroundTapped(); }, Demo::idle()},
        {"tap over the toast", Demo::picked("A"), [](auto& s) { s.backgroundTapped(); }, Demo::picked("A")},
        {"reset", Demo::open(3), [](auto& s) { s.reset(); }, Demo::idle()},
    };
    // Each row builds a fresh scheduler and state, so a toast timer or mock left by one row cannot
    // reach the next.
    for (const auto& row : cases) {
        test::FakeScheduler fresh;
        PickerPreviewState s(fresh);
        // Five entries, so the "reset" row can hover row 3 before resetting.
        s.setInputs(inputs(PickerTrigger::shift, 5));
        reachDemo(s, row.from);
        row.act(s);
        EXPECT_EQ(s.demo(), row.to) << row.event;
    }
}

TEST_F(PickerPreviewStateTest, WithThePickerOffTheLinkIsDead)
{
    // With the trigger set to never, neither a press nor a held link moves the mock off idle. The
    // link stops pulsing, "Show me" is off, and the hint says why.
    state.setInputs(inputs(PickerTrigger::never));
    state.linkPressing(true);
    EXPECT_EQ(state.demo(), Demo::idle());
    state.linkOpened();
    EXPECT_EQ(state.demo(), Demo::idle());
    EXPECT_FALSE(state.pulse());
    EXPECT_FALSE(state.showMeEnabled());
    EXPECT_EQ(state.hint(), "The picker is off. Turn it on above.");
}

TEST_F(PickerPreviewStateTest, WhatFollowsFromTheTriggerAndTheMock)
{
    const struct {
        PickerTrigger trigger;
        Demo demo;
        bool hot;
        bool pulse;
        bool keyCap;
    } cases[] = {
        {PickerTrigger::shift, Demo::idle(), false, true, false},
        {PickerTrigger::shift, Demo::holding(), true, false, true},
        {PickerTrigger::shift, Demo::open(0), true, false, true},
        {PickerTrigger::shift, Demo::picked("A"), false, false, false},
        {PickerTrigger::option, Demo::open(0), true, false, true},
        {PickerTrigger::always, Demo::idle(), false, true, false},
        {PickerTrigger::always, Demo::open(0), true, false, false},
    };
    // Per the table, the link is hot only while holding or open, pulses only at rest, and shows a
    // key cap only when the trigger has a key and the link is hot. Every trigger other than never
    // gives the same hint.
    for (const auto& row : cases) {
        state.setInputs(inputs(row.trigger));
        reach(row.demo);
        EXPECT_EQ(state.linkHot(), row.hot);
        EXPECT_EQ(state.pulse(), row.pulse);
        EXPECT_EQ(state.keyCapShown(), row.keyCap);
        EXPECT_EQ(state.hint(), "Here, press and hold the link.");
        // Setting inputs with an unchanged trigger keeps the mock, so this reset is what returns
        // it to idle before the next row's reach.
        state.reset();
    }
    // Only shift and option have a key, given as a symbol and a name. Always and never yield
    // nothing, which is why the always rows never show a key cap.
    EXPECT_EQ(PickerPreviewState::triggerKey(PickerTrigger::shift), (PickerPreviewState::Key{"⇧", "shift"}));
    EXPECT_EQ(PickerPreviewState::triggerKey(PickerTrigger::option), (PickerPreviewState::Key{"⎇", "alt"}));
    EXPECT_FALSE(PickerPreviewState::triggerKey(PickerTrigger::always));
    EXPECT_FALSE(PickerPreviewState::triggerKey(PickerTrigger::never));
}

TEST_F(PickerPreviewStateTest, TheMockListsTheFirstFiveEntries)
{
    // Seven entries show only five rows, ending at Browser5. No entries show no rows, and the
    // highlight then stays at 0.
    state.setInputs(inputs(PickerTrigger::shift, 7));
    const auto rows = state.rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.back().name, "Browser5");
    state.setInputs(inputs(PickerTrigger::shift, 0));
    EXPECT_TRUE(state.rows().empty());
    EXPECT_EQ(state.highlightedRow(), 0);
    state.setInputs(inputs(PickerTrigger::shift, 3));
    reach(Demo::open(2));
    EXPECT_EQ(state.highlightedRow(), 2);
}

TEST_F(PickerPreviewStateTest, TheMockPickerStandsByTheLinkOrInTheMiddleAndEndsAboveTheFooter)
{
    // Until a link point is set the mock assumes (220, 92). Setting none later leaves the last
    // point in place.
    EXPECT_EQ(state.linkAt(), QPointF(220, 92)) << "until the chat window says where its link is";
    state.setLinkPoint(std::nullopt);
    EXPECT_EQ(state.linkAt(), QPointF(220, 92)) << "none keeps the point";

    // A preview 600 wide whose footer leaves room down to 254.
    constexpr double bottom = 254;
    // Worked from the rows: pointer placement puts the origin 20 left of and 14 below the link, so
    // (220, 92) gives (200, 106). At link x 590 that runs past 12 inside the right edge, giving
    // 338 in a 600-wide preview and 138 in a 400-wide one, both of which fit a 250-wide picker.
    // Centred gives (600−250)/2 = 175.
    const struct {
        const char* what;
        PickerPlacement placement;
        QPointF link;
        double width;
        double height;
        QPointF origin;
    } cases[] = {
        {"20 left of and 14 below the link", PickerPlacement::pointer, {220, 92}, 600, 100, {200, 106}},
        {"elsewhere", PickerPlacement::pointer, {120, 110}, 600, 100, {100, 124}},
        {"kept 12 inside the right edge", PickerPlacement::pointer, {590, 110}, 600, 100, {338, 124}},
        {"and in a narrower preview", PickerPlacement::pointer, {590, 110}, 400, 100, {138, 124}},
        {"ending just above the footer", PickerPlacement::pointer, {220, 126}, 600, 114, {200, 140}},
        {"moved up to end above it", PickerPlacement::pointer, {220, 127}, 600, 114, {200, 140}},
        {"five rows: up over the link", PickerPlacement::pointer, {220, 110}, 600, 208, {200, 46}},
        {"taller than the room: 8 from the top", PickerPlacement::pointer, {220, 110}, 600, 300, {200, 8}},
        {"centred, wherever the link is", PickerPlacement::center, {590, 110}, 600, 208, {175, 40}},
        {"centred, moved up to end above it", PickerPlacement::center, {220, 92}, 600, 224, {175, 30}},
        {"centred, taller than the room", PickerPlacement::center, {220, 92}, 400, 300, {75, 8}},
    };
    for (const auto& c : cases) {
        state.setInputs(inputs(PickerTrigger::shift, 3, c.placement));
        state.setLinkPoint(c.link);
        EXPECT_EQ(state.pickerOrigin(c.width, c.height, bottom), c.origin) << c.what;
    }
}

TEST_F(PickerPreviewStateTest, EachToastTimerEndsWhateverToastItFinds)
{
    // A pick shows a toast that its timer ends 1400 ms later.
    reach(Demo::picked("A"));
    scheduler.advance(1400ms);
    EXPECT_EQ(state.demo(), Demo::idle());

    // A, then B 1 s later: A's timer ends B's toast early.
    reach(Demo::picked("A"));
    // B is picked 1000 ms after A. A's timer, due 400 ms later, ends B's toast because a new pick
    // does not cancel the old timer. B's own timer, at 2400 ms, then finds the mock already idle.
    scheduler.advance(1000ms);
    state.linkOpened();
    state.pick("B");
    scheduler.advance(400ms);
    EXPECT_EQ(state.demo(), Demo::idle());
    scheduler.advance(1000ms);
    EXPECT_EQ(state.demo(), Demo::idle());

    // A press soon after a pick is left alone by the timer.
    reach(Demo::picked("A"));
    // The timer is due 900 ms after the press and finds the mock holding. It ends only a toast, so
    // the press stays.
    scheduler.advance(500ms);
    state.linkPressing(true);
    scheduler.advance(900ms);
    EXPECT_EQ(state.demo(), Demo::holding());
}

TEST_F(PickerPreviewStateTest, ChangingTheTriggerResetsButTheFirstInputsDoNot)
{
    // New entries under the same trigger keep the open mock. A new trigger returns it to rest.
    state.linkOpened();
    state.setInputs(inputs(PickerTrigger::shift, 4));
    EXPECT_EQ(state.demo(), Demo::open(0)) << "only the entries changed";
    state.setInputs(inputs(PickerTrigger::always, 4));
    EXPECT_EQ(state.demo(), Demo::idle());

    test::FakeScheduler fresh;
    PickerPreviewState first(fresh);
    // The first inputs a state receives never reset it, even though always differs from the
    // trigger it started with. That starting trigger is not never, since this link opens.
    first.linkOpened(); // before any inputs: the default trigger
    first.setInputs(inputs(PickerTrigger::always));
    EXPECT_EQ(first.demo(), Demo::open(0));
}

// The run, step by step: what changed when, in virtual time.
class TeachRunTest : public PickerPreviewStateTest { };

TEST_F(TeachRunTest, EveryStepComesAtItsTimeAndARunLasts8Point7SecondsWithAKey)
{
    const struct {
        PickerTrigger trigger;
        int entries;
        // Timestamps are milliseconds from showMe. With a key the run starts on the key step, and
        // without one every step comes 1000 ms sooner, so a run lasts 7700 ms. One entry skips
        // hovering row 1 and picks Browser1. No entries still toasts at 6500 ms, with a generic
        // name.
        std::vector<std::pair<int, Teach>> teach; // ms, step
        std::vector<std::pair<int, Demo>> demo;
        int end;
    } runs[] = {
        {PickerTrigger::shift, 3,
            {{0, Teach::key}, {1000, Teach::click}, {2100, Teach::move}, {3000, Teach::press}, {3500, Teach::none}},
            {{3500, Demo::open(0)}, {5100, Demo::open(1)}, {6500, Demo::picked("Browser2")}, {8700, Demo::idle()}},
            8700},
        {PickerTrigger::always, 3, {{0, Teach::click}, {1100, Teach::move}, {2000, Teach::press}, {2500, Teach::none}},
            {{2500, Demo::open(0)}, {4100, Demo::open(1)}, {5500, Demo::picked("Browser2")}, {7700, Demo::idle()}},
            7700},
        {PickerTrigger::option, 1,
            {{0, Teach::key}, {1000, Teach::click}, {2100, Teach::move}, {3000, Teach::press}, {3500, Teach::none}},
            {{3500, Demo::open(0)}, {6500, Demo::picked("Browser1")}, {8700, Demo::idle()}}, 8700},
        {PickerTrigger::shift, 0, {}, {{6500, Demo::picked("the browser")}}, 8700},
    };
    for (const auto& run : runs) {
        test::FakeScheduler clock;
        PickerPreviewState s(clock);
        s.setInputs(inputs(run.trigger, run.entries));
        std::vector<std::pair<int, Teach>> teach;
        std::vector<std::pair<int, Demo>> demo;
        // Records each teach and demo change with the virtual time at which it was announced, read
        // from this run's own clock, which starts at 0 when showMe is called.
        s.onChange = [&](const PickerPreviewState::Change& change) {
            const int at = static_cast<int>(clock.elapsed().count());
            if (change.what == PickerPreviewState::Change::What::teach)
                teach.emplace_back(at, s.teach());
            else if (change.what == PickerPreviewState::Change::What::demo)
                demo.emplace_back(at, s.demo());
        };
        s.showMe();
        EXPECT_TRUE(s.running());
        EXPECT_FALSE(s.showMeEnabled()) << "never over a running one";
        // Stepping to one millisecond before the end and then across it pins the end of the run to
        // exactly run.end.
        clock.advance(std::chrono::milliseconds(run.end - 1));
        EXPECT_TRUE(s.running());
        clock.advance(1ms);
        EXPECT_FALSE(s.running()) << "the run ends at " << run.end;
        if (run.teach.empty()) {
            // Only the toast's text is of interest here.
            EXPECT_NE(std::find(demo.begin(), demo.end(), run.demo.front()), demo.end());
        } else {
            EXPECT_EQ(teach, run.teach);
            EXPECT_EQ(demo, run.demo);
        }
        // No callback may still be scheduled once the run has ended.
        EXPECT_EQ(clock.pending(), 0u) << "nothing left behind";
    }
}

TEST_F(TeachRunTest, EachStepCarriesItsAnimation)
{
    std::vector<std::optional<Animation>> animations;
    // Collects the animation of every teach change in order. Every demo change must carry
    // demoSpring.
    state.onChange = [&](const PickerPreviewState::Change& change) {
        if (change.what == PickerPreviewState::Change::What::teach) {
            animations.push_back(change.animation);
        } else if (change.what == PickerPreviewState::Change::What::demo) {
            EXPECT_EQ(change.animation, PickerPreviewState::demoSpring());
        }
    };
    state.showMe();
    // Ten seconds covers the whole 8700 ms run with a key, so all five teach steps (key, click,
    // move, press, none) are collected.
    scheduler.advance(10s);
    const std::vector<std::optional<Animation>> expected{Animation::spring(0.4, 0.78), Animation::spring(0.4, 0.8),
        Animation::easeInOut(0.8), Animation::easeOut(0.14), Animation::easeOut(0.3)};
    EXPECT_EQ(animations, expected);
}

TEST_F(TeachRunTest, AResetCancelsEverythingPendingAndAFreshRunStartsFromRest)
{
    // The cuts land in the key step, after the move, just as the mock opens, while row 1 is
    // hovered, and during the toast.
    for (const auto cut : {500ms, 2500ms, 3500ms, 6000ms, 8000ms}) {
        state.showMe();
        scheduler.advance(cut);
        state.reset();
        EXPECT_EQ(state.teach(), Teach::none);
        EXPECT_EQ(state.demo(), Demo::idle());
        EXPECT_FALSE(state.running());
        EXPECT_TRUE(state.showMeEnabled());
        int changes = 0;
        // A counter that stays at zero through 20 s proves the reset cancelled every callback of
        // the run.
        state.onChange = [&](const PickerPreviewState::Change&) { ++changes; };
        scheduler.advance(20s);
        EXPECT_EQ(changes, 0) << "nothing of the run cut at " << cut.count() << " ms follows";
        // Cleared so the callback does not outlive the counter it captured by reference, which
        // ends with this iteration.
        state.onChange = nullptr;
    }

    // Changing the trigger in the middle of a run is a reset.
    state.showMe();
    // The run opens the mock at 3500 ms, so at 3600 it is open(0) when the trigger changes.
    scheduler.advance(3600ms);
    ASSERT_EQ(state.demo(), Demo::open(0));
    state.setInputs(inputs(PickerTrigger::option));
    EXPECT_EQ(state.teach(), Teach::none);
    EXPECT_EQ(state.demo(), Demo::idle());
    EXPECT_TRUE(state.showMeEnabled());
    scheduler.advance(20s);
    EXPECT_EQ(state.demo(), Demo::idle());

    // Show me again right after a run ends starts afresh.
    state.showMe();
    // Exactly 8700 ms ends a run with a key, and an immediate new showMe starts again from the key
    // step.
    scheduler.advance(8700ms);
    ASSERT_FALSE(state.running());
    state.showMe();
    EXPECT_EQ(state.teach(), Teach::key);
    EXPECT_TRUE(state.running());
}

// Whoever redraws on the last change of a run finds "Show me" usable, also
// when a row picked during the run has already brought the mock to rest.
TEST_F(TeachRunTest, TheLastChangeOfARunFindsShowMeUsable)
{
    // In the second pass the run has already picked Browser2 at 6500. Picking Browser3 at 6600
    // starts a toast that ends at 8000, so the mock is idle while the run still has until 8700 to
    // finish.
    for (const bool pickedMeanwhile : {false, true}) {
        SCOPED_TRACE(pickedMeanwhile ? "a row picked during the run" : "left alone");
        std::optional<bool> usable;
        // Records whether "Show me" is usable as seen from inside each change notification, so the
        // last value is what a redraw on the final change would find.
        state.onChange = [&](const PickerPreviewState::Change&) { usable = state.showMeEnabled(); };
        state.showMe();
        if (pickedMeanwhile) {
            scheduler.advance(6600ms);
            state.linkOpened();
            state.pick("Browser3");
            scheduler.advance(1400ms);
            ASSERT_EQ(state.demo(), Demo::idle());
            ASSERT_TRUE(state.running());
        }
        // Cleared so only changes announced from here on count, and true proves the run was marked
        // finished before its last change was announced.
        usable.reset();
        scheduler.advance(10s);
        ASSERT_FALSE(state.running());
        EXPECT_EQ(usable, true);
        // Cleared so the callback does not outlive the flag it captured by reference.
        state.onChange = nullptr;
    }
}

TEST_F(TeachRunTest, DuringARunOnlyAHeldPressReachesTheMockUntilTheRunSetsItAgain)
{
    state.showMe();
    // While the run plays, beginning a press leaves the mock idle, yet a held link still opens it
    // at row 0, and background taps change nothing.
    state.linkPressing(true);
    EXPECT_EQ(state.demo(), Demo::idle());
    state.linkOpened();
    EXPECT_EQ(state.demo(), Demo::open(0));
    state.backgroundTapped();
    EXPECT_EQ(state.demo(), Demo::open(0)) << "taps are ignored while it plays";
    EXPECT_FALSE(state.pulse());
    // At 3500 ms the run's own open leaves open(0) unchanged. At 5100 ms its hover to row 1
    // overrides what the user did.
    scheduler.advance(3500ms);
    EXPECT_EQ(state.demo(), Demo::open(0));
    scheduler.advance(1600ms);
    EXPECT_EQ(state.demo(), Demo::open(1)) << "the run takes over again";
}

TEST(LinkPressTest, OnlyAPressHeldStillForLongEnoughOpens)
{
    const struct {
        const char* name;
        std::function<void(LinkPress&, test::FakeScheduler&)> act;
        std::vector<std::string> told;
    } cases[] = {
        {"released early",
            [](LinkPress& press, test::FakeScheduler& time) {
                // 349 ms is one short of the 350 ms hold the "held" row needs, so this press ends
                // without opening.
                press.press({10, 10});
                time.advance(349ms);
                press.release();
                time.advance(1s);
            },
            {"press", "end"}},
        {"held",
            [](LinkPress& press, test::FakeScheduler& time) {
                press.press({10, 10});
                // (17, 17) is 7√2 ≈ 9.9 from the start, which still counts as held still. The next
                // row's 11-pixel move cancels the press.
                press.move({17, 17}); // 9.9 away
                time.advance(350ms);
                press.release();
                time.advance(1s);
            },
            {"press", "open", "end"}},
        {"moved away",
            [](LinkPress& press, test::FakeScheduler& time) {
                press.press({10, 10});
                time.advance(100ms);
                press.move({21, 10});
                time.advance(1s);
                press.release();
            },
            {"press", "end"}},
        {"pressed twice in one hold",
            [](LinkPress& press, test::FakeScheduler& time) {
                // The second press does not restart the hold. Timed from the first press, 400 ms
                // passes 350 and opens. Opening ends the press by itself, so "end" is told without
                // a release, and the release in the "held" row adds no second "end".
                press.press({10, 10});
                time.advance(200ms);
                press.press({10, 10});
                time.advance(200ms);
            },
            {"press", "open", "end"}},
    };
    for (const auto& row : cases) {
        test::FakeScheduler time;
        LinkPress press(time);
        std::vector<std::string> told;
        press.onPress = [&](bool pressing) { told.push_back(pressing ? "press" : "end"); };
        press.onOpen = [&] { told.push_back("open"); };
        row.act(press, time);
        EXPECT_EQ(told, row.told) << row.name;
        // No row may leave the press active, whichever way it ended.
        EXPECT_FALSE(press.isPressing()) << row.name;
    }
}

TEST(TeachOverlayLayoutTest, ThePiecesStandWhereEachStepPutsThem)
{
    // The first field of each element is a flag and the second its point. With a key the key cap
    // stands at (200, y0) in the key step and moves to 120 afterwards, and the pointer starts at
    // (288, y0−12) until the move step puts it on the link. Without a key, the pointer and caption
    // stand at x 200. Only the press step sets pressed.
    const QSizeF size(400, 300);
    const QPointF link(200, 110);
    const double y0 = 168;
    using L = TeachOverlayLayout;
    using E = TeachOverlayLayout::Element;
    const struct {
        bool key;
        Teach step;
        L layout;
    } cases[] = {
        {true, Teach::key,
            {E{true, {200, y0}}, E{false, {212, y0}}, E{false, {288, y0 - 12}}, E{false, {288, y0 + 30}}, false}},
        {true, Teach::click,
            {E{true, {120, y0}}, E{true, {212, y0}}, E{true, {288, y0 - 12}}, E{true, {288, y0 + 30}}, false}},
        {true, Teach::move, {E{true, {120, y0}}, E{true, {212, y0}}, E{true, link}, E{false, {288, y0 + 30}}, false}},
        {true, Teach::press, {E{true, {120, y0}}, E{true, {212, y0}}, E{true, link}, E{false, {288, y0 + 30}}, true}},
        {false, Teach::click,
            {E{false, {120, y0}}, E{false, {212, y0}}, E{true, {200, y0 - 12}}, E{true, {200, y0 + 30}}, false}},
        {false, Teach::press,
            {E{false, {120, y0}}, E{false, {212, y0}}, E{true, link}, E{false, {200, y0 + 30}}, true}},
    };
    for (const auto& row : cases) {
        const L layout = L::of(row.key, row.step, link, size);
        // Each field is compared on its own with the step's number attached, so a failure names
        // both the step and the piece that moved.
        EXPECT_EQ(layout.keyCap, row.layout.keyCap) << static_cast<int>(row.step);
        EXPECT_EQ(layout.plus, row.layout.plus) << static_cast<int>(row.step);
        EXPECT_EQ(layout.pointer, row.layout.pointer) << static_cast<int>(row.step);
        EXPECT_EQ(layout.caption, row.layout.caption) << static_cast<int>(row.step);
        EXPECT_EQ(layout.pressed, row.layout.pressed) << static_cast<int>(row.step);
    }
}

} // namespace
} // namespace quarn
