#pragma once

// The diagnostic report: a zip the user saves or mails to support. It always
// describes the program and the machine and, as the user chooses, holds the
// last week of the journal, the rules with the settings, and the browsers
// with their profiles. Each report is made afresh in a private temporary
// folder; nothing is sent anywhere by the program itself. Main thread only.

#include "core/Date.h"
#include "core/LogEntry.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class AppModel;
class UserDefaults;
struct Platform;

// Which parts go into a report.
struct ReportParts {
    bool log = false; // log.txt
    bool rules = false; // rules.json and settings.txt
    bool browsers = false; // browsers.txt
    bool fullLinks = false; // log lines with paths and queries

    bool operator==(const ReportParts&) const = default;
};

namespace Diagnostics {

// How far back the report's log reaches.
constexpr std::chrono::seconds logAge{604'800};
// The folder the zip holds, with the report's files in it.
constexpr std::string_view folderName = "quarn-report";
constexpr std::string_view mailSubject = "Quarn diagnostic report";
constexpr std::string_view mailBody = "What happened, and what did you expect?\n\n";

// "quarn-report-" and today's day text, as counts.json writes days, ".zip".
std::string reportFileName(const Platform& platform);

// What the report's log will read: "No log in this report" without the
// log, "The log is empty" without entries, else each entry's line.
std::vector<std::string> logLines(const std::vector<LogEntry>& entries, const ReportParts& parts);

// Makes the report of `model` as it is now: the chosen files in a new
// folder, zipped. Earlier reports of this user go away. The zip's
// location, or none when it could not be made. A part whose file could not
// be written is missing from the zip.
std::optional<std::filesystem::path> buildReport(const ReportParts& parts, const AppModel& model);

// Asks where to save a copy of `report` and puts it there, replacing a file of
// that name only once the copy is complete. False when the user cancels or
// the copy fails; a file already there is then as it was.
bool saveReport(const std::filesystem::path& report, const Platform& platform);

// Opens a new message to support with `report` attached, without waiting
// for the e-mail program; `done` hears on the main thread whether one took
// it.
void mailReport(const std::filesystem::path& report, const Platform& platform, std::function<void(bool)> done);

// Three lines: the program's version and build, the system, the machine.
std::string aboutText(const Platform& platform);

// One line for each setting the report shows: its key, ": " and the value
// stored, or "default" when none is.
std::string settingsText(const UserDefaults& defaults);

// Zips the regular files of `folder` under the folder's name into a new
// file `destination` (readable by its owner only), each entry dated
// `modified`. False, leaving no file, when it cannot.
bool zip(const std::filesystem::path& folder, const std::filesystem::path& destination, Date modified);

} // namespace Diagnostics
} // namespace quarn
