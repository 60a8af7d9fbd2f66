#include "app/AppModel.h"
#include "support/CorePrinters.h"
#include "support/ModelHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using namespace std::chrono_literals;

// counts.json as another writer might leave it: pretty-printed.
constexpr const char* prettyCounts = R"({
  "days": {"2025-12-31": {"R1": 4, "fallback": 2}}
}
)";

const LinkCounts readCounts{.days = {{"2025-12-31", {{"R1", 4}, {"fallback", 2}}}}};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> folderEntries(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SettingsActionsTest : public ::testing::Test {
protected:
    // A started model that read `prettyCounts` from counts.json.
    std::unique_ptr<AppModel> startedWithCounts()
    {
        h.writeInFolder("counts.json", prettyCounts);
        auto model = h.makeModel();
        model->start();
        EXPECT_EQ(model->counts(), readCounts);
        return model;
    }

    fs::path countsPath() const { return h.folder() / "counts.json"; }

    test::ModelHarness h;
};

TEST_F(SettingsActionsTest, SavingCountsReplacesCountsJsonCompactlyAndPrivately)
{
    const auto model = startedWithCounts();
    fs::permissions(countsPath(), fs::perms(0644), fs::perm_options::replace);
    // A second name for the old file: replacing the file leaves it as it was,
    // writing into the file would not.
    const fs::path oldFile = h.machine.scratch() / "old-counts.json";
    fs::create_directories(oldFile.parent_path());
    fs::create_hard_link(countsPath(), oldFile);

    model->saveCounts();

    EXPECT_EQ(readFile(countsPath()), R"({"days":{"2025-12-31":{"R1":4,"fallback":2}}})");
    EXPECT_EQ(fs::status(countsPath()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readFile(oldFile), prettyCounts);
    // No temporary file is left beside it.
    for (const auto& name : folderEntries(h.folder()))
        EXPECT_FALSE(name.starts_with("counts.json.")) << name;
}

TEST_F(SettingsActionsTest, SavingCountsMakesNoFolder)
{
    const auto model = h.makeModel(); // not started: the program's folder does not exist yet
    model->saveCounts();
    EXPECT_FALSE(fs::exists(h.folder()));
}

TEST_F(SettingsActionsTest, CountsAreSavedTwoSecondsAfterTheLastScheduledSave)
{
    const auto model = startedWithCounts();
    model->scheduleCountsSave();
    h.scheduler.advance(1900ms);
    model->scheduleCountsSave(); // the delay starts again
    h.scheduler.advance(1900ms);
    EXPECT_EQ(readFile(countsPath()), prettyCounts);
    h.scheduler.advance(100ms);
    EXPECT_EQ(LinkCounts::decode(readFile(countsPath())), readCounts);
    EXPECT_NE(readFile(countsPath()), prettyCounts);

    // Exactly one write: nothing is left to fire.
    fs::remove(countsPath());
    h.scheduler.advance(10s);
    EXPECT_FALSE(fs::exists(countsPath()));
}

TEST_F(SettingsActionsTest, AScheduledSaveDoesNothingOnceTheModelIsGone)
{
    auto model = startedWithCounts();
    model->scheduleCountsSave();
    model.reset();
    h.scheduler.advance(2s);
    EXPECT_EQ(readFile(countsPath()), prettyCounts);
}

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
        EXPECT_FALSE(fs::exists(countsPath()));
    }
    {
        // The delayed save already ran: written again at quit.
        const auto model = startedWithCounts();
        model->scheduleCountsSave();
        h.scheduler.advance(2s);
        fs::remove(countsPath());
        model->flushCounts();
        EXPECT_EQ(LinkCounts::decode(readFile(countsPath())), readCounts);
    }
}

} // namespace
} // namespace quarn
