/*
 * Tests the settings-side actions of AppModel against a ModelHarness that supplies a fake clock,
 * scheduler, defaults store, login item, launch services, workspace, log and a state folder on
 * disk. The actions covered are writing counts.json (replaced whole, compact, owner-only,
 * debounced and flushed), writing and reading the two pause keys, clearing history, reporting
 * open-at-login, asking to handle http and https, and revealing the rules file. Each test builds
 * its own model from the fixture's harness. startedWithCounts seeds pretty-printed counts first,
 * so any later write shows up as a change of formatting while the decoded content stays the same.
 */
#include "app/AppModel.h"
#include "support/CorePrinters.h"
#include "support/DiskFiles.h"
#include "support/ModelHarness.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::namesIn;
using test::readFile;

using namespace std::chrono_literals;

// counts.json as another writer might leave it: pretty-printed.
constexpr const char* prettyCounts = R"({
  "days": {"2025-12-31": {"R1": 4, "fallback": 2}}
}
)";

// What prettyCounts decodes to. A saved file is compared to this after decoding, because only its
// formatting differs from the seed.
const LinkCounts readCounts{.days = {{"2025-12-31", {{"R1", 4}, {"fallback", 2}}}}};

class SettingsActionsTest : public ::testing::Test {
protected:
    // A started model that read `prettyCounts` from counts.json.
    std::unique_ptr<AppModel> startedWithCounts()
    {
        h.writeInState("counts.json", prettyCounts);
        auto model = h.makeModel();
        model->start();
        // Confirms the seed was read, so a file that still decodes to readCounts but no longer
        // equals prettyCounts proves that a save happened.
        EXPECT_EQ(model->counts(), readCounts);
        return model;
    }

    fs::path countsPath() const { return h.stateFolder() / "counts.json"; }

    test::ModelHarness h;
};

TEST_F(SettingsActionsTest, SavingCountsReplacesCountsJsonCompactlyAndPrivately)
{
    const auto model = startedWithCounts();
    // Loosened to 0644 first, so the owner-only check below shows that the save sets permissions
    // rather than keeping the old ones.
    fs::permissions(countsPath(), fs::perms(0644), fs::perm_options::replace);
    // A second name for the old file: replacing the file leaves it as it was,
    // writing into the file would not.
    const fs::path oldFile = h.machine.scratch() / "old-counts.json";
    fs::create_directories(oldFile.parent_path());
    // The hard link shares the inode: writing in place would change oldFile too, while replacing
    // the file leaves oldFile holding the seed.
    fs::create_hard_link(countsPath(), oldFile);

    model->saveCounts();

    EXPECT_EQ(readFile(countsPath()), R"({"days":{"2025-12-31":{"R1":4,"fallback":2}}})");
    // Masking with perms::all drops everything but the permission bits; exactly 0600 must remain.
    EXPECT_EQ(fs::status(countsPath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(oldFile), prettyCounts);
    // No temporary file is left beside it.
    for (const auto& name : namesIn(h.stateFolder()))
        EXPECT_FALSE(name.starts_with("counts.json.")) << name;
}

TEST_F(SettingsActionsTest, SavingCountsMakesNoFolder)
{
    const auto model = h.makeModel(); // not started: the program's folder does not exist yet
    model->saveCounts();
    // Saving before start must not create the state folder just to write counts.json.
    EXPECT_FALSE(fs::exists(h.stateFolder()));
}

TEST_F(SettingsActionsTest, CountsAreSavedTwoSecondsAfterTheLastScheduledSave)
{
    const auto model = startedWithCounts();
    model->scheduleCountsSave();
    h.scheduler.advance(1900ms);
    // Debounce trace: the first call is due at 2000ms, but at 1900ms it is rescheduled to 3900ms.
    // At 3800ms nothing is written; after 100ms more, 2000ms have passed since the last call.
    model->scheduleCountsSave(); // the delay starts again
    h.scheduler.advance(1900ms);
    EXPECT_EQ(readFile(countsPath()), prettyCounts);
    h.scheduler.advance(100ms);
    EXPECT_EQ(LinkCounts::decode(readFile(countsPath())), readCounts);
    EXPECT_NE(readFile(countsPath()), prettyCounts);

    // Exactly one write: nothing is left to fire.
    fs::remove(countsPath());
    // Any second timer still pending would recreate the deleted file within these 10s.
    h.scheduler.advance(10s);
    EXPECT_FALSE(fs::exists(countsPath()));
}

TEST_F(SettingsActionsTest, AScheduledSaveDoesNothingOnceTheModelIsGone)
{
    auto model = startedWithCounts();
    model->scheduleCountsSave();
    // The model is destroyed while the save is pending; the timer must neither write nor reach the
    // freed model.
    model.reset();
    h.scheduler.advance(2s);
    EXPECT_EQ(readFile(countsPath()), prettyCounts);
}

// Three separate scopes share one harness, and startedWithCounts reseeds counts.json each time, so
// every scenario starts from the pretty text.
TEST_F(SettingsActionsTest, FlushingWritesOnlyWhenASaveWasScheduledInThisRun)
{
    {
        // Nothing counted in this run: counts.json stays as it was read.
        const auto model = startedWithCounts();
        model->flushCounts();
        EXPECT_EQ(readFile(countsPath()), prettyCounts);
    }
    {
        // A pending save: written at once, and the delayed one no longer fires.
        const auto model = startedWithCounts();
        model->scheduleCountsSave();
        h.scheduler.advance(1s);
        model->flushCounts();
        EXPECT_EQ(LinkCounts::decode(readFile(countsPath())), readCounts);
        EXPECT_NE(readFile(countsPath()), prettyCounts);
        fs::remove(countsPath());
        h.scheduler.advance(5s);
        // The flush cancelled the pending timer, so the deleted file stays gone.
        EXPECT_FALSE(fs::exists(countsPath()));
    }
    {
        // The delayed save already ran: written again at quit.
        const auto model = startedWithCounts();
        model->scheduleCountsSave();
        // By 2s the delayed save has fired and nothing is pending. The flush still writes, because
        // a save was scheduled earlier in this run.
        h.scheduler.advance(2s);
        fs::remove(countsPath());
        model->flushCounts();
        EXPECT_EQ(LinkCounts::decode(readFile(countsPath())), readCounts);
    }
}

// The pause keys as they are stored, and what the model announced.
struct PauseState {
    // Optional because a key may be absent. DefaultsValue equality includes the stored type, as
    // the Step comment below relies on.
    std::optional<DefaultsValue> untilResumed;
    std::optional<DefaultsValue> until;
    bool operator==(const PauseState&) const = default;
};

TEST_F(SettingsActionsTest, PausingAndResumingWriteBothKeysThenAnnounceOnce)
{
    const auto model = h.makeModel();
    const Date now = h.clock.now();
    const double nowSeconds = secondsSince1970(now);
    // What the views would read when told of the change.
    std::vector<PauseState> announced;
    // Snapshots the stored keys on each announcement, proving both keys are already written when
    // the model tells its views.
    QObject::connect(model.get(), &AppModel::changed, [&] {
        announced.push_back({h.defaults.object("pausedUntilResumed"), h.defaults.object("pausedUntil")});
    });

    // Stored values compare by type too: 0 is the integer, never 0.0.
    struct Step {
        std::function<void()> action;
        PauseState stored;
        bool pausedNow;
        bool pausedInADay;
    };
    // Example: pause(1h) stores nowSeconds + 3600.0 as a double, which is paused now but not 24h
    // later. pause(nullopt) stores true and an integer 0, which is paused even a day later.
    const std::vector<Step> steps = {
        {[&] { model->pause(std::chrono::hours(1)); }, {false, nowSeconds + 3600.0}, true, false},
        // A pause until resumed puts the timed one back to 0.
        {[&] { model->pause(std::nullopt); }, {true, 0}, true, true},
        {[&] { model->resume(); }, {false, 0}, false, false},
        {[&] { model->pause(Seconds(90.5)); }, {false, nowSeconds + 90.5}, true, false},
        {[&] { model->resume(); }, {false, 0}, false, false},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        announced.clear();
        steps[i].action();
        const PauseState stored{h.defaults.object("pausedUntilResumed"), h.defaults.object("pausedUntil")};
        EXPECT_EQ(stored, steps[i].stored);
        // Exactly one announcement per action, and it already sees the final stored values.
        EXPECT_EQ(announced, std::vector<PauseState>{steps[i].stored});
        EXPECT_EQ(model->isPaused(now), steps[i].pausedNow);
        EXPECT_EQ(model->isPaused(now + std::chrono::hours(24)), steps[i].pausedInADay);
    }
}

TEST_F(SettingsActionsTest, ATimedPauseEndsAtItsTimeWithoutAWrite)
{
    const auto model = h.makeModel();
    const Date now = h.clock.now();
    // 3,599,999ms is one millisecond before the end and still paused. At exactly 3600s the pause
    // is over, so the end is exclusive. The unchanged saveCount shows that expiry is worked out
    // from the stored time when read, not by clearing the key.
    model->pause(std::chrono::seconds(3600));
    const int saves = h.defaults.saveCount();
    EXPECT_TRUE(model->isPaused(now + std::chrono::milliseconds(3'599'999)));
    EXPECT_FALSE(model->isPaused(now + std::chrono::seconds(3600)));
    EXPECT_FALSE(model->isPaused(now + std::chrono::seconds(7200)));
    EXPECT_EQ(h.defaults.saveCount(), saves);
}

TEST_F(SettingsActionsTest, PauseStateIsReadAsStored)
{
    const auto model = h.makeModel();
    const Date now = h.clock.now();
    const double nowSeconds = secondsSince1970(now);
    struct Case {
        std::optional<DefaultsValue> untilResumed;
        std::optional<DefaultsValue> until;
        bool paused;
    };
    // Absent keys mean not paused. true wins even over a past time. now+1 is paused but now itself
    // is not, matching the exclusive end. An int64 time counts like a double.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, false}, {true, nowSeconds - 60, true}, // until resumed wins over a past time
        {false, nowSeconds + 1, true}, {false, nowSeconds, false},
        {std::nullopt, static_cast<std::int64_t>(nowSeconds) + 10, true}, // an integer time is a time
    };
    for (const auto& c : cases) {
        // Both keys are set or removed on every case, so values left by the previous case cannot
        // leak into this one.
        for (const auto& [key, value] : {std::pair{"pausedUntilResumed", c.untilResumed}, {"pausedUntil", c.until}}) {
            if (value)
                h.defaults.set(key, *value);
            else
                h.defaults.remove(key);
        }
        EXPECT_EQ(model->isPaused(now), c.paused);
    }
}

TEST_F(SettingsActionsTest, ClearingHistoryRemovesTheJournalThenEmptiesAndSavesTheCounts)
{
    const auto model = startedWithCounts();
    // A started model that is not the default journals the notDefault problem, so there is a
    // journal file for clearHistory to delete.
    ASSERT_TRUE(fs::exists(model->journal().url())); // the not-default problem was journaled
    const auto problems = model->problems();
    model->scheduleCountsSave();

    // When the empty counts are published the journal is already gone and
    // counts.json not yet written.
    bool journalGoneFirst = false;
    std::string countsFileThen;
    // Records the disk state at the moment countsChanged fires, to pin the order: journal deleted,
    // empty counts published, then counts.json written.
    QObject::connect(model.get(), &AppModel::countsChanged, [&] {
        journalGoneFirst = !fs::exists(model->journal().url());
        countsFileThen = readFile(countsPath());
    });
    model->clearHistory();

    EXPECT_TRUE(journalGoneFirst);
    EXPECT_EQ(countsFileThen, prettyCounts);
    EXPECT_FALSE(fs::exists(model->journal().url()));
    EXPECT_EQ(model->counts(), LinkCounts{});
    // Empty counts save as an empty days object. Known problems are kept, and today's link count
    // drops to 0.
    EXPECT_EQ(readFile(countsPath()), R"({"days":{}})");
    EXPECT_EQ(model->problems(), problems);
    EXPECT_EQ(model->linksToday(), 0);
    // The save that was waiting is cancelled.
    fs::remove(countsPath());
    // The save scheduled before clearHistory was cancelled; otherwise it would recreate the file
    // within these 5s.
    h.scheduler.advance(5s);
    EXPECT_FALSE(fs::exists(countsPath()));
}

TEST_F(SettingsActionsTest, OpenAtLoginShowsTheRealState)
{
    struct Case {
        const char* name;
        bool enabledBefore;
        bool needsApproval;
        std::optional<std::string> error;
        bool request;
        bool shown;
    };
    // shown is what the fake login item reports after the request, not what was asked. A request
    // that needs approval shows off. A refusal keeps the earlier state and logs the error under
    // "routing".
    const std::vector<Case> cases = {
        {"turned on", false, false, std::nullopt, true, true},
        {"turned off", true, false, std::nullopt, false, false},
        {"waiting for approval", false, true, std::nullopt, true, false},
        {"refused while off", false, false, "Not allowed", true, false},
        {"refused while on", true, false, "Not allowed", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        h.loginItem.enabled = c.enabledBefore;
        h.loginItem.needsApproval = c.needsApproval;
        h.loginItem.error = c.error;
        // The login item and log live in the shared harness, so each case clears what the previous
        // case recorded.
        h.loginItem.requests.clear();
        h.log.clear();
        const auto model = h.makeModel();
        int announced = 0;
        QObject::connect(model.get(), &AppModel::opensAtLoginChanged, [&] { ++announced; });

        model->setOpensAtLogin(c.request);

        EXPECT_EQ(h.loginItem.requests, std::vector<bool>{c.request});
        EXPECT_EQ(model->opensAtLogin(), c.shown);
        // Announced once per request even when the shown value does not change, as in "refused
        // while on".
        EXPECT_EQ(announced, 1);
        std::vector<test::RecordingLog::Line> expectedLog;
        if (c.error)
            expectedLog.push_back({LogLevel::error, "routing", "Open at login: " + *c.error});
        EXPECT_EQ(h.log.lines(), expectedLog);
    }
}

TEST_F(SettingsActionsTest, MakingTheDefaultChecksAgainAfterwards)
{
    const auto model = h.makeModel();
    model->start();
    ASSERT_FALSE(model->isDefault());
    ASSERT_EQ(model->problems(), std::vector<Problem>{Problem::notDefault()});

    model->makeDefault();
    const std::string quarn = h.quarnBundle.string();
    // One request per scheme with the bundle path, http before https. Afterwards the check is run
    // again, so isDefault and problems reflect the new state.
    EXPECT_EQ(h.launchServices.requests,
        (std::vector<std::pair<std::string, std::string>>{{quarn, "http"}, {quarn, "https"}}));
    EXPECT_TRUE(model->isDefault());
    EXPECT_TRUE(model->problems().empty());
    // The successful result is also remembered in defaults as wasDefault.
    EXPECT_EQ(h.defaults.object("wasDefault"), DefaultsValue(true));
}

TEST_F(SettingsActionsTest, AFailedRequestToBeTheDefaultShowsInTheCheck)
{
    const auto model = h.makeModel();
    model->start();
    // Only https is refused. Both schemes are still requested, and the check that follows reports
    // the notDefault problem again.
    h.launchServices.refused = {"https"};
    model->makeDefault();
    EXPECT_EQ(h.launchServices.requests.size(), 2u);
    EXPECT_FALSE(model->isDefault());
    EXPECT_EQ(model->problems(), std::vector<Problem>{Problem::notDefault()});
}

TEST_F(SettingsActionsTest, RevealsRulesJsonAndOpensTheDesktopSettings)
{
    const auto model = h.makeModel();
    model->revealRulesFile();
    model->openDesktopSettings();
    // Reveal gets the path of the harness's rules file, and desktop settings are opened through
    // this system settings URL.
    EXPECT_EQ(h.workspace.revealed, std::vector<std::string>{h.rulesPath().string()});
    EXPECT_EQ(h.workspace.settingsOpened,
        std::vector<std::string>{"x-apple.systempreferences:com.apple.Desktop-Settings.extension"});
}

} // namespace
} // namespace quarn
