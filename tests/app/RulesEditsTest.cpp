/*
 * Exercises the model's rule edits, imports and exports against a harness that keeps a real
 * rules.json on disk. Each test writes a compact hand-made file, starts a model over it, acts,
 * then checks the published rules, the bytes on disk, the store's lastWritten, how often
 * rulesChanged fired and what the log recorded. The table-driven edits run twice: on a good file,
 * where they must save the canonical form only when the rules differ, and after breakRules has
 * made rules.json undecodable, where each must be refused with exactly one log line. Other tests
 * cover repeated ids, duplicating and adding rules, writes held on an executor until the model
 * goes, and imports whose gaps wait for the user's choices.
 */
#include "app/AppModel.h"
#include "core/RulesCoding.h"
#include "support/CorePrinters.h"
#include "support/DiskFiles.h"
#include "support/HeldExecutor.h"
#include "support/ModelHarness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::readFile;

// Must match the model's text exactly, because refusal() is compared with whole log lines.
const std::string notSaved = "Not saved: rules.json has an error to fix first";

// The one log line of a refused edit.
std::vector<test::RecordingLog::Line> refusal()
{
    // One error line in the "routing" category; expectRefusedOnce compares the full log with this,
    // so a second line of any kind fails the test.
    return {{LogLevel::error, "routing", notSaved}};
}

// Rule's members that are not named here keep their default member values.
Rule rule(std::string id, std::string from, Match match, Target open, bool enabled = true)
{
    return Rule{.id = std::move(id),
        .from = std::move(from),
        .match = std::move(match),
        .open = std::move(open),
        .enabled = enabled};
}

const Target chrome{"com.google.Chrome", std::nullopt};
const Target firefox{"org.mozilla.firefox", std::nullopt};

// The rules every edit starts from.
RulesFile baseFile()
{
    // Rules A, B and C in this order, with C disabled. The edit table's indices depend on it: B is
    // at 1, and 3 is the rule count.
    return RulesFile{
        .fallback = firefox,
        .cleanLinks = true,
        .rules = {
            rule("A", Rule::anyApp, Match::domains({"a.example"}), chrome),
            rule("B", "com.tinyspeck.slackmacgap", Match::any(), firefox),
            rule("C", Rule::anyApp, Match::patterns({"*.c.example/*"}), Target::safari(), false),
        },
    };
}

// Its id "X" is the one withIDs maps to this rule rather than to a rule of the file.
const Rule newRule = rule("X", "com.apple.mail", Match::domains({"x.example"}), Target::safari());

// The base rules as a hand-written file: compact, so any save by the program
// (which writes the canonical form) shows on disk.
std::string compact(const RulesFile& file)
{
    // value() presumes the base file encodes. Dropping newlines and runs of two or more spaces
    // makes these bytes differ from any canonical save, so a comparison with the file on disk
    // tells whether the program wrote it.
    std::string text = RulesCoding::encode(file).value();
    std::erase(text, '\n');
    text = std::regex_replace(text, std::regex(" {2,}"), "");
    return text;
}

std::vector<std::string> ids(const RulesFile& file)
{
    std::vector<std::string> out;
    for (const auto& rule : file.rules)
        out.push_back(rule.id);
    return out;
}

// Only uppercase hex in 8-4-4-4-12 groups passes, so a lowercase id fails.
bool isUuidText(const std::string& text)
{
    return std::regex_match(text, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
}

// Breaks rules.json by hand and loads it: the model keeps the last good
// rules. What was announced and logged until then is forgotten.
void breakRules(test::ModelHarness& h, AppModel& model, int& rulesAnnounced)
{
    // The text stops after "oops", so the decode fails and the model is left with an error.
    h.writeRules("{\"version\": 1,\n oops");
    model.reloadRules();
    ASSERT_TRUE(model.rulesError());
    // Resetting the counter and clearing the log here means later checks see only what the edit
    // under test caused.
    rulesAnnounced = 0;
    h.log.clear();
}

// A started model whose rules.json holds `file`, and what it announced since.
class RulesFixture {
public:
    // Defaults to the base rules. The file is written compact so that a save by the program shows
    // on disk as a change of bytes.
    explicit RulesFixture(const RulesFile& file = baseFile())
    {
        h.writeRules(compact(file));
        model = h.makeModel();
        model->start();
        // No lastWritten after start shows that loading a file whose rules all carry ids does not
        // save it.
        EXPECT_EQ(model->rules(), file);
        EXPECT_FALSE(model->store().lastWritten());
        // Connected after start, so the announcement of the first load is not counted.
        QObject::connect(model.get(), &AppModel::rulesChanged, [this] { ++rulesAnnounced; });
        h.log.clear();
    }

    void breakRulesFile() { breakRules(h, *model, rulesAnnounced); }

    std::string fileOnDisk() const { return readFile(h.rulesPath()); }

    // Nothing was published or written.
    void expectUnchanged(const RulesFile& rules, const std::string& onDisk) const
    {
        // All four checks together mean the edit neither published, saved nor announced anything.
        EXPECT_EQ(model->rules(), rules);
        EXPECT_EQ(fileOnDisk(), onDisk);
        EXPECT_FALSE(model->store().lastWritten());
        EXPECT_EQ(rulesAnnounced, 0);
    }

    // `rules` were published once and saved in the canonical form.
    void expectSaved(const RulesFile& rules) const
    {
        EXPECT_EQ(model->rules(), rules);
        // Canonical bytes differ from the compact file written at the start, so this proves the
        // edit saved.
        EXPECT_EQ(fileOnDisk(), RulesCoding::encode(rules).value());
        // Compared with the whole encode result rather than value(), so an encode failure would
        // also show as a mismatch.
        EXPECT_EQ(model->store().lastWritten(), RulesCoding::encode(rules));
        EXPECT_EQ(rulesAnnounced, 1);
    }

    // The full log must equal one refusal line: no more lines and no other text.
    void expectRefusedOnce() const { EXPECT_EQ(h.log.lines(), refusal()); }

    test::ModelHarness h;
    std::unique_ptr<AppModel> model;
    int rulesAnnounced = 0;
};

// One edit and the change it makes to the base rules; none: no change.
struct EditCase {
    // Used as the gtest parameter name, so each must be unique and made only of letters, digits
    // and underscores.
    std::string name;
    std::function<void(AppModel&)> edit;
    // Null means the edit must leave the base rules as they are; otherwise it turns a copy of the
    // base into the expected result.
    std::function<void(RulesFile&)> change;
};

// Gtest prints parameters through this in failure messages; only the name is printed, since the
// functions cannot be.
void PrintTo(const EditCase& edit, std::ostream* out)
{
    *out << edit.name;
}

// Rebuilds the rule list in the given order, taking newRule for "X" and every rule of the file
// with a matching id otherwise. For example, {"B","C","A"} over the base gives B, C, A. An id that
// is not found adds nothing.
std::vector<Rule> withIDs(const RulesFile& file, const std::vector<std::string>& order)
{
    std::vector<Rule> out;
    for (const auto& id : order) {
        if (id == "X") {
            out.push_back(newRule);
            continue;
        }
        for (const auto& rule : file.rules) {
            if (rule.id == id)
                out.push_back(rule);
        }
    }
    return out;
}

std::function<void(RulesFile&)> order(std::vector<std::string> list)
{
    return [list = std::move(list)](RulesFile& file) { file.rules = withIDs(file, list); };
}

// Differs from the base in its fallback, its cleanLinks value and its rules, so replacing with it
// is always a change.
const RulesFile otherFile{
    .fallback = chrome,
    .cleanLinks = false,
    .rules = {rule("O", Rule::anyApp, Match::any(), firefox)},
};

// The no-change rows show the boundaries. Moving to index 3 (the rule count) or to -1 changes
// nothing, while moving A to 2 makes it the last rule. Insert positions of 100 or none append.
// Setting B's enabled to true is no change, because B is already enabled.
const std::vector<EditCase> editCases = {
    {"InsertInTheMiddle", [](AppModel& m) { m.insertRule(newRule, 1); }, order({"A", "X", "B", "C"})},
    {"InsertAtTheStart", [](AppModel& m) { m.insertRule(newRule, 0); }, order({"X", "A", "B", "C"})},
    {"InsertAtTheEnd", [](AppModel& m) { m.insertRule(newRule, 3); }, order({"A", "B", "C", "X"})},
    {"InsertPastTheEnd", [](AppModel& m) { m.insertRule(newRule, 100); }, order({"A", "B", "C", "X"})},
    {"InsertWithoutPosition", [](AppModel& m) { m.insertRule(newRule, std::nullopt); }, order({"A", "B", "C", "X"})},
    {"Prepend", [](AppModel& m) { m.prependRule(newRule); }, order({"X", "A", "B", "C"})},
    {"Append", [](AppModel& m) { m.appendRule(newRule); }, order({"A", "B", "C", "X"})},
    {"Replace", [](AppModel& m) { m.replaceRules(otherFile); }, [](RulesFile& f) { f = otherFile; }},
    {"ReplaceWithTheSame", [](AppModel& m) { m.replaceRules(baseFile()); }, nullptr},
    {"CleanLinksOff", [](AppModel& m) { m.setCleanLinks(false); }, [](RulesFile& f) { f.cleanLinks = false; }},
    {"CleanLinksAlreadyOn", [](AppModel& m) { m.setCleanLinks(true); }, nullptr},
    {"Update", [](AppModel& m) { m.updateRule("B", [](Rule& r) { r.newWindow = true; }); },
        [](RulesFile& f) { f.rules[1].newWindow = true; }},
    {"UpdateToTheSameValue", [](AppModel& m) { m.updateRule("B", [](Rule& r) { r.enabled = true; }); }, nullptr},
    {"UpdateUnknownRule", [](AppModel& m) { m.updateRule("Z", [](Rule& r) { r.enabled = false; }); }, nullptr},
    {"MoveDown", [](AppModel& m) { m.moveRule("A", 2); }, order({"B", "C", "A"})},
    {"MoveUp", [](AppModel& m) { m.moveRule("C", 0); }, order({"C", "A", "B"})},
    {"MoveByOne", [](AppModel& m) { m.moveRule("A", 1); }, order({"B", "A", "C"})},
    {"MoveToItsOwnIndex", [](AppModel& m) { m.moveRule("B", 1); }, nullptr},
    {"MoveToTheRuleCount", [](AppModel& m) { m.moveRule("C", 3); }, nullptr},
    {"MoveBelowZero", [](AppModel& m) { m.moveRule("A", -1); }, nullptr},
    {"MoveUnknownRule", [](AppModel& m) { m.moveRule("Z", 0); }, nullptr},
    {"Delete", [](AppModel& m) { m.deleteRule("B"); }, order({"A", "C"})},
    {"DeleteUnknownRule", [](AppModel& m) { m.deleteRule("Z"); }, nullptr},
    {"EditFallback", [](AppModel& m) { m.editRules([](RulesFile& f) { f.fallback = chrome; }); },
        [](RulesFile& f) { f.fallback = chrome; }},
    {"EditWithoutChange", [](AppModel& m) { m.editRules([](RulesFile&) {}); }, nullptr},
};

class RulesEditTest : public ::testing::TestWithParam<EditCase> { };

TEST_P(RulesEditTest, ChangesAndSavesTheWholeFileOnlyWhenItDiffers)
{
    RulesFixture f;
    const std::string before = f.fileOnDisk();
    GetParam().edit(*f.model);
    // A null change means the edit must be a no-op even though the file could be rewritten.
    if (!GetParam().change) {
        f.expectUnchanged(baseFile(), before);
        return;
    }
    RulesFile expected = baseFile();
    GetParam().change(expected);
    // Guards the table: a row whose change leaves the base as it is would make expectSaved pass
    // without testing anything.
    ASSERT_NE(expected, baseFile());
    f.expectSaved(expected);
    // The store recognises its own save: no reload follows.
    f.h.fileEvents.fire(f.h.rulesPath(), FileEvents::written);
    f.h.scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(f.rulesAnnounced, 1);
    EXPECT_TRUE(f.h.log.lines().empty());
}

TEST_P(RulesEditTest, IsRefusedWhileRulesJsonHasAnError)
{
    RulesFixture f;
    // From here on, the model holds the base rules while the file on disk is broken.
    f.breakRulesFile();
    const std::string broken = f.fileOnDisk();
    GetParam().edit(*f.model);
    f.expectUnchanged(baseFile(), broken);
    f.expectRefusedOnce();
}

// The lambda names each instance after EditCase.name instead of an index.
INSTANTIATE_TEST_SUITE_P(Edits, RulesEditTest, ::testing::ValuesIn(editCases),
    [](const ::testing::TestParamInfo<EditCase>& param) { return param.param.name; });

TEST(RulesEdits, RulesSharingAnIDAreFoundFirstAndDeletedTogether)
{
    // A hand-edited file may repeat an id.
    RulesFile twins = baseFile();
    // A fourth rule that reuses the id "A", as a hand-edited file may.
    twins.rules.push_back(rule("A", "com.apple.mail", Match::any(), Target::safari()));
    const auto edited = [&](const std::function<void(AppModel&)>& edit) {
        RulesFixture f(twins);
        edit(*f.model);
        return f.model->rules();
    };

    RulesFile updated = twins;
    // Only the first "A" is updated; the second keeps its value.
    updated.rules[0].bringForward = false;
    EXPECT_EQ(edited([](AppModel& m) { m.updateRule("A", [](Rule& r) { r.bringForward = false; }); }), updated);

    RulesFile moved = twins;
    // Rotating the first three rules left by one turns A, B, C, A' into B, C, A, A': the first A
    // moves to index 2 and the second stays last.
    std::rotate(moved.rules.begin(), moved.rules.begin() + 1, moved.rules.begin() + 3);
    EXPECT_EQ(edited([](AppModel& m) { m.moveRule("A", 2); }), moved);

    // Deleting "A" removes both rules with that id.
    EXPECT_EQ(ids(edited([](AppModel& m) { m.deleteRule("A"); })), (std::vector<std::string>{"B", "C"}));

    RulesFixture f(twins);
    // Duplicates the first "A". The copy lands at index 1, right after it, making five rules, and
    // it equals that rule apart from its id.
    const auto copyID = f.model->duplicateRule("A");
    ASSERT_TRUE(copyID);
    ASSERT_EQ(f.model->rules().rules.size(), 5u);
    EXPECT_EQ(ids(f.model->rules())[1], *copyID);
    Rule copy = f.model->rules().rules[1];
    copy.id = "A";
    EXPECT_EQ(copy, twins.rules[0]);
}

TEST(RulesEdits, DuplicateInsertsACopyWithANewIDRightAfterTheRule)
{
    RulesFixture f;
    const auto copyID = f.model->duplicateRule("B");
    ASSERT_TRUE(copyID);
    EXPECT_TRUE(isUuidText(*copyID)) << *copyID;
    RulesFile expected = baseFile();
    Rule copy = expected.rules[1];
    copy.id = *copyID;
    // The copy goes in at index 2, right after B, and keeps all of B's fields except the id.
    expected.rules.insert(expected.rules.begin() + 2, copy);
    f.expectSaved(expected);

    // The last rule: the copy becomes the last.
    const auto lastCopy = f.model->duplicateRule("C");
    ASSERT_TRUE(lastCopy);
    EXPECT_EQ(ids(f.model->rules()), (std::vector<std::string>{"A", "B", *copyID, "C", *lastCopy}));
}

TEST(RulesEdits, DuplicateOfNoRuleGivesNone)
{
    RulesFixture f;
    const std::string before = f.fileOnDisk();
    EXPECT_FALSE(f.model->duplicateRule("Z"));
    f.expectUnchanged(baseFile(), before);

    // An empty RulesFile, so no id, even the empty one, can match a rule.
    RulesFixture empty(RulesFile{});
    const std::string emptyBefore = empty.fileOnDisk();
    EXPECT_FALSE(empty.model->duplicateRule(""));
    empty.expectUnchanged(RulesFile{}, emptyBefore);
}

TEST(RulesEdits, DuplicateWhileTheFileHasAnErrorGivesAnIDOfNoRule)
{
    RulesFixture f;
    f.breakRulesFile();
    // An id is returned even though the refused edit adds no rule.
    const auto copyID = f.model->duplicateRule("A");
    ASSERT_TRUE(copyID);
    EXPECT_EQ(ids(f.model->rules()), (std::vector<std::string>{"A", "B", "C"}));
    f.expectRefusedOnce();
}

TEST(RulesEdits, AddRuleAppendsAnyLinkFromAnyAppToTheFallback)
{
    RulesFile file = baseFile();
    // A fallback with a profile, to show that the new rule copies the profile as well.
    file.fallback = Target{"com.google.Chrome", "Profile 1"};
    RulesFixture f(file);
    const std::string id = f.model->addRule();
    EXPECT_TRUE(isUuidText(id)) << id;
    RulesFile expected = file;
    // The added rule takes from any app, matches any link and opens the fallback target.
    expected.rules.push_back(Rule{.id = id,
        .from = "*",
        .match = Match::any(),
        .open = Target{"com.google.Chrome", "Profile 1"},
        .enabled = true,
        .bringForward = true,
        .newWindow = false});
    f.expectSaved(expected);
}

TEST(RulesEdits, AddRuleWhileTheFileHasAnErrorAddsNothing)
{
    RulesFixture f;
    f.breakRulesFile();
    // A fresh id is still returned, yet the rules stay the base and the refusal is logged.
    const std::string id = f.model->addRule();
    EXPECT_TRUE(isUuidText(id)) << id;
    EXPECT_EQ(f.model->rules(), baseFile());
    f.expectRefusedOnce();
}

TEST(RulesEdits, AddRulesAppendsCopiesWithIDsOfTheirOwn)
{
    RulesFixture f;
    // Starter rules may carry any id, even one in use.
    const std::vector<Rule> starters = {
        rule("A", "com.apple.mail", Match::any(), chrome),
        rule("", "com.apple.Terminal", Match::domains({"localhost"}), firefox),
    };
    // Starters carry the id "A", which is already in use, and the empty id.
    f.model->addRules(starters);
    const auto& rules = f.model->rules().rules;
    ASSERT_EQ(rules.size(), 5u);
    EXPECT_EQ(std::vector<Rule>(rules.begin(), rules.begin() + 3), baseFile().rules);
    for (std::size_t i = 0; i < starters.size(); ++i) {
        // Each added rule equals its starter apart from a fresh UUID id.
        Rule added = rules[3 + i];
        EXPECT_TRUE(isUuidText(added.id)) << added.id;
        added.id = starters[i].id;
        EXPECT_EQ(added, starters[i]);
    }
    EXPECT_NE(rules[3].id, rules[4].id);
    // The model's own rules are the expected result: the check is that they were saved in
    // canonical form and announced once.
    f.expectSaved(f.model->rules());
}

TEST(RulesEdits, AddingNoRulesIsNotEvenAnEdit)
{
    RulesFixture f;
    f.breakRulesFile();
    // An empty list is not even refused: it logs nothing, even with the file broken.
    f.model->addRules({});
    EXPECT_TRUE(f.h.log.lines().empty());
}

using test::HeldExecutor;

// Writing a large rule set takes longer than a frame: an edit publishes its
// rules at once and leaves the file to the executor. Events of the file
// meanwhile take nothing back, and quitting waits for the newest rules.
TEST(RulesEdits, EditsAreWrittenOffTheMainThreadAndOnDiskByQuit)
{
    test::ModelHarness h;
    HeldExecutor executor;
    // The held executor keeps each write until runHeld, so the rules in memory and the file on
    // disk can be checked apart.
    h.platform.executor = &executor;
    h.writeRules(compact(baseFile()));
    auto model = h.makeModel();
    model->start();
    // Runs any write queued while starting, so the file holds the start-up state before the edits.
    executor.runHeld();
    const std::string before = readFile(h.rulesPath());

    model->moveRule("A", 2);
    EXPECT_EQ(ids(model->rules()), (std::vector<std::string>{"B", "C", "A"}));
    // The move is published at once, but its write is still held.
    EXPECT_EQ(readFile(h.rulesPath()), before);
    // An event that comes while the write is held must not reload the old file and undo the move.
    h.fileEvents.fire(h.rulesPath(), FileEvents::written);
    h.scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(ids(model->rules()), (std::vector<std::string>{"B", "C", "A"}));
    executor.runHeld();
    EXPECT_EQ(readFile(h.rulesPath()), RulesCoding::encode(model->rules()).value());

    model->deleteRule("B");
    model->moveRule("A", 0);
    const std::string last = RulesCoding::encode(model->rules()).value();
    // Destroying the model writes the newest pending rules without runHeld, as happens at quit.
    model.reset();
    EXPECT_EQ(readFile(h.rulesPath()), last);
}

TEST(RulesEdits, InstalledKnownAppsIncludeTheSiteApps)
{
    test::ModelHarness h;
    // Four apps are installed, yet the expected set leaves out com.example.notes: the result is
    // limited to ids the model knows.
    h.machine.makeApp({.name = "Figma", .identifier = "com.figma.Desktop"});
    h.machine.makeApp({.name = "Terminal", .identifier = "com.apple.Terminal"});
    h.machine.makeApp({.name = "Mail", .identifier = "com.apple.mail"});
    h.machine.makeApp({.name = "Notes", .identifier = "com.example.notes"});
    const auto model = h.makeModel();
    EXPECT_EQ(model->installedKnownAppIDs(),
        (std::set<std::string>{"com.apple.Terminal", "com.apple.mail", "com.figma.Desktop"}));
}

// File panels that also record the file types each panel allowed.
class TypedPanels : public test::FakeFilePanels {
public:
    std::optional<std::string> chooseSaveLocation(
        const std::string& name, const std::vector<std::string>& extensions) override
    {
        // Records the extension list before passing the call on to the fake panel.
        allowed.push_back(extensions);
        return FakeFilePanels::chooseSaveLocation(name, extensions);
    }
    std::optional<std::string> chooseFile(const std::vector<std::string>& extensions) override
    {
        allowed.push_back(extensions);
        return FakeFilePanels::chooseFile(extensions);
    }

    std::vector<std::vector<std::string>> allowed;
};

class ImportExportTest : public ::testing::Test {
protected:
    // Tests may install apps and browsers before calling start, because the model is made only
    // there.
    ImportExportTest()
    {
        h.platform.filePanels = &panels;
        h.writeRules(compact(baseFile()));
    }

    void start()
    {
        model = h.makeModel();
        model->start();
        // Connected after start, so the first load is not counted in rulesAnnounced.
        QObject::connect(model.get(), &AppModel::rulesChanged, [this] { ++rulesAnnounced; });
        h.log.clear();
    }

    void breakRulesFile() { breakRules(h, *model, rulesAnnounced); }

    // Writes `content` as a file the user may pick and queues it as the answer.
    std::string offer(const std::string& content)
    {
        // Always the same path, so each offer overwrites the one before.
        const fs::path path = h.machine.scratch() / "picked.json";
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        // Answers are queued; in these tests a call with no answer queued is handled as a
        // cancelled panel.
        panels.answers.push_back(path.string());
        return path.string();
    }

    fs::path exportPath() const { return h.machine.scratch() / "exported.json"; }

    test::ModelHarness h;
    TypedPanels panels;
    std::unique_ptr<AppModel> model;
    int rulesAnnounced = 0;
};

TEST_F(ImportExportTest, ExportWritesTheRulesInUseInTheirCanonicalForm)
{
    start();
    fs::create_directories(exportPath().parent_path());
    panels.answers.push_back(exportPath().string());
    model->exportRules();
    // The save panel proposes this file name and allows only json.
    EXPECT_EQ(panels.proposedNames, std::vector<std::string>{"quarn-rules.json"});
    EXPECT_EQ(panels.allowed, std::vector<std::vector<std::string>>{{"json"}});
    EXPECT_EQ(readFile(exportPath()), RulesCoding::encode(baseFile()).value());

    // With rules.json broken, the last good rules are exported.
    breakRulesFile();
    fs::remove(exportPath());
    panels.answers.push_back(exportPath().string());
    model->exportRules();
    EXPECT_EQ(readFile(exportPath()), RulesCoding::encode(baseFile()).value());

    // Cancelled: nothing is written.
    fs::remove(exportPath());
    // No answer is queued this time, so nothing is written.
    model->exportRules();
    EXPECT_FALSE(fs::exists(exportPath()));
}

TEST_F(ImportExportTest, ExportWritesNothingForRulesThatCannotBeEncoded)
{
    start();
    // A text that is not UTF-8 cannot be written as JSON; the rules are held
    // in memory all the same.
    model->appendRule(rule("bad", Rule::anyApp, Match::domains({"\xff.example"}), chrome));
    ASSERT_EQ(model->rules().rules.size(), 4u);
    fs::create_directories(exportPath().parent_path());
    // A file already at the chosen path must survive the failed export untouched.
    std::ofstream(exportPath()) << "the user's file";
    panels.answers.push_back(exportPath().string());
    model->exportRules();
    EXPECT_EQ(readFile(exportPath()), "the user's file");
}

TEST_F(ImportExportTest, ImportsAFileThisMachineCanUseAtOnce)
{
    // Sources and targets are found among the known browsers, the listed
    // browsers and any installed app; profiles among the browsers' profiles.
    h.machine.makeApp({.name = "Google Chrome", .identifier = "com.google.Chrome", .schemes = {"http", "https"}});
    // Gives the browser a profile named "Default", which the second imported rule refers to.
    h.writeInAppSupport("Google/Chrome/Local State", R"({"profile": {"info_cache": {"Default": {"name": "Me"}}}})");
    h.makeBrowser("Zeta", "com.example.zeta");
    h.machine.makeApp({.name = "Slack", .identifier = "com.tinyspeck.slackmacgap"});
    start();
    // The first rule has no id, so it gets a UUID; "K" is kept. Every app named is installed or
    // listed, so the import has no gaps.
    const std::string imported = R"({"version": 1, "fallback": {"app": "com.example.zeta"}, "cleanLinks": false,
      "rules": [
        {"from": "com.tinyspeck.slackmacgap", "match": {"kind": "any"}, "open": {"app": "com.example.zeta"}},
        {"id": "K", "from": "*", "match": {"kind": "domains", "values": ["k.example"]},
         "open": {"app": "com.google.Chrome", "profile": "Default"}}]})";
    offer(imported);

    // nullopt means no message for the user. The import then applies at once, with no pending
    // import left.
    EXPECT_EQ(model->importRules(), std::nullopt);

    EXPECT_EQ(panels.allowed, std::vector<std::vector<std::string>>{{"json"}});
    EXPECT_FALSE(model->pendingImport());
    const RulesFile& rules = model->rules();
    EXPECT_EQ(rules.fallback, (Target{"com.example.zeta", std::nullopt}));
    EXPECT_FALSE(rules.cleanLinks);
    ASSERT_EQ(rules.rules.size(), 2u);
    EXPECT_TRUE(isUuidText(rules.rules[0].id)) << rules.rules[0].id;
    EXPECT_EQ(rules.rules[1].id, "K");
    EXPECT_EQ(readFile(h.rulesPath()), RulesCoding::encode(rules).value());
    EXPECT_EQ(rulesAnnounced, 1);
}

TEST_F(ImportExportTest, AnImportEqualToTheRulesInUseIsSavedAllTheSame)
{
    // Every source and target of the base rules is installed, so its import has no gaps.
    h.machine.makeApp({.name = "Google Chrome", .identifier = "com.google.Chrome", .schemes = {"http", "https"}});
    h.machine.makeApp({.name = "Firefox", .identifier = "org.mozilla.firefox", .schemes = {"http", "https"}});
    h.machine.makeApp({.name = "Safari", .identifier = "com.apple.Safari", .schemes = {"http", "https"}});
    h.machine.makeApp({.name = "Slack", .identifier = "com.tinyspeck.slackmacgap"});
    start();
    offer(compact(baseFile()));
    EXPECT_EQ(model->importRules(), std::nullopt);
    EXPECT_EQ(model->rules(), baseFile());
    // lastWritten being set shows that the import was saved even though the rules did not change.
    EXPECT_EQ(model->store().lastWritten(), RulesCoding::encode(baseFile()));
    EXPECT_EQ(readFile(h.rulesPath()), RulesCoding::encode(baseFile()).value());
}

TEST_F(ImportExportTest, AnImportWithoutGapsIsRefusedWhileRulesJsonHasAnError)
{
    start();
    breakRulesFile();
    const std::string broken = readFile(h.rulesPath());
    offer(R"({"rules": []})");
    // An import with no gaps returns this message instead of logging the refusal.
    EXPECT_EQ(model->importRules(), "Fix rules.json before importing");
    EXPECT_EQ(model->rules(), baseFile());
    EXPECT_EQ(readFile(h.rulesPath()), broken);
    EXPECT_EQ(rulesAnnounced, 0);
}

TEST_F(ImportExportTest, AFileThatCannotBeUsedChangesNothing)
{
    start();
    const std::string before = readFile(h.rulesPath());
    const std::string lineError = "{\n  \"version\": 1,\n  \"rules\": [\n    oops\n  ]\n}\n";
    // The messages expected below are taken from the decoder itself; only the "Line N: " prefix is
    // the model's, and it is added only when the error has a line.
    const RulesFileError onLine4 = RulesCoding::decode(lineError).error();
    ASSERT_EQ(onLine4.line, 4);
    // A rule without "open" gives an error that has no line.
    const std::string missingOpen = R"({"rules": [{"from": "*", "match": {"kind": "any"}}]})";
    const RulesFileError noLine = RulesCoding::decode(missingOpen).error();
    ASSERT_FALSE(noLine.line);
    const std::string notUtf8 = "{\"rules\": [], \"fallback\": {\"app\": \"\xc3\x28\"}}";
    const RulesFileError badText = RulesCoding::decode(notUtf8).error();
    ASSERT_EQ(badText.line, 1);

    struct Case {
        // With no content, nothing is offered, so the panel counts as cancelled and the import
        // returns no message.
        std::optional<std::string> content; // none: the panel is cancelled
        std::optional<std::string> message;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt},
        {lineError, "Line 4: " + onLine4.message},
        {missingOpen, noLine.message},
        {notUtf8, "Line 1: " + badText.message},
    };
    for (const auto& c : cases) {
        if (c.content)
            offer(*c.content);
        EXPECT_EQ(model->importRules(), c.message);
    }
    // A location that cannot be read: no message.
    panels.answers.push_back(h.machine.scratch().string());
    EXPECT_EQ(model->importRules(), std::nullopt);
    panels.answers.push_back((h.machine.scratch() / "missing.json").string());
    EXPECT_EQ(model->importRules(), std::nullopt);

    EXPECT_EQ(model->rules(), baseFile());
    EXPECT_FALSE(model->pendingImport());
    EXPECT_EQ(readFile(h.rulesPath()), before);
    EXPECT_EQ(rulesAnnounced, 0);
}

// The first rule opens an app that is not installed and has no id; the second comes from an
// unknown source. Each is a gap.
constexpr const char* needsChoices = R"({"version": 1, "fallback": {"app": "com.apple.Safari"}, "cleanLinks": true,
  "rules": [
    {"from": "*", "match": {"kind": "domains", "values": ["m.example"]}, "open": {"app": "com.example.missing"}},
    {"id": "S", "from": "com.example.gone", "match": {"kind": "any"}, "open": {"app": "com.example.zeta"}}]})";

TEST_F(ImportExportTest, AnImportWithGapsWaitsForTheUsersChoices)
{
    h.makeBrowser("Zeta", "com.example.zeta");
    start();
    const std::string before = readFile(h.rulesPath());
    offer(needsChoices);
    EXPECT_EQ(model->importRules(), std::nullopt);

    ASSERT_TRUE(model->pendingImport());
    const PendingImport pending = *model->pendingImport();
    EXPECT_TRUE(isUuidText(pending.id)) << pending.id;
    ASSERT_EQ(pending.file.rules.size(), 2u);
    // The missing id is filled while parsing, before any choice is made.
    EXPECT_TRUE(isUuidText(pending.file.rules[0].id)); // filled at once
    // Each gap names its kind, the missing id and the indexes of the rules it concerns.
    EXPECT_EQ(pending.gaps,
        (std::vector<ImportGap>{{ImportGap::Kind::missingApp, "com.example.missing", "", {0}},
            {ImportGap::Kind::missingSource, "com.example.gone", "", {1}}}));
    EXPECT_EQ(model->rules(), baseFile());
    EXPECT_EQ(readFile(h.rulesPath()), before);

    // A second import replaces the pending one.
    offer(needsChoices);
    model->importRules();
    ASSERT_TRUE(model->pendingImport());
    EXPECT_NE(model->pendingImport()->id, pending.id);

    // The missing app goes to Zeta; the rule from the missing source is turned off.
    model->applyImport(*model->pendingImport(),
        ImportChoices{{"app:com.example.missing", Target{"com.example.zeta", std::nullopt}},
            {"source:com.example.gone", std::nullopt}});
    EXPECT_FALSE(model->pendingImport());
    const RulesFile& rules = model->rules();
    ASSERT_EQ(rules.rules.size(), 2u);
    EXPECT_EQ(rules.rules[0].open, (Target{"com.example.zeta", std::nullopt}));
    EXPECT_TRUE(rules.rules[0].enabled);
    EXPECT_FALSE(rules.rules[1].enabled);
    EXPECT_EQ(rules.fallback, Target::safari());
    EXPECT_EQ(readFile(h.rulesPath()), RulesCoding::encode(rules).value());
}

TEST_F(ImportExportTest, AnImportWithGapsIsDroppedWhenAppliedWhileRulesJsonHasAnError)
{
    start();
    breakRulesFile();
    const std::string broken = readFile(h.rulesPath());
    offer(needsChoices);
    EXPECT_EQ(model->importRules(), std::nullopt);
    ASSERT_TRUE(model->pendingImport());

    // The pending import is dropped even though nothing is applied, and the refusal is logged as
    // for any other edit.
    model->applyImport(*model->pendingImport(), {});
    EXPECT_FALSE(model->pendingImport());
    EXPECT_EQ(model->rules(), baseFile());
    EXPECT_EQ(readFile(h.rulesPath()), broken);
    EXPECT_EQ(h.log.lines(), refusal());
}

} // namespace
} // namespace quarn
