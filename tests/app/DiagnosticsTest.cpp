/*
 * Tests Diagnostics. buildReport assembles a zip of the chosen report parts from an AppModel
 * inside a fresh private folder under TMPDIR. saveReport copies that zip, mailReport hands it to
 * xdg-email, and logLines previews the log part. The fixture fixes the clock, bundle version,
 * system info, PATH and TMPDIR, and loads one rules file into a model. Zips are read back with
 * libarchive so that entry names, contents and permission bits are compared exactly. Mail tests
 * put small shell scripts named xdg-email and xdg-mime on PATH; the xdg-email script records its
 * arguments, NUL-terminated, to a file that mailArguments splits back.
 */
#include "app/Diagnostics.h"

#include "app/AppModel.h"
#include "app/Support.h"
#include "core/Calendar.h"
#include "core/LinkCounts.h"
#include "core/RulesCoding.h"
#include "platform/linux/xdg/XdgMail.h"
#include "support/DiskFiles.h"
#include "support/FakeSystemInfo.h"
#include "support/ModelHarness.h"
#include "support/QtApp.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::namesIn;
using test::readFile;

using namespace std::chrono_literals;

constexpr fs::perms ownerReadWrite = fs::perms::owner_read | fs::perms::owner_write;

// The fixture loads this one-rule file, so the rules part has content.
constexpr const char* rulesText = R"({"version": 1, "fallback": {"app": "org.mozilla.firefox"}, "cleanLinks": false,
  "rules": [{"id": "R1", "from": "*", "match": {"kind": "domains", "values": ["example.com"]},
             "open": {"app": "com.google.Chrome", "profile": "Default"}}]})";

constexpr const char* chromeLocalState
    = R"({"profile": {"info_cache": {"Default": {"name": "Personal"}, "Profile 1": {"name": "Work"}}}})";

// mode holds only the permission bits read from the zip. Defaulted equality lets whole
// name-to-entry maps be compared in one expectation.
struct ZipEntry {
    std::string content;
    fs::perms mode = fs::perms::none;
    bool operator==(const ZipEntry&) const = default;
};

// gtest uses this to print entries in failure messages, with the mode in octal, for example 600
// for owner read and write.
void PrintTo(const ZipEntry& entry, std::ostream* out)
{
    *out << "{\"" << entry.content << "\", " << std::oct << static_cast<unsigned>(entry.mode) << std::dec << "}";
}

// The entries of a zip by name, read back as any unzipper would.
std::map<std::string, ZipEntry> unzip(const fs::path& path)
{
    std::map<std::string, ZipEntry> entries;
    archive* reader = archive_read_new();
    archive_read_support_format_zip(reader);
    // A failed open is recorded as a test failure rather than stopping the function, so the reader
    // is still freed.
    EXPECT_EQ(archive_read_open_filename(reader, path.c_str(), 16384), ARCHIVE_OK) << path;
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
        // archive_entry_perm gives permission bits only, so file-type bits never enter the
        // comparison.
        ZipEntry read{.content = {}, .mode = static_cast<fs::perms>(archive_entry_perm(entry))};
        char buffer[4096];
        // Reads 4 KiB at a time until archive_read_data returns 0 at the end or a negative value
        // on error.
        for (la_ssize_t n; (n = archive_read_data(reader, buffer, sizeof buffer)) > 0;)
            read.content.append(buffer, static_cast<std::size_t>(n));
        // Keyed by the full path inside the zip, including the folder entry "quarn-report/".
        entries[archive_entry_pathname(entry)] = read;
    }
    archive_read_free(reader);
    return entries;
}

fs::perms modeOf(const fs::path& path)
{
    // symlink_status reads a link's own mode rather than its target's; the mask keeps only the
    // permission bits.
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

// A LogEntry that carries a link host and path. The report shows only the host unless fullLinks is
// chosen.
LogEntry entry(Date at, std::string text, std::string host, std::string path)
{
    return LogEntry{at, std::move(text), std::move(host), std::move(path)};
}

class DiagnosticsTest : public ::testing::Test {
protected:
    DiagnosticsTest()
    {
        fs::create_directories(temporary());
        fs::create_directories(bin());
        // Both point into the machine's scratch folder. Reports land there, and with only bin on
        // PATH no installed xdg-email or xdg-mime can be found.
        h.machine.setEnv("TMPDIR", temporary().string());
        h.machine.setEnv("PATH", bin().string());
        // about.txt shows these as the version and the build.
        h.mainBundle.shortVersion = "2.3";
        h.mainBundle.build = "230";
        // Set before makeModel so that the model and Diagnostics see these platform parts.
        h.platform.systemInfo = &systemInfo;
        h.platform.mail = &mail;
        h.clock.setNow(dateFromSeconds1970(1'767'225'600)); // 2026-01-01 00:00:00 UTC
        h.writeRules(rulesText);
        model = h.makeModel();
        // Loads rulesText without start, so nothing is watched and the rules part holds one rule.
        model->reloadRules();
    }

    fs::path temporary() const { return h.machine.scratch() / "tmp"; }
    fs::path bin() const { return h.machine.scratch() / "bin"; }
    std::string expectedName() const
    {
        // The report name uses the day of the clock's current time in the current calendar.
        return "quarn-report-" + LinkCounts::day(h.clock.now(), Calendar::current()) + ".zip";
    }

    void writeJournal(const std::vector<LogEntry>& entries)
    {
        // One encoded entry per line, as the journal file stores them.
        std::string lines;
        for (const auto& entry : entries)
            lines += entry.encode() + "\n";
        h.writeInState("quarn-log.jsonl", lines);
    }

    std::map<std::string, ZipEntry> build(const ReportParts& parts)
    {
        const auto zip = Diagnostics::buildReport(parts, *model);
        // Flags the failure and returns an empty map, so a later at() throws and gtest reports it.
        if (!zip) {
            ADD_FAILURE() << "no report";
            return {};
        }
        return unzip(*zip);
    }

    // An xdg-email that records its arguments, one after another with a NUL
    // after each, and exits with `status`.
    fs::path installMailHelper(int status)
    {
        // The record path is shell-quoted so that a path containing spaces stays one word in the
        // script.
        h.machine.writeExecutable(bin() / "xdg-email",
            "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\0' \"$argument\"; done > "
                + test::shellQuoted(mailRecord().string()) + "\nexit " + std::to_string(status) + "\n");
        return bin() / "xdg-email";
    }
    // Thunderbird as the desktop's e-mail program.
    void installMailProgram()
    {
        // This xdg-mime prints the same desktop entry name whatever it is asked.
        h.machine.writeExecutable(bin() / "xdg-mime", "#!/bin/sh\necho thunderbird.desktop\n");
        h.machine.installDesktopEntry("thunderbird.desktop",
            "[Desktop Entry]\nType=Application\nName=Thunderbird\nExec=thunderbird %u\n"
            "MimeType=message/rfc822;x-scheme-handler/mailto;\n");
    }
    // Mails the report; whether the e-mail program took it, none when no
    // answer came.
    std::optional<bool> mailReport(const fs::path& zip)
    {
        // mailReport answers through a callback, so a core application must exist and events are
        // pumped until the answer is set.
        test::coreApplication();
        // Shared so the callback holds its own reference to the answer it writes.
        auto answer = std::make_shared<std::optional<bool>>();
        Diagnostics::mailReport(zip, h.platform, [answer](bool taken) { *answer = taken; });
        test::processEventsUntil([&] { return answer->has_value(); });
        return *answer;
    }
    fs::path mailRecord() const { return h.machine.scratch() / "xdg-email.record"; }
    std::vector<std::string> mailArguments() const
    {
        std::vector<std::string> arguments;
        const auto record = readFile(mailRecord());
        // Splits at every NUL. Each argument ends in one, as the script writes it, and text after
        // the last NUL is dropped.
        for (std::size_t start = 0, end; (end = record.find('\0', start)) != std::string::npos; start = end + 1)
            arguments.push_back(record.substr(start, end - start));
        return arguments;
    }

    test::ModelHarness h;
    test::FakeSystemInfo systemInfo;
    // Mail runs on the harness scheduler.
    XdgMail mail{h.scheduler};
    // Made in the constructor, after every platform part has been set.
    std::unique_ptr<AppModel> model;
};

TEST_F(DiagnosticsTest, AReportWithEveryPartUnzipsToTheFolderWithExactContents)
{
    const Date now = h.clock.now();
    // An entry exactly logAge old is kept, and one a second older is dropped. A LogEntry with no
    // host shows only its text.
    writeJournal({
        entry(now - Diagnostics::logAge - 1s, "Too old", "old.example", "/old"),
        entry(now - Diagnostics::logAge, "Opened in Firefox", "example.org", "/a?b=c"),
        LogEntry{now - 1h, "Problem: notDefault"},
    });
    h.defaults.set("pickerTrigger", "always");
    h.defaults.set("menuBarShown", false);
    h.defaults.set("recentCount", 12);
    // A fractional value must be written out in full in settings.txt.
    h.defaults.set("pausedUntil", 1'767'229'200.5);
    h.defaults.set("accent", "Pink");
    h.machine.makeApp({.name = "Google Chrome",
        .identifier = "com.google.Chrome",
        .shortVersion = "120.0",
        .schemes = {"http", "https"}});
    h.writeInAppSupport("Google/Chrome/Local State", chromeLocalState);
    // With no version, browsers.txt leaves a blank between the name and the parenthesis. With no
    // profiles, the line has no colon list.
    h.makeBrowser("Zeta", "com.example.zeta"); // no version, no profiles
    model->refreshBrowsers();

    const auto zip = Diagnostics::buildReport({.log = true, .rules = true, .browsers = true}, *model);

    ASSERT_TRUE(zip);
    EXPECT_EQ(zip->filename(), expectedName());
    EXPECT_EQ(Diagnostics::reportFileName(h.platform), expectedName());
    // In a private folder of its own in the temporary directory.
    EXPECT_EQ(zip->parent_path().parent_path(), temporary());
    // The report folder is 0700 and each file 0600, including the staged log.txt beside the zip.
    EXPECT_EQ(modeOf(zip->parent_path()), fs::perms::owner_all);
    EXPECT_EQ(modeOf(*zip), ownerReadWrite);
    EXPECT_EQ(modeOf(zip->parent_path() / "quarn-report" / "log.txt"), ownerReadWrite);

    // The rules part is RulesCoding's encoding of the model's rules, not the bytes of the file.
    const auto rules = RulesCoding::encode(model->rules());
    ASSERT_TRUE(rules);
    // about.txt holds name, version and build, then the system and model lines from systemInfo.
    // settings.txt lists every known setting in a fixed order, with "default" for those never set.
    // log.txt drops the link path. No file ends in a newline.
    const std::map<std::string, ZipEntry> expected{
        {"quarn-report/", {"", fs::perms::owner_all}},
        {"quarn-report/about.txt",
            {"Quarn 2.3 (230)\nDebian GNU/Linux 12 (bookworm)\nTest Machine 1,1", ownerReadWrite}},
        {"quarn-report/log.txt",
            {"2025-12-25T00:00:00Z Opened in Firefox example.org\n2025-12-31T23:00:00Z Problem: notDefault",
                ownerReadWrite}},
        {"quarn-report/rules.json", {*rules, ownerReadWrite}},
        {"quarn-report/settings.txt",
            {"pickerTrigger: always\n"
             "pickerPlacement: default\n"
             "pickerStart: default\n"
             "menuBarShown: 0\n"
             "menuBarIcon: default\n"
             "recentCount: 12\n"
             "notifications: default\n"
             "countLinks: default\n"
             "detailedLog: default\n"
             "pausedUntil: 1767229200.5\n"
             "pausedUntilResumed: default\n"
             "pickerOffersRule: default\n"
             "pickerCopies: default\n"
             "profileFailure: default\n"
             "accent: Pink",
                ownerReadWrite}},
        {"quarn-report/browsers.txt",
            {"Google Chrome 120.0 (com.google.Chrome): Personal, Work\nZeta  (com.example.zeta)", ownerReadWrite}},
    };
    EXPECT_EQ(unzip(*zip), expected);
}

TEST_F(DiagnosticsTest, HoldsOnlyThePartsChosen)
{
    const Date now = h.clock.now();
    writeJournal({entry(now - 1min, "Opened in Firefox", "example.org", "/a?b=c")});

    struct Case {
        ReportParts parts;
        std::vector<std::string> files;
        std::optional<std::string> log;
    };
    // about.txt is in every report. fullLinks without log adds nothing, and rules brings
    // settings.txt along with rules.json.
    const Case cases[] = {
        {{}, {"about.txt"}, std::nullopt},
        // Full links without the log change nothing.
        {{.fullLinks = true}, {"about.txt"}, std::nullopt},
        {{.log = true}, {"about.txt", "log.txt"}, "2025-12-31T23:59:00Z Opened in Firefox example.org"},
        {{.log = true, .fullLinks = true}, {"about.txt", "log.txt"},
            "2025-12-31T23:59:00Z Opened in Firefox example.org/a?b=c"},
        {{.rules = true}, {"about.txt", "rules.json", "settings.txt"}, std::nullopt},
        {{.browsers = true}, {"about.txt", "browsers.txt"}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto entries = build(c.parts);
        std::vector<std::string> files;
        // The folder entry is skipped. The map sorts names, and the expected lists follow that
        // order.
        for (const auto& [name, content] : entries) {
            if (name != "quarn-report/")
                files.push_back(name.substr(std::string("quarn-report/").size()));
        }
        EXPECT_EQ(files, c.files);
        if (c.log) {
            EXPECT_EQ(entries.at("quarn-report/log.txt").content, *c.log);
        }
    }
}

TEST_F(DiagnosticsTest, AnEmptyLogAndAnEmptyBundleStillGiveTheirFiles)
{
    // Only an entry too old for the report, so log.txt must exist yet be empty.
    writeJournal({entry(h.clock.now() - Diagnostics::logAge - 1s, "Too old", "old.example", "/")});
    h.mainBundle.shortVersion.reset();
    h.mainBundle.build.reset();
    systemInfo.model = "";

    const auto entries = build({.log = true, .browsers = true});

    EXPECT_EQ(entries.at("quarn-report/log.txt").content, "");
    EXPECT_EQ(entries.at("quarn-report/browsers.txt").content, "");
    // A missing version and build leave empty fields around the parentheses. An empty model still
    // leaves the newline before an empty third line.
    EXPECT_EQ(entries.at("quarn-report/about.txt").content, "Quarn  ()\nDebian GNU/Linux 12 (bookworm)\n");
}

TEST_F(DiagnosticsTest, TheRulesPartHoldsTheLastGoodRulesWhileTheFileIsBroken)
{
    // Encoded before the file is broken. After the failed reload the model keeps these rules, and
    // the report encodes them.
    const auto good = RulesCoding::encode(model->rules());
    h.writeRules("{ not json");
    model->reloadRules();
    ASSERT_TRUE(model->rulesError());

    EXPECT_EQ(build({.rules = true}).at("quarn-report/rules.json").content, good);
}

TEST_F(DiagnosticsTest, ANewReportTakesThePlaceOfTheLastOne)
{
    const auto first = Diagnostics::buildReport({}, *model);
    ASSERT_TRUE(first);
    // Things in the temporary directory that are not this program's reports.
    const fs::path elsewhere = h.machine.scratch() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "keep.txt") << "mine";
    // Names that look like reports but are not this program's folders. Neither symlink may be
    // followed or removed, and the folder with the prefix must stay.
    fs::create_directory_symlink(elsewhere, temporary() / "quarn-report-linked");
    fs::create_directory_symlink(elsewhere, temporary() / "quarn-report-Ab12Cd");
    fs::create_directories(temporary() / "quarn-report-notes");

    const auto second = Diagnostics::buildReport({}, *model);

    ASSERT_TRUE(second);
    // Each report gets its own folder with the same file name, and the previous report's folder is
    // removed.
    EXPECT_NE(second->parent_path(), first->parent_path());
    EXPECT_EQ(second->filename(), first->filename());
    EXPECT_TRUE(fs::exists(*second));
    EXPECT_FALSE(fs::exists(first->parent_path()));
    EXPECT_EQ(readFile(elsewhere / "keep.txt"), "mine");
    EXPECT_TRUE(fs::is_symlink(temporary() / "quarn-report-Ab12Cd"));
    EXPECT_TRUE(fs::is_directory(temporary() / "quarn-report-notes"));
}

TEST_F(DiagnosticsTest, NoReportWithoutATemporaryDirectory)
{
    h.machine.setEnv("TMPDIR", (h.machine.scratch() / "missing").string());
    // With TMPDIR naming a missing folder, buildReport gives no zip.
    EXPECT_FALSE(Diagnostics::buildReport({.log = true}, *model));
}

TEST(DiagnosticsLogLinesTest, PreviewsTheLogAsTheReportWillHoldIt)
{
    const Date at = dateFromSeconds1970(1'767'225'600);
    const std::vector<LogEntry> entries{
        entry(at, "Opened in Firefox", "example.org", "/a?b=c"), LogEntry{at, "Paused"}};
    using Lines = std::vector<std::string>;

    // A one-line placeholder appears when the log part is off, or on but empty. fullLinks alone
    // changes nothing.
    EXPECT_EQ(Diagnostics::logLines(entries, {}), Lines{"No log in this report"});
    EXPECT_EQ(Diagnostics::logLines({}, {.fullLinks = true}), Lines{"No log in this report"});
    EXPECT_EQ(Diagnostics::logLines({}, {.log = true}), Lines{"The log is empty"});
    EXPECT_EQ(Diagnostics::logLines(entries, {.log = true}),
        (Lines{"2026-01-01T00:00:00Z Opened in Firefox example.org", "2026-01-01T00:00:00Z Paused"}));
    EXPECT_EQ(Diagnostics::logLines(entries, {.log = true, .fullLinks = true}),
        (Lines{"2026-01-01T00:00:00Z Opened in Firefox example.org/a?b=c", "2026-01-01T00:00:00Z Paused"}));
}

TEST_F(DiagnosticsTest, SavesACopyOverAFileAlreadyThere)
{
    const auto zip = Diagnostics::buildReport({.log = true}, *model);
    ASSERT_TRUE(zip);
    const fs::path folder = h.machine.scratch() / "saved";
    fs::create_directories(folder);
    const fs::path chosen = folder / "report.zip";
    std::ofstream(chosen) << "an older report";
    // The file panel gives this path as its next answer.
    h.filePanels.answers.push_back(chosen.string());

    // The copy replaces the older file in place with mode 0600, and leaves no other file in the
    // folder.
    EXPECT_TRUE(Diagnostics::saveReport(*zip, h.platform));

    EXPECT_EQ(h.filePanels.proposedNames, std::vector<std::string>{expectedName()});
    EXPECT_EQ(readFile(chosen), readFile(*zip));
    EXPECT_EQ(modeOf(chosen), ownerReadWrite);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"report.zip"});
}

TEST_F(DiagnosticsTest, CancellingTheSavePanelCopiesNothing)
{
    const auto zip = Diagnostics::buildReport({}, *model);
    ASSERT_TRUE(zip);
    const auto before = namesIn(h.machine.scratch());

    // No answer is queued, so the panel returns none and nothing is copied. The panel was still
    // shown once.
    EXPECT_FALSE(Diagnostics::saveReport(*zip, h.platform));

    EXPECT_EQ(h.filePanels.proposedNames.size(), 1u);
    EXPECT_EQ(namesIn(h.machine.scratch()), before);
}

TEST_F(DiagnosticsTest, AFailedSaveLeavesWhatWasThere)
{
    const auto zip = Diagnostics::buildReport({}, *model);
    ASSERT_TRUE(zip);
    const fs::path folder = h.machine.scratch() / "saved";
    fs::create_directories(folder / "report.zip");
    std::ofstream(folder / "report.zip" / "inside.txt") << "a folder of the user's";
    std::ofstream(folder / "older.zip") << "an older report";

    struct Case {
        const char* what;
        fs::path report;
        fs::path chosen;
    };
    const Case cases[] = {
        {"a folder where the copy goes", *zip, folder / "report.zip"},
        {"a report that cannot be read", zip->parent_path() / "gone.zip", folder / "older.zip"},
        {"a place in a folder that is missing", *zip, folder / "missing" / "report.zip"},
    };
    // Every failure leaves the user's folder, its file and older.zip untouched, and adds no file.
    for (const auto& c : cases) {
        h.filePanels.answers.push_back(c.chosen.string());
        EXPECT_FALSE(Diagnostics::saveReport(c.report, h.platform)) << c.what;
        EXPECT_EQ(readFile(folder / "report.zip" / "inside.txt"), "a folder of the user's") << c.what;
        EXPECT_EQ(readFile(folder / "older.zip"), "an older report") << c.what;
        EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"older.zip", "report.zip"})) << c.what;
    }
}

TEST_F(DiagnosticsTest, MailsTheReportToSupport)
{
    // The support address exists, and it is the last argument xdg-email receives.
    ASSERT_TRUE(supportURL());
    EXPECT_EQ(supportURL()->text(), "mailto:support@quarn.app");
    installMailHelper(0);
    installMailProgram();
    const auto zip = Diagnostics::buildReport({}, *model);
    ASSERT_TRUE(zip);

    EXPECT_EQ(mailReport(*zip), true);

    // The options come first, then the body prompting the user, the attachment path and the
    // address last.
    EXPECT_EQ(mailArguments(),
        (std::vector<std::string>{"--utf8", "--subject", "Quarn diagnostic report", "--body",
            "What happened, and what did you expect?\n\n", "--attach", zip->string(), "support@quarn.app"}));
}

TEST_F(DiagnosticsTest, WithoutAnEMailProgramTheReportCannotBeMailed)
{
    const auto zip = Diagnostics::buildReport({}, *model);
    ASSERT_TRUE(zip);

    // No xdg-email at all.
    installMailProgram();
    // With no xdg-email on PATH, the answer is false.
    EXPECT_EQ(mailReport(*zip), false);

    // One that cannot hand the message to the e-mail program.
    installMailHelper(3);
    EXPECT_EQ(mailReport(*zip), false);
    EXPECT_FALSE(mailArguments().empty());
}

} // namespace
} // namespace quarn
