// The diagnostic report sheet: the preview and texts its choices give,
// what Save and Email do with a report and how each ends, and the sheet's
// wiring to the journal, the save panel, the mail service and its keys.

#include "ui/pages/ReportSheet.h"

#include "app/AppModel.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/GeneralPageFixture.h"
#include "ui/theme/Labels.h"
#include "ui/theme/QNButton.h"
#include "ui/theme/QNCheck.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace quarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Builds a journal entry at a given time, with a fixed rule text and the path "/a/path", so only
// the host tells entries apart and full-link checks can look for host plus path.
LogEntry entry(Date at, const std::string& host)
{
    return LogEntry{at, "Rule 1 → Firefox", host, std::string("/a/path")};
}

TEST(ReportSheetStateTest, ThePreviewShowsTheNewestFiveOfTheWeekAsTheReportWould)
{
    test::TempDir dir;
    Journal journal(dir.path());
    // A fixed instant, so every age below is measured from a known now rather than the wall clock.
    const Date now = dateFromSeconds1970(1772703000);
    EXPECT_TRUE(ReportSheetState::recentEntries(journal, now).empty()) << "no journal";

    // One second older than Diagnostics::logAge, so it falls outside the window and must never
    // show.
    journal.append(entry(now - Diagnostics::logAge - 1s, "too-old.example"));
    // Seven entries an hour apart, all inside the window: site1 at now - logAge + 1h up to site7
    // at now - logAge + 7h.
    for (int i = 1; i <= 7; ++i)
        journal.append(
            entry(now - Diagnostics::logAge + std::chrono::hours(i), "site" + std::to_string(i) + ".example"));
    const auto recent = ReportSheetState::recentEntries(journal, now);
    // Seven qualify but only five are kept, so site1 and site2 drop out as the oldest and site3
    // leads.
    ASSERT_EQ(recent.size(), 5u);
    EXPECT_EQ(recent.front().host, "site3.example");
    EXPECT_EQ(recent.back().host, "site7.example") << "the newest at the bottom";

    ReportSheetState state(recent);
    // A new state takes every part except full links.
    EXPECT_EQ(state.parts(), (ReportParts{.log = true, .rules = true, .browsers = true, .fullLinks = false}));
    // The preview is exactly Diagnostics::logLines for the same entries and parts, so what is
    // previewed is what the report holds.
    EXPECT_EQ(state.previewLines(), Diagnostics::logLines(recent, state.parts()));
    // With full links off, the path never reaches a line.
    EXPECT_EQ(state.previewLines().back().find("/a/path"), std::string::npos);
    EXPECT_EQ(state.fullLinksSub(), "Off: the log keeps only each link’s host");

    state.setParts({.log = true, .rules = true, .browsers = true, .fullLinks = true});
    // With full links on, host and path appear together, as in site7.example/a/path.
    EXPECT_NE(state.previewLines().back().find("site7.example/a/path"), std::string::npos);
    EXPECT_EQ(state.fullLinksSub(), "Whole links, paths and queries included");

    // Without the log: one line, and the full-links choice keeps its value
    // but can't be changed.
    state.setParts({.log = false, .rules = true, .browsers = true, .fullLinks = true});
    EXPECT_EQ(state.previewLines(), std::vector<std::string>{"No log in this report"});
    EXPECT_FALSE(state.fullLinksEnabled());
    EXPECT_TRUE(state.parts().fullLinks);
    // A state with no entries gives its own line, distinct from the one for a report without the
    // log.
    EXPECT_EQ(ReportSheetState().previewLines(), std::vector<std::string>{"The log is empty"});

    // The count is put in as given, zero included.
    EXPECT_EQ(ReportSheetState::rulesSub(0), "All 0 rules and every setting");
    // The platform name passed in is set inside the sentence unchanged.
    EXPECT_EQ(ReportSheetState::alwaysIncluded("Debian GNU/Linux"),
        "Always in it: Quarn’s version, Debian GNU/Linux and the computer model");
}

// Save answers at once with whether to close; Email answers through a callback and also records
// why it failed.
TEST(ReportSheetStateTest, SaveAndEmailCloseOnlyWhenTheReportGotOut)
{
    const fs::path zip = "/tmp/quarn-report-x/quarn-report-2026-03-05.zip";
    // made and notMade stand for building that succeeds or fails; yes and no for delivery that
    // succeeds or fails.
    const auto made = [&zip](const ReportParts&) { return std::optional(zip); };
    const auto notMade = [](const ReportParts&) { return std::optional<fs::path>(); };
    const auto yes = [](const fs::path&) { return true; };
    const auto no = [](const fs::path&) { return false; };
    // Each case gives the expected close for both Save and Email, and the failure text only Email
    // should leave.
    const struct {
        const char* what;
        ReportSheetState::Build build;
        ReportSheetState::Deliver deliver;
        bool closes;
        std::optional<std::string> emailFailure;
    } cases[] = {
        {"delivered", made, yes, true, std::nullopt},
        {"not made", notMade, yes, false, "Couldn’t make the report"},
        {"not delivered", made, no, false, "No mail app is set up. Save the report and attach it to your own email."},
    };
    // The e-mail program answers when it has.
    const auto sending = [](const ReportSheetState::Deliver& deliver) {
        // Wraps a plain Deliver in the callback form Email takes; the callback runs before
        // returning, so each Email call finishes in place.
        return [deliver](const fs::path& report, const std::function<void(bool)>& sent) { sent(deliver(report)); };
    };
    for (const auto& c : cases) {
        ReportSheetState saving;
        // Save returns whether the sheet closes and never sets a failure.
        EXPECT_EQ(saving.save(c.build, c.deliver), c.closes) << c.what;
        EXPECT_EQ(saving.failed(), std::nullopt) << "Save says nothing: " << c.what;
        ReportSheetState mailing;
        std::optional<bool> closes;
        // closes stays empty unless Email calls back, so comparing it with a bool also proves the
        // callback ran.
        mailing.email(c.build, sending(c.deliver), [&closes](bool sent) { closes = sent; });
        EXPECT_EQ(closes, c.closes) << c.what;
        EXPECT_EQ(mailing.failed(), c.emailFailure) << c.what;
        // Once the answer has come, the state is no longer mailing.
        EXPECT_FALSE(mailing.isMailing()) << c.what;
    }

    // The parts go as they stand; a failure stays through a failed Save.
    ReportSheetState state;
    // An unusual mix of parts, to show Build gets them exactly as set.
    state.setParts({.log = false, .rules = false, .browsers = true, .fullLinks = true});
    std::optional<ReportParts> asked;
    const auto record = [&asked, &zip](const ReportParts& parts) {
        asked = parts;
        return std::optional(zip);
    };
    // Delivery fails here, so a failure is recorded before the Save calls.
    state.email(record, sending(no), [](bool) {});
    EXPECT_EQ(asked, state.parts());
    // A failed Save returns false and leaves Email's failure in place.
    EXPECT_FALSE(state.save(record, no));
    EXPECT_TRUE(state.failed().has_value());
    EXPECT_TRUE(state.save(record, yes));
}

// Starts a machine with twelve rules, writes two journal entries an hour apart and only then
// builds the sheet, so its preview holds both.
class ReportSheetTest : public test::WidgetTest {
protected:
    ReportSheetTest()
    {
        machine.harness.setDefaultBrowser(true); // no problem in the journal
        model = &machine.start(test::RulesMachine::twelveRules());
        const Date now = machine.harness.clock.now();
        // github.com is the older entry, so it is the first preview line and example.org the
        // second.
        model->journal().append(entry(now - 2h, "github.com"));
        model->journal().append(entry(now - 1h, "example.org"));
        sheet = std::make_unique<ReportSheet>(ui.theme, *model);
    }

    // Turns the preview widget's lines into std::string for plain comparisons.
    std::vector<std::string> preview() const
    {
        std::vector<std::string> lines;
        for (const QString& line : sheet->preview()->lines())
            lines.push_back(line.toStdString());
        return lines;
    }

    test::UiTheme ui;
    test::GeneralMachine machine;
    // Points into the machine, which owns the model; the fixture never frees it.
    AppModel* model = nullptr;
    std::unique_ptr<ReportSheet> sheet;
};

TEST_F(ReportSheetTest, ShowsThePartsThePreviewAndTheFileName)
{
    // Part 1 is the rules part; its count comes from the model's twelve rules.
    EXPECT_EQ(sheet->partLabel(1)->sub(), "All 12 rules and every setting");
    EXPECT_EQ(sheet->alwaysLabel()->text(), "Always in it: Quarn’s version, Debian GNU/Linux and the computer model");
    EXPECT_EQ(sheet->fileName()->text(), "quarn-report-2026-01-01.zip");
    ASSERT_EQ(preview().size(), 2u) << testing::PrintToString(preview());
    EXPECT_NE(preview()[1].find("example.org"), std::string::npos);
    EXPECT_TRUE(sheet->failureLine()->isHidden());
    // Checks 0 to 2 on and 3 (full links) off, matching a new state's parts.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sheet->partCheck(i)->isChecked()) << i;
    EXPECT_FALSE(sheet->partCheck(3)->isChecked());

    // The rules counted as they are when drawn.
    model->deleteRule("r1");
    EXPECT_EQ(sheet->partLabel(1)->sub(), "All 11 rules and every setting");
    // Links handled while it shows stay out of the preview.
    model->journal().append(entry(machine.harness.clock.now(), "later.example"));
    // Clicking full links redraws the preview, yet it keeps two lines: entries are taken once,
    // when the sheet is built.
    sheet->partCheck(3)->click();
    EXPECT_EQ(preview().size(), 2u);
}

TEST_F(ReportSheetTest, TheLogChoiceReplacesThePreviewAndHoldsTheFullLinksChoice)
{
    test::click(sheet->partLabel(3)); // the label toggles too
    EXPECT_TRUE(sheet->state().parts().fullLinks);
    EXPECT_EQ(sheet->partLabel(3)->sub(), "Whole links, paths and queries included");
    EXPECT_NE(preview()[0].find("github.com/a/path"), std::string::npos);

    // Unchecks the log, which replaces the preview with a single line and disables full links.
    sheet->partCheck(0)->click();
    EXPECT_EQ(preview(), std::vector<std::string>{"No log in this report"});
    EXPECT_FALSE(sheet->partCheck(3)->isEnabled());
    // A click on the disabled label changes nothing.
    test::click(sheet->partLabel(3));
    EXPECT_TRUE(sheet->state().parts().fullLinks) << "unchangeable while the log is left out";

    // Checking the log again brings back full links as they were held, path included.
    sheet->partCheck(0)->click();
    EXPECT_TRUE(sheet->partCheck(3)->isEnabled());
    EXPECT_TRUE(sheet->partCheck(3)->isChecked());
    EXPECT_NE(preview()[0].find("/a/path"), std::string::npos);
}

TEST_F(ReportSheetTest, SaveToFileClosesOnlyOnceTheReportIsSaved)
{
    int closed = 0;
    QObject::connect(sheet.get(), &ReportSheet::closed, [&closed] { ++closed; });
    // Panel answers are taken in order; an empty one stands for Cancel.
    machine.harness.filePanels.answers.push_back(std::nullopt); // cancelled
    test::click(sheet->saveButton());
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(sheet->failureLine()->isHidden());
    // Even a cancelled panel was offered the report's file name.
    EXPECT_EQ(machine.harness.filePanels.proposedNames, std::vector<std::string>{"quarn-report-2026-01-01.zip"});

    const fs::path chosen = machine.harness.machine.scratch() / "report.zip";
    // The folder has to exist before the report can be written into it.
    fs::create_directories(chosen.parent_path());
    machine.harness.filePanels.answers.push_back(chosen.string());
    test::click(sheet->saveButton());
    // Closes once, after the file exists at the chosen place.
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(fs::is_regular_file(chosen));
}

TEST_F(ReportSheetTest, EmailToSupportSaysWhyItCouldNotAndReturnPressesIt)
{
    int closed = 0;
    QObject::connect(sheet.get(), &ReportSheet::closed, [&closed] { ++closed; });
    // The mail service refuses to compose.
    machine.mail.takes = false;
    // Return presses Email; the refusal keeps the sheet open and shows why.
    test::key(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(sheet->failureLine()->isHidden());
    EXPECT_EQ(sheet->failureLine()->text(), "No mail app is set up. Save the report and attach it to your own email.");

    machine.mail.takes = true;
    test::click(sheet->emailButton());
    EXPECT_EQ(closed, 1);
    // Both attempts reached the mail service; the second is the one that went out.
    ASSERT_EQ(machine.mail.composed.size(), 2u);
    const Mail::Message& message = machine.mail.composed[1];
    EXPECT_EQ(message.recipients, std::vector<std::string>{"support@quarn.app"});
    ASSERT_EQ(message.attachments.size(), 1u);
    // The attachment keeps the report's own file name.
    EXPECT_EQ(fs::path(message.attachments[0]).filename(), "quarn-report-2026-01-01.zip");
}

TEST_F(ReportSheetTest, EmailWaitsForTheMailProgramWithoutHoldingTheSheet)
{
    int closed = 0;
    QObject::connect(sheet.get(), &ReportSheet::closed, [&closed] { ++closed; });
    // The mail service holds its answer until answer() is called.
    machine.mail.holding = true;
    test::click(sheet->emailButton());
    EXPECT_EQ(closed, 0) << "nothing said yet";
    EXPECT_TRUE(sheet->state().isMailing());
    // Return while mailing composes no second message.
    test::key(sheet.get(), Qt::Key_Return);
    EXPECT_EQ(machine.mail.composed.size(), 1u) << "one message at a time";

    // A late refusal shows the same text as an immediate one.
    machine.mail.answer(false);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(sheet->failureLine()->text(), "No mail app is set up. Save the report and attach it to your own email.");
    EXPECT_FALSE(sheet->failureLine()->isHidden());

    // A new attempt after a failure can still succeed and close.
    test::click(sheet->emailButton());
    machine.mail.answer(true);
    EXPECT_EQ(closed, 1);

    // An answer after the sheet went away reaches nothing.
    test::click(sheet->emailButton());
    sheet.reset();
    // Nothing is asserted: the answer only has to return without touching the freed sheet.
    machine.mail.answer(true);
}

TEST_F(ReportSheetTest, AReportThatCannotBeMadeIsToldByEmailAlone)
{
    // The temporary folder is a file: no working folder can be made in it.
    const fs::path blocked = machine.harness.machine.scratch() / "not-a-folder";
    fs::create_directories(blocked.parent_path());
    // A plain file where the temporary folder should be.
    std::ofstream(blocked) << "x";
    // TMPDIR now names that file, so building the report fails.
    machine.harness.machine.setEnv("TMPDIR", blocked.string());
    int closed = 0;
    QObject::connect(sheet.get(), &ReportSheet::closed, [&closed] { ++closed; });

    // An answer is queued, yet the panel is never asked, because building comes first.
    machine.harness.filePanels.answers.push_back((machine.harness.machine.scratch() / "r.zip").string());
    test::click(sheet->saveButton());
    EXPECT_EQ(closed, 0);
    // Save stays silent about the failure, as the state test requires.
    EXPECT_TRUE(sheet->failureLine()->isHidden());
    EXPECT_TRUE(machine.harness.filePanels.proposedNames.empty()) << "no panel for a report that wasn't made";

    test::click(sheet->emailButton());
    // Email says why, and nothing is composed.
    EXPECT_EQ(sheet->failureLine()->text(), "Couldn’t make the report");
    EXPECT_TRUE(machine.mail.composed.empty());
}

TEST_F(ReportSheetTest, EscapeCancelsAndNothingIsMade)
{
    int closed = 0;
    QObject::connect(sheet.get(), &ReportSheet::closed, [&closed] { ++closed; });
    // Escape closes once without building, so neither the panel nor the mail service is used.
    test::key(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(machine.mail.composed.empty());
    EXPECT_TRUE(machine.harness.filePanels.proposedNames.empty());
}

} // namespace
} // namespace quarn
